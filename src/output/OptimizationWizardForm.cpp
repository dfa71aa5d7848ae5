/*
 * Leads through three pages that shrink the export window's GIF: palette choice, frame reduction,
 * results. Reaching the last page runs the job in a progress dialog; it works on copies of the
 * export pictures, measures a plain GIF and an optimised one, and keeps the smaller. For that time
 * the wizard borrows the export window's GifFile, putting the original aside in OriginalGif.
 * Finish with a smaller result hands the pictures and the GIF over; every other way of closing
 * puts the original GIF back. CancelRequested is the flag through which a cancel reaches the
 * running steps.
 */
#include "output/OptimizationWizardForm.h"

#include "controls/BusyCursor.h"
#include "controls/SaveFileDialog.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "output/ExportFrm.h"
#include "output/ExportReduce.h"
#include "output/GifPreviewForm.h"
#include "output/ProgressFrm.h"
#include "platform/Exceptions.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vm {

namespace {

QLabel* Heading(const QString& text, QWidget* parent)
{
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.3);
  label->setFont(font);
  return label;
}

QLabel* Explanation(const QString& text, QWidget* parent)
{
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setIndent(20);
  return label;
}

// The GIF's byte count.
int64_t GifSize(TGifFile& gif)
{
  // The GIF is written out in full to memory, so the figure is the exact file size and not an
  // estimate.
  TMemoryStream stream;
  gif.SaveToStream(stream);
  return stream.Size();
}

// The "n colors currently" count of a palette: its first 255 entries less the trailing run of
// unused (black, no flags) entries among them, plus one.
int CurrentColorCount(const std::vector<TColor>& palette)
{
  // A full palette of 256 used entries gives 255 - 0 + 1 = 256. If only the first 100 entries are
  // set, 155 trailing ones are unused and the result is 255 - 155 + 1 = 101. An empty palette
  // gives 1.
  const int read = std::min<int>(255, static_cast<int>(palette.size()));
  int unused = 0;
  while (unused < read && palette[read - 1 - unused] == 0)
    ++unused;
  return std::max(1, read - unused + 1);
}

} // namespace

// Holds a reference to the export window, which therefore has to outlive the wizard. The order in
// which the pages are added matters: the last one is the page that starts the job.
TOptimizationWizardForm::TOptimizationWizardForm(TExportFrm& exportFrm)
    : QDialog(&exportFrm), Export(exportFrm)
{
  setWindowTitle(QStringLiteral("Optimize GIF file size Wizard"));
  Notebook1 = new QStackedWidget(this);

  // Page 1: colours.
  auto* page1 = new QWidget;
  auto* l1 = new QVBoxLayout(page1);
  l1->addWidget(Heading(QStringLiteral("Welcome to the Optimization Wizard"), page1));
  auto* intro = new QLabel(QStringLiteral("The optimization process lets you reduce the overall "
                                          "output file size and may adversely decrease the level "
                                          "of image quality."),
                           page1);
  intro->setWordWrap(true);
  l1->addWidget(intro);
  auto* colors = new QHBoxLayout;
  auto* colorsLabel = new QLabel(QStringLiteral("Number of &Colors:"), page1);
  ColorsSpinEdit = new QSpinBox(page1);
  ColorsSpinEdit->setRange(4, 256);
  colorsLabel->setBuddy(ColorsSpinEdit);
  CurrentColorsLabel = new QLabel(page1);
  CurrentColorsLabel->hide();
  colors->addWidget(colorsLabel);
  colors->addWidget(ColorsSpinEdit);
  colors->addWidget(CurrentColorsLabel);
  colors->addStretch(1);
  l1->addLayout(colors);
  auto* kinds = new QGroupBox(QStringLiteral("Palette type"), page1);
  auto* lk = new QVBoxLayout(kinds);
  BrowserRadio = new QRadioButton(QStringLiteral("&Browser palette"), kinds);
  OptimizedRadio = new QRadioButton(QStringLiteral("&Optimized"), kinds);
  AdaptiveRadio = new QRadioButton(QStringLiteral("&Adaptive"), kinds);
  lk->addWidget(BrowserRadio);
  lk->addWidget(Explanation(QStringLiteral("Browser Palette provides a complete 256 color "
                                           "spectrum, regardless of whether they are used in the "
                                           "image."),
                            kinds));
  lk->addWidget(OptimizedRadio);
  lk->addWidget(Explanation(
      QStringLiteral("Optimized Color Palette contains closest colors of all images."), kinds));
  lk->addWidget(AdaptiveRadio);
  lk->addWidget(Explanation(
      QStringLiteral("Adaptive Palette contains most used colors of all images."), kinds));
  l1->addWidget(kinds);
  l1->addStretch(1);
  Notebook1->addWidget(page1);

  // Page 2: frame reduction.
  auto* page2 = new QWidget;
  auto* l2 = new QVBoxLayout(page2);
  l2->addWidget(Heading(QStringLiteral("Frame reduction"), page2));
  ShrinkCheckBox = new QCheckBox(QStringLiteral("Shrink frames to smallest rectangle"), page2);
  ShrinkCheckBox->setChecked(true);
  IdenticalFramesCheckBox = new QCheckBox(QStringLiteral("Remove Identical Frames"), page2);
  IdenticalFramesCheckBox->setChecked(true);
  IdenticalPixelsCheckBox = new QCheckBox(QStringLiteral("Remove Identical Pixels"), page2);
  l2->addWidget(ShrinkCheckBox);
  l2->addWidget(Explanation(QStringLiteral("The Wizard compares each frame to the previous frame "
                                           "and writes a smaller frame containing only the "
                                           "pixels that have changed."),
                            page2));
  l2->addWidget(IdenticalFramesCheckBox);
  l2->addWidget(Explanation(QStringLiteral("The Wizard removes the frames that are exact "
                                           "duplicates of the previous frame."),
                            page2));
  l2->addWidget(IdenticalPixelsCheckBox);
  l2->addWidget(Explanation(QStringLiteral("The Wizard looks for pixels that duplicate the pixels "
                                           "in the previous frame and makes them transparent."),
                            page2));
  l2->addStretch(1);
  Notebook1->addWidget(page2);

  // Page 3: results.
  auto* page3 = new QWidget;
  auto* l3 = new QVBoxLayout(page3);
  auto* grid = new QGridLayout;
  // Makes a right-aligned result label wide enough for a ten-digit number with commas, so that the
  // columns do not jump when the figures are filled in.
  const auto value = [page3] {
    auto* label = new QLabel(page3);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000")));
    return label;
  };
  CurrentSizeLabel = value();
  OptimizedSizeLabel = value();
  ChangeLabel = value();
  CurrentTimeLabel = value();
  OptimizedTimeLabel = value();
  grid->addWidget(new QLabel(QStringLiteral("Current File"), page3), 0, 1, Qt::AlignRight);
  grid->addWidget(new QLabel(QStringLiteral("Optimized File"), page3), 0, 2, Qt::AlignRight);
  grid->addWidget(new QLabel(QStringLiteral("% Change"), page3), 0, 3, Qt::AlignRight);
  grid->addWidget(new QLabel(QStringLiteral("bytes"), page3), 1, 0);
  grid->addWidget(CurrentSizeLabel, 1, 1);
  grid->addWidget(OptimizedSizeLabel, 1, 2);
  grid->addWidget(ChangeLabel, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Time to download at 28.8K baud:"), page3), 2, 0);
  grid->addWidget(CurrentTimeLabel, 2, 1);
  grid->addWidget(OptimizedTimeLabel, 2, 2);
  l3->addLayout(grid);
  auto* results = new QHBoxLayout;
  SpeedButton1 = new QPushButton(QStringLiteral("&Preview Results..."), page3);
  SaveAsSpeedButton = new QPushButton(QStringLiteral("&Save File As..."), page3);
  results->addWidget(SpeedButton1);
  results->addWidget(SaveAsSpeedButton);
  results->addStretch(1);
  l3->addLayout(results);
  l3->addStretch(1);
  Notebook1->addWidget(page3);

  BackButton = new QPushButton(QStringLiteral("< &Back"), this);
  NextButton = new QPushButton(QStringLiteral("&Next >"), this);
  NextButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  HelpButton = new QPushButton(QStringLiteral("Help"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BackButton);
  buttons->addWidget(NextButton);
  buttons->addSpacing(8);
  buttons->addWidget(CancelButton);
  buttons->addWidget(HelpButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Notebook1, 1);
  layout->addLayout(buttons);

  connect(BackButton, &QPushButton::clicked, this, [this] { BackButtonClick(); });
  connect(NextButton, &QPushButton::clicked, this, [this] { NextButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SaveAsSpeedButton, &QPushButton::clicked, this, [this] { SaveAsSpeedButtonClick(); });
  // Connected after the pages are in place, since adding the first page already changes the
  // current index.
  connect(Notebook1, &QStackedWidget::currentChanged, this, [this] { Notebook1PageChanged(); });

  // Until Finish, the export window's GIF is the one it had.
  OriginalGif = std::move(Export.GifFile);
  // An empty GIF takes the place of the one moved out, so that the export window's pointer is not
  // left null.
  Export.GifFile = std::make_unique<TGifFile>();
}

TOptimizationWizardForm::~TOptimizationWizardForm() = default;

void TOptimizationWizardForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // The first show sets the starting values; a later one, for instance after hiding, must not undo
  // the user's choices or return to page one.
  if (!Shown) {
    Shown = true;
    FormShow();
  }
}

void TOptimizationWizardForm::FormShow()
{
  if (QWidget* main = Export.parentWidget())
    setFont(main->font());
  Notebook1->setCurrentIndex(0);
  // Called directly because setCurrentIndex sends no signal when page 0 is already current, and
  // the Back button would then keep its wrong state.
  Notebook1PageChanged();
  ColorsSpinEdit->setValue(Export.PaletteSettings.PaletteColorCount);
  AdaptiveRadio->setChecked(true);
  // Stays true for an empty list as well, which is why the count is tested before the first
  // picture's palette is read.
  bool allPaletted = true;
  for (const auto& item : Export.Images)
    allPaletted = allPaletted && item->Bitmap->PixelFormat() == pf8bit;
  if (!allPaletted) {
    // Checking this button clears Adaptive, as radio buttons in one group exclude each other. One
    // picture that is not 8-bit is enough to change the default.
    BrowserRadio->setChecked(true);
  } else if (Export.Images.Count() > 0) {
    CurrentColorsLabel->setText(
        QString::number(CurrentColorCount(Export.Images[0]->Bitmap->Palette())) +
        QStringLiteral(" colors currently"));
    CurrentColorsLabel->show();
  }
}

TPaletteKind TOptimizationWizardForm::ChosenKind() const
{
  // Adaptive is the answer when neither of the other two buttons is checked.
  if (BrowserRadio->isChecked())
    return pkBrowser;
  if (OptimizedRadio->isChecked())
    return pkOptimized;
  return pkAdaptive;
}

void TOptimizationWizardForm::BackButtonClick()
{
  if (Notebook1->currentIndex() == 0)
    return;
  // Leaving the results page clears the mark, so that coming back to it runs the job again with
  // the choices made in between.
  Finishing = 0;
  NextButton->setText(QStringLiteral("&Next >"));
  Notebook1->setCurrentIndex(Notebook1->currentIndex() - 1);
}

void TOptimizationWizardForm::NextButtonClick()
{
  // On the results page this button means Finish. The work list and the new GIF are handed over
  // only when they are smaller. OriginalGif has to be reset before accept(), because accept()
  // leads through done() to FormClose, which would otherwise put the old GIF back.
  if (Finishing) {
    if (ResultSmaller) {
      Export.Images = std::move(WorkList);
      // The result's GIF stays in the export window.
      OriginalGif.reset();
    }
    accept();
    return;
  }
  // Moving to another page signals Notebook1PageChanged, which starts the job when the last page
  // is reached.
  Notebook1->setCurrentIndex(std::min(Notebook1->currentIndex() + 1, Notebook1->count() - 1));
}

void TOptimizationWizardForm::Notebook1PageChanged()
{
  const int page = Notebook1->currentIndex();
  BackButton->setEnabled(page > 0);
  // The job runs inside the page change and returns when its dialog closes. Finishing is set after
  // a cancelled job too; ResultSmaller is false then, so Finish closes the wizard and the former
  // GIF returns.
  if (page == Notebook1->count() - 1 && !Finishing) {
    RunJob();
    NextButton->setText(QStringLiteral("&Finish"));
    Finishing = 1;
  }
}

void TOptimizationWizardForm::ClearResults()
{
  for (QLabel* label :
       {CurrentSizeLabel, OptimizedSizeLabel, ChangeLabel, CurrentTimeLabel, OptimizedTimeLabel})
    label->clear();
  WorkList.Clear();
  // -1 means not measured. Optimize compares only when CurrentSize is 0 or more, and saving is
  // refused while OptimizedSize is negative.
  CurrentSize = -1;
  OptimizedSize = -1;
  ResultSmaller = false;
}

void TOptimizationWizardForm::RunJob()
{
  ClearResults();
  TProgressFrm dialog(this);
  dialog.setWindowTitle(QStringLiteral("GIF Optimization"));
  dialog.Mode = 2;
  // The work is handed to the dialog as a callback. Optimize reads Progress, so that pointer has
  // to be set before the dialog runs.
  dialog.Job = [this] { Optimize(); };
  Progress = &dialog;
  Export.ProgressTarget = &dialog;
  // Clears the pointers to the local dialog however this method is left, by an exception too. It
  // is declared after the dialog and so destroyed before it. Resetting CancelRequested keeps a
  // cancel of this job from reaching later work.
  struct TRestore {
    TOptimizationWizardForm& Form;
    ~TRestore()
    {
      Form.Export.ProgressTarget = nullptr;
      Form.Progress = nullptr;
      CancelRequested = 0;
    }
  } restore{*this};
  // RunProgressDialog, when set, takes the place of the modal run.
  if (RunProgressDialog)
    RunProgressDialog(dialog);
  else
    dialog.exec();
}

// Measures the plain GIF, then converts, reduces and assembles the work list and compares the two
// sizes. After a cancel the remaining steps are skipped one by one and the method returns before
// any result label is filled.
void TOptimizationWizardForm::Optimize()
{
  TProgressFrm& dialog = *Progress;
  // Names the coming step in the dialog and tells whether it may run; false once a cancel has been
  // requested.
  const auto step = [&dialog](const char* label) {
    dialog.ProgressLabel->setText(QString::fromLatin1(label));
    return !CancelRequested;
  };
  const auto progress = [&dialog](int32_t done, int32_t total) {
    SendMessage(&dialog, WM_JOBPROGRESS, done, total);
  };
  PlainGif.reset();
  // Assembles the work list as it stands at the moment of the call. If it is cancelled or fails,
  // CurrentSize stays -1 and no comparison is made later.
  const auto measurePlain = [&] {
    if (!step("Calculating size of file..."))
      return;
    if (!Export.AssembleGif(WorkList, false, &Export))
      return;
    if (!step("Calculating frames size..."))
      return;
    CurrentSize = GifSize(*Export.GifFile);
    // The plain GIF is put aside, and a new empty one takes its place, so that assembling the
    // result does not overwrite it.
    PlainGif = std::move(Export.GifFile);
    Export.GifFile = std::make_unique<TGifFile>();
  };

  if (step("Creating Images...")) {
    WorkList.Clear();
    const int count = Export.Images.Count();
    for (int i = 0; i < count; ++i) {
      // Copies are changed, not the export window's pictures, so that Back or Cancel leaves those
      // as they were.
      WorkList.Add(CopyImageItem(*Export.Images[i]));
      progress(i, count - 1);
    }
  }
  // Decides when the plain size is taken. Pictures that are all 8-bit are measured with the
  // palettes they have. Otherwise measuring waits until after the conversion, since a GIF frame
  // holds at most 256 colours; the gain shown then comes only from the steps that follow the
  // conversion.
  bool allPaletted = true;
  for (const auto& item : WorkList)
    allPaletted = allPaletted && item->Bitmap->PixelFormat() == pf8bit;
  if (allPaletted)
    measurePlain();
  if (step("Converting images to paletted..."))
    ConvertImagesToPalette(ChosenKind(), WorkList, ColorsSpinEdit->value(), &Export.CustomPalette,
                           progress);
  if (!allPaletted)
    measurePlain();
  const bool shrink = ShrinkCheckBox->isChecked();
  const bool frames = IdenticalFramesCheckBox->isChecked();
  // Shrinking and dropping identical frames share one pass, which is skipped when both boxes are
  // clear. Identical pixels get a pass of their own afterwards, on the frames this one leaves.
  if ((shrink || frames) && step("Shrinking to smallest rectangles..."))
    Export.ReduceFrames(shrink, false, WorkList, frames);
  if (IdenticalPixelsCheckBox->isChecked() && step("Removing Identical Pixels..."))
    Export.ReduceFrames(false, true, WorkList, false);
  // Runs whichever palette type was chosen, on the pictures as the reduction left them and with up
  // to 256 colours.
  if (step("Calculating Palette..."))
    ConvertImagesToPalette(pkAdaptive, WorkList, 256, nullptr, progress);
  // A cancel or a failed assembly ends here, with the result labels empty and ResultSmaller still
  // false.
  if (!step("Creating GIF image...") || !Export.AssembleGif(WorkList, false, &Export))
    return;
  if (!step("Calculating result size...") || CurrentSize < 0)
    return;
  // With 100,000 bytes plain and 80,000 optimised, the result is smaller and is kept. With 100,000
  // for both it is not: the plain GIF goes back into the export window, both columns show the same
  // size, and the change reads 0%.
  OptimizedSize = GifSize(*Export.GifFile);
  // A result no smaller than the plain export is no optimisation: the plain one stays.
  ResultSmaller = OptimizedSize < CurrentSize;
  if (!ResultSmaller) {
    Export.GifFile = std::move(PlainGif);
    OptimizedSize = CurrentSize;
  }
  CurrentSizeLabel->setText(QString::fromStdString(SizeText(CurrentSize)));
  OptimizedSizeLabel->setText(QString::fromStdString(SizeText(OptimizedSize)));
  ChangeLabel->setText(QString::fromStdString(ResultSmaller ? ChangeText(CurrentSize, OptimizedSize)
                                                            : std::string("0%")));
  CurrentTimeLabel->setText(QString::fromStdString(DownloadTimeText(CurrentSize)));
  OptimizedTimeLabel->setText(QString::fromStdString(DownloadTimeText(OptimizedSize)));
  progress(1, 1);
}

void TOptimizationWizardForm::SpeedButton1Click()
{
  // Shows the pictures that belong to the GIF that was kept. After a cancelled job, too, these are
  // the export window's own.
  TSetOfBitmaps& images = ResultSmaller ? WorkList : Export.Images;
  if (images.Count() == 0)
    return;
  TGIFPreviewForm preview(images, Export.GetCompositionRect(), this);
  if (RunPreview)
    RunPreview(preview);
  else
    preview.exec();
}

void TOptimizationWizardForm::SaveAsSpeedButtonClick()
{
  // There is nothing to save until a job has run to its end, and a GIF without frames is not
  // written.
  if (OptimizedSize < 0 || !Export.GifFile || Export.GifFile->FrameCount() == 0)
    return;
  std::string chosen;
  // A callback, when set, supplies the name in place of the file dialog; an empty name from either
  // means cancelled.
  if (OnChooseSaveName) {
    chosen = OnChooseSaveName(Export.SaveFolder);
  } else {
    TSaveFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setNameFilters({QStringLiteral("CompuServe Bitmap (*.gif)")});
    dialog.setDefaultSuffix(QStringLiteral("gif"));
    if (!Export.SaveFolder.empty())
      dialog.setDirectory(QString::fromStdString(Export.SaveFolder));
    chosen = dialog.Execute().toStdString();
  }
  if (chosen.empty())
    return;
  // Kept with a slash at the end: /home/pics/anim.gif gives /home/pics/. The next save dialog
  // opens there.
  Export.SaveFolder = QFileInfo(QString::fromStdString(chosen)).absolutePath().toStdString() + "/";
  TBusyCursor busy;
  try {
    // A cancel request left from earlier work must not count against this save.
    CancelRequested = 0;
    Export.GifFile->SaveToFile(chosen);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}

void TOptimizationWizardForm::HelpButtonClick()
{
  Help::ShowTopic("OptimizingGIFfile");
}

// accept() and reject() both end here, so FormClose runs for Finish, Cancel and Escape alike.
void TOptimizationWizardForm::done(int result)
{
  FormClose();
  QDialog::done(result);
}

void TOptimizationWizardForm::FormClose()
{
  // Without Finish the export window keeps the GIF it had.
  if (OriginalGif)
    Export.GifFile = std::move(OriginalGif);
  // After Finish with a smaller result the pictures already belong to the export window; in the
  // other cases this frees the copies.
  WorkList.Clear();
}

} // namespace vm
