/*
 * Lets the user pick a range of images by a first step and a number of steps, with previews of
 * both ends of the range. StepSpinEdit holds the number, StepTrackBar mirrors it, and a change of
 * the number also limits FirstStep so that the range stays inside the maximum. A change of either
 * value restarts TimerRedraw, whose tick renders the ticked previews through RenderFrame, from
 * AviFile when it is set and otherwise from PreviewScene. The source has to be assigned after
 * construction, because FormCreate clears it. AskAviFrameRange shows the full order for an AVI
 * file: create, limit, preset, set the source, run, read back.
 */
#include "dialogs/FramesIntervalForm.h"

#include "controls/BusyCursor.h"
#include "dialogs/PicturePreview.h"
#include "engine/Scene.h"
#include "engine/SceneLoan.h"
#include "engine/codecs/AviAccess.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

namespace vm {

namespace {

// The label takes the picture's own size because a QScrollArea that does not resize its widget
// scrolls over exactly that size; a larger picture then gets scroll bars instead of being cut off.
void PictureInto(QLabel* image, const TBitmap& picture)
{
  image->setPixmap(QPixmap::fromImage(picture.ToImage()));
  image->resize(picture.Width(), picture.Height());
}

} // namespace

TFramesIntervalForm::TFramesIntervalForm(int32_t maximum, int32_t lastChosenStep, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Images Interval"));
  IntervalGroup = new QGroupBox(QStringLiteral(" Interval "), this);
  FirstStep = new QSpinBox(IntervalGroup);
  FirstStep->setRange(1, 100);
  StepSpinEdit = new QSpinBox(IntervalGroup);
  StepSpinEdit->setRange(1, 100);
  StepTrackBar = new QSlider(Qt::Horizontal, IntervalGroup);
  StepTrackBar->setRange(1, 100);
  MaxLabel = new QLabel(IntervalGroup);
  MaxLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PreviewFirstButton = new QPushButton(QStringLiteral("&First Frame"), IntervalGroup);
  PreviewLastButton = new QPushButton(QStringLiteral("&Last Frame"), IntervalGroup);
  // Push buttons in a QDialog are auto-default, so a focused preview button would otherwise take
  // the Enter key from OkBtn.
  for (QPushButton* b : {PreviewFirstButton, PreviewLastButton})
    b->setAutoDefault(false);
  auto* firstLabel = new QLabel(QStringLiteral("F&rom step:"), IntervalGroup);
  firstLabel->setBuddy(FirstStep);
  auto* numberLabel = new QLabel(QStringLiteral("&Number of Steps:"), IntervalGroup);
  numberLabel->setBuddy(StepSpinEdit);
  auto* interval = new QGridLayout(IntervalGroup);
  interval->addWidget(firstLabel, 0, 0);
  interval->addWidget(FirstStep, 0, 1);
  interval->addWidget(PreviewFirstButton, 0, 3);
  interval->addWidget(numberLabel, 1, 0);
  interval->addWidget(StepSpinEdit, 1, 1);
  interval->addWidget(PreviewLastButton, 1, 3);
  auto* track = new QHBoxLayout;
  track->addWidget(new QLabel(QStringLiteral("1"), IntervalGroup));
  track->addWidget(StepTrackBar, 1);
  track->addWidget(MaxLabel);
  interval->addLayout(track, 2, 0, 1, 4);
  // Column 2 holds no widget of its own; it takes the spare width and so keeps the preview buttons
  // at the right edge.
  interval->setColumnStretch(2, 1);

  Notebook = new QStackedWidget(this);
  // The order of these two calls fixes the page numbers: 0 for the size page, 1 for the preview
  // page that FormCreate selects.
  Notebook->addWidget(MakeSizePage());
  Notebook->addWidget(MakePreviewPage());

  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelBtn->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addWidget(IntervalGroup);
  all->addWidget(Notebook, 1);
  all->addLayout(buttons);

  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(StepSpinEdit, &QSpinBox::valueChanged, this, [this] { StepSpinEditChange(); });
  connect(StepTrackBar, &QSlider::valueChanged, this, [this] { StepTrackBarChange(); });
  connect(FirstStep, &QSpinBox::valueChanged, this, [this] { FirstStepChange(); });
  connect(PreviewFirstButton, &QPushButton::clicked, this, [this] { PreviewFirstButtonClick(); });
  connect(PreviewLastButton, &QPushButton::clicked, this, [this] { PreviewLastButtonClick(); });
  TimerRedraw.SetInterval(500);
  TimerRedraw.OnTimer = [this] { TimerRedrawTimer(); };
  // Has to come last: setting the number here already fires StepSpinEditChange, which uses the
  // track bar, FirstStep and the timer.
  FormCreate(maximum, lastChosenStep);
}

TFramesIntervalForm::~TFramesIntervalForm()
{
  // OnTimer holds this, so the timer is stopped before the members it would use are destroyed.
  TimerRedraw.SetEnabled(false);
}

QWidget* TFramesIntervalForm::MakeSizePage()
{
  auto* page = new QWidget;
  ImageSizeGroupBox = new QGroupBox(QStringLiteral(" Image size: "), page);
  TSizeControls sizes =
      NewSizeControls(ImageSizeGroupBox, 65000, QStringLiteral("&Maintain aspect ratio"));
  WidthPixels = sizes.WidthPixels;
  HeightPixels = sizes.HeightPixels;
  PercentOfStretch = sizes.PercentOfStretch;
  PercentOfHeight = sizes.PercentOfHeight;
  MaintainRatio = sizes.MaintainRatio;
  // Only Spins is moved out of sizes; sizes.Grid is still used further down for the layout.
  Size = std::move(sizes.Spins);
  TypeOfResizeRadio = new QGroupBox(QStringLiteral(" Re&sample Process: "), ImageSizeGroupBox);
  auto* antiAlias = new QRadioButton(QStringLiteral("&Anti-Alias"), TypeOfResizeRadio);
  auto* stretch = new QRadioButton(QStringLiteral("Stretch/&Truncate"), TypeOfResizeRadio);
  ResizeGroup = new QButtonGroup(this);
  // The ids are what TypeOfResizeIndex returns, and RenderFrame compares them with 1, so they must
  // not be renumbered on their own.
  ResizeGroup->addButton(antiAlias, 0);
  ResizeGroup->addButton(stretch, 1);
  stretch->setChecked(true);
  auto* radios = new QHBoxLayout(TypeOfResizeRadio);
  radios->addWidget(antiAlias);
  radios->addWidget(stretch);
  auto* size = new QVBoxLayout(ImageSizeGroupBox);
  size->addLayout(sizes.Grid);
  size->addWidget(TypeOfResizeRadio);
  // An explicitly hidden group stays hidden when its page is shown, so it appears only after a
  // caller shows it. Its width and height spins still give the size of a scene preview while
  // hidden.
  ImageSizeGroupBox->hide();

  CommentGroupBox = new QGroupBox(QStringLiteral(" &Comment: "), page);
  CommentMemo = new QPlainTextEdit(CommentGroupBox);
  auto* comment = new QVBoxLayout(CommentGroupBox);
  comment->addWidget(CommentMemo);
  CommentGroupBox->hide();

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ImageSizeGroupBox);
  layout->addWidget(CommentGroupBox);
  layout->addStretch();
  return page;
}

QWidget* TFramesIntervalForm::MakePreviewPage()
{
  auto* page = new QWidget;
  CheckBoxPreviewFirst = new QCheckBox(QStringLiteral("Preview &First Frame"), page);
  CheckBoxPreviewLast = new QCheckBox(QStringLiteral("Preview &Last Frame"), page);
  auto* grid = new QGridLayout(page);
  int column = 0;
  // The scroll areas and labels do not exist yet, so the tuples carry the addresses of the members
  // and the loop body fills them in.
  for (auto [box, scroll, image] : {std::tuple{CheckBoxPreviewFirst, &ScrollBoxFirst, &Image1},
                                    std::tuple{CheckBoxPreviewLast, &ScrollBoxLast, &Image2}}) {
    box->setChecked(true);
    *scroll = new QScrollArea(page);
    *image = new QLabel;
    (*image)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    (*scroll)->setWidget(*image);
    (*scroll)->setMinimumSize(120, 100);
    grid->addWidget(box, 0, column);
    grid->addWidget(*scroll, 1, column);
    // Uses clicked and not toggled, so a setChecked from code starts no rendering. The box = box
    // capture is needed because a lambda cannot capture a structured binding by name before C++20.
    connect(box, &QCheckBox::clicked, this, [this, box = box] { CheckBoxPreviewClick(box); });
    ++column;
  }
  return page;
}

void TFramesIntervalForm::FormCreate(int32_t maximum, int32_t lastChosenStep)
{
  // The limit goes first because setValue clamps to the current range: with the constructor's 1 ..
  // 100, a last chosen step of 250 would be cut to 100 even if maximum is 300.
  SetMaximum(maximum);
  StepSpinEdit->setValue(lastChosenStep);
  InitialWidth = 1;
  InitialHeight = 1;
  AviFile.clear();
  PreviewScene = nullptr;
  Notebook->setCurrentIndex(1);
}

void TFramesIntervalForm::SetMaximum(int32_t maximum)
{
  // An empty source never gets an empty or inverted range: 1 .. 1 at least.
  maximum = std::max(maximum, 1);
  // Lowering the limit can clamp the number and so run StepSpinEditChange at once. The next line
  // then opens FirstStep to the full range again; the tighter limit returns with the next change
  // of the number or in FormShow.
  StepSpinEdit->setRange(1, maximum);
  FirstStep->setRange(1, maximum);
  StepTrackBar->setRange(1, maximum);
}

int TFramesIntervalForm::TypeOfResizeIndex() const
{
  return ResizeGroup->checkedId();
}

void TFramesIntervalForm::SetTypeOfResizeIndex(int index)
{
  // An index without a button gives null here, and the present choice stays.
  if (QAbstractButton* b = ResizeGroup->button(index))
    b->setChecked(true);
}

void TFramesIntervalForm::showEvent(QShowEvent* event)
{
  // The limits and sizes may have been changed by the caller since construction, so they are
  // brought into line just before the dialog appears.
  FormShow();
  QDialog::showEvent(event);
}

void TFramesIntervalForm::FormShow()
{
  if (parentWidget())
    setFont(parentWidget()->font());
  const int maximum = StepSpinEdit->maximum();
  StepTrackBar->setMaximum(maximum);
  // The first step's limit follows the number from the start, so the range shown can never
  // reach past the maximum.
  FirstStep->setMaximum(maximum - StepSpinEdit->value() + 1);
  StepTrackBar->setValue(StepSpinEdit->value());
  MaxLabel->setText(QString::number(maximum));
  // Base and initial size are plain fields that a caller may set up to this moment; later changes
  // to them are not picked up until the dialog is shown again.
  Size->SetBase(BaseWidth, BaseHeight);
  Size->ShowSize(InitialWidth, InitialHeight);
}

// Switching the timer off and on starts its interval afresh, so dragging the track bar over many
// values gives one redraw after the last of them rather than one for each.
void TFramesIntervalForm::RestartRedraw()
{
  TimerRedraw.SetEnabled(false);
  TimerRedraw.SetEnabled(true);
}

void TFramesIntervalForm::StepSpinEditChange()
{
  const int number = StepSpinEdit->value();
  StepTrackBar->setValue(number);
  const int maximum = StepSpinEdit->maximum();
  // Keeps first + number - 1 within the maximum by moving the first step back. With a maximum of
  // 10, first 5 and number 8, 5 + 8 = 13 exceeds 11, so first becomes 10 - 8 + 1 = 3 and the range
  // is 3 .. 10.
  if (FirstStep->value() + number > maximum + 1)
    FirstStep->setValue(maximum - number + 1);
  FirstStep->setMaximum(maximum - number + 1);
  RestartRedraw();
}

void TFramesIntervalForm::StepTrackBarChange()
{
  // The spin box and the track bar set each other; the comparison ends the round trip once both
  // hold the same value.
  if (StepSpinEdit->value() != StepTrackBar->value())
    StepSpinEdit->setValue(StepTrackBar->value());
}

void TFramesIntervalForm::FirstStepChange()
{
  RestartRedraw();
}

void TFramesIntervalForm::PercentOfStretchChange()
{
  // Size was built together with the four size spins, so this handler and the three after it only
  // pass the change on to it.
  Size->PercentOfStretchChange();
}

void TFramesIntervalForm::PercentOfHeightChange()
{
  Size->PercentOfHeightChange();
}

void TFramesIntervalForm::WidthPixelsChange()
{
  Size->WidthPixelsChange();
}

void TFramesIntervalForm::HeightPixelsChange()
{
  Size->HeightPixelsChange();
}

int32_t TFramesIntervalForm::FirstImageIndex() const
{
  if (!AviFile.empty())
    return FirstStep->value() - 1;
  // SeekStep(1) and SeekStep(2) both only rewind: from step 1 the capture's images are those
  // of 2, 3, ...
  return std::max(FirstStep->value(), 2);
}

// Both ends count, hence the - 1. First step 5 with 3 steps gives indices 4 .. 6 for an AVI and 5
// .. 7 for a scene; a scene from step 1 gives 2 .. 4.
int32_t TFramesIntervalForm::LastImageIndex() const
{
  return FirstImageIndex() + StepSpinEdit->value() - 1;
}

void TFramesIntervalForm::RenderInto(QLabel* image, int32_t index)
{
  TBitmap picture;
  RenderFrame(index, picture, false);
  PictureInto(image, picture);
}

void TFramesIntervalForm::TimerRedrawTimer()
{
  // Makes the tick a single shot. It also comes before the rendering, so a source that fails
  // brings up one error box and not another at each interval.
  TimerRedraw.SetEnabled(false);
  try {
    // Both previews share one try block: if the first image fails, the last one is not attempted
    // and keeps its old picture.
    if (CheckBoxPreviewFirst->isChecked())
      RenderInto(Image1, FirstImageIndex());
    if (CheckBoxPreviewLast->isChecked())
      RenderInto(Image2, LastImageIndex());
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}

void TFramesIntervalForm::CheckBoxPreviewClick(QCheckBox* box)
{
  QScrollArea* scroll = box == CheckBoxPreviewFirst ? ScrollBoxFirst : ScrollBoxLast;
  QLabel* image = box == CheckBoxPreviewFirst ? Image1 : Image2;
  // Back to the top left corner, so a preview that is switched on again does not open at an old
  // scroll position.
  scroll->horizontalScrollBar()->setValue(0);
  scroll->verticalScrollBar()->setValue(0);
  image->setVisible(box->isChecked());
  // Draws without waiting for the interval, and cancels a pending redraw because the tick handler
  // stops the timer first.
  TimerRedrawTimer();
}

void TFramesIntervalForm::PreviewInWindow(int32_t index)
{
  try {
    TBitmap picture;
    // With true, RenderFrame opens the preview window itself, so the local picture needs no
    // further use here.
    RenderFrame(index, picture, true);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}

void TFramesIntervalForm::PreviewFirstButtonClick()
{
  PreviewInWindow(FirstImageIndex());
}

void TFramesIntervalForm::PreviewLastButtonClick()
{
  PreviewInWindow(LastImageIndex());
}

void TFramesIntervalForm::RenderFrame(int32_t index, TBitmap& picture, bool showWindow)
{
  {
    // The inner block ends before the preview window is opened, so the busy cursor is gone by
    // then; an exception removes it too.
    const TBusyCursor busy;
    if (!AviFile.empty()) {
      TAVIObject avi;
      const PAVIFILE file = avi.OpenFile(AviFile);
      PAVISTREAM video = 0;
      std::unique_ptr<TBitmap> frame;
      // GetFrameBitmap can throw, so the stream and the file are closed on both paths, the stream
      // before the file. Without a video stream, frame stays null and the error below is raised
      // after closing.
      try {
        video = avi.OpenVideoStream(file);
        if (video)
          frame = avi.GetFrameBitmap(index);
      } catch (...) {
        avi.CloseVideoStream(video);
        avi.CloseFile(file);
        throw;
      }
      avi.CloseVideoStream(video);
      avi.CloseFile(file);
      // The number in the message is the index counted from 0, one less than the step the user
      // sees.
      if (!frame || avi.FrameError)
        throw Exception("The frame " + std::to_string(index) + " doesn't exist.");
      picture.Assign(*frame);
    } else if (PreviewScene) {
      TVistamorScene& scene = *PreviewScene;
      TBitmap work;
      // Declared after work on purpose: locals are destroyed in reverse order, so the loan puts
      // back the scene's own OutputBitmap before work, which the scene points to meanwhile, goes
      // away.
      const TSceneLoan loan(scene);
      // The scene is rewound before seeking, so the picture depends on index and not on the step
      // the scene stood at when lent.
      scene.Rewind();
      work.SetSize(scene.Width, scene.Height);
      scene.OutputBitmap = &work;
      picture.SetSize(WidthPixels->value(), HeightPixels->value());
      scene.SeekStep(index);
      scene.DrawStepTo(TypeOfResizeIndex() == 1, picture);
    }
  }
  if (showWindow)
    ShowPreviewWindow(picture);
}

void TFramesIntervalForm::ShowPreviewWindow(const TBitmap& picture)
{
  ShowPicturePreview(this, picture);
}

void TFramesIntervalForm::done(int result)
{
  // In Qt both accept and reject end here, so no pending redraw touches the file or the lent scene
  // once the dialog is closed.
  TimerRedraw.SetEnabled(false);
  QDialog::done(result);
}

bool AskAviFrameRange(const std::string& file, int32_t frames, int32_t& first, int32_t& count,
                      QWidget* parent, const std::function<int(QDialog&)>& exec)
{
  // A range of 1 .. 0 cannot be chosen; say why instead of offering it.
  if (frames < 1) {
    ShowErrorBox("The file \"" + file + "\" has no video frames that can be read.");
    return false;
  }
  // The constructor's setup clears AviFile, so the file name is assigned afterwards, before the
  // dialog runs.
  TFramesIntervalForm dialog(frames, frames, parent);
  dialog.SetMaximum(frames);
  dialog.StepSpinEdit->setValue(frames);
  dialog.FirstStep->setValue(1);
  dialog.AviFile = file;
  // On any result but Accepted, first and count keep the values the caller passed in.
  if ((exec ? exec(dialog) : dialog.exec()) != QDialog::Accepted)
    return false;
  // The pair fits the file because the number limits the first step: with 120 frames and a count
  // of 20, first is 101 at most, and 101 + 20 - 1 = 120.
  first = dialog.FirstStep->value();
  count = dialog.StepSpinEdit->value();
  return true;
}

} // namespace vm
