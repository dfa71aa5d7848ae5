// The main window's side of the export window: making it, its command and its settings.

#include "editor/MainForm.h"

#include "controls/BusyCursor.h"
#include "controls/MsgDialog.h"
#include "controls/SaveFileDialog.h"
#include "dialogs/FramesIntervalForm.h"
#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "output/ExportFrm.h"
#include "output/LongLoop.h"
#include "output/SceneExport.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>

namespace vm {

namespace {

// What the export window may know of the main window.
class TMainExportHost : public QObject, public IExportHost {
public:
  // Passing the form to QObject makes it the Qt parent, so a host made with plain new is deleted
  // along with the form.
  explicit TMainExportHost(TMainForm& owner) : QObject(&owner), Owner(owner) {}
  // Looked up in the form on each call, so after SetScene the export window gets the new scene;
  // null while the form holds none.
  TVistamorScene* ExportScene() override { return Owner.Scene.get(); }
  int32_t TypeOfResize() const override { return Owner.TypeOfResize; }
  // The AVI export reads and writes the same member, so a choice made in either window shows up in
  // the other.
  void SetTypeOfResize(int32_t value) override { Owner.TypeOfResize = value; }
  bool ShowCursorCoordinates() const override { return Owner.ShowCursorCoordinates != 0; }
  bool NeverAskAboutColors() const override { return Owner.NeverAskAboutColors != 0; }
  void SetNeverAskAboutColors(bool value) override { Owner.NeverAskAboutColors = value ? 1 : 0; }
  std::string PicturesDirectory() const override { return Owner.PicturesDirectory; }
  void SetPicturesDirectory(const std::string& folder) override
  {
    Owner.PicturesDirectory = folder;
  }
  HWND NotifyWindow() override { return &Owner; }
  int32_t JpegCompression() const override { return Owner.JpegCompression; }
  void SetJpegCompression(int32_t value) override { Owner.JpegCompression = value; }
  void PausePlayback() override { Owner.StopPlayback(); }
  void ResumePlayback() override { Owner.ResumePlayback(); }
  // Hands out a reference: changes made through it land in the form's settings at once, without a
  // setter.
  TPaletteSettings& PaletteChoice() override { return Owner.PaletteSettings; }

private:
  TMainForm& Owner;
};

// Shows the export window and runs one of its commands.
void ShowExportWindowAnd(TMainForm& form, void (TExportFrm::*command)())
{
  // The window is shown before the command runs, so the command finds it already through its first
  // showing. Without an export window nothing happens.
  if (!form.ExportFrm)
    return;
  form.Export1Click();
  (form.ExportFrm->*command)();
}

} // namespace

void TMainForm::CreateExportWindow()
{
  if (ExportFrm)
    return;
  // Both objects end up owned by the form: the host through its constructor, the window through
  // its parent argument.
  ExportFrm = new TExportFrm(new TMainExportHost(*this), this);
  ExportFrm->MsgDialog = MsgDialog;
  RefreshPasteCommands();
  // It opens at the bottom right of the screen.
}

void TMainForm::CreateExportCommands()
{
  const QString text = QStringLiteral("Create Images (.gif, .bmp, .jpg or .avi) from Animation");
  CreateImages1 = CreateMenu->addAction(text, this, [this] { CreateImagesfromAnimation1Click(); });
  CreateImagesButton = AddToolButton(text, QStyle::SP_FileDialogDetailedView,
                                     [this] { CreateImagesfromAnimation1Click(); });
  QAction* beforeExit = FileMenu->actions().isEmpty() ? nullptr : FileMenu->actions().last();
  Export1 = new QAction(QStringLiteral("Export to .&GIF, .JPG or .BMP..."), this);
  connect(Export1, &QAction::triggered, this, [this] { Export1Click(); });
  ExporttoAVIfile1 = new QAction(QStringLiteral("Export to .&AVI file..."), this);
  connect(ExporttoAVIfile1, &QAction::triggered, this, [this] { ExporttoAVIfile1Click(); });
  // Above the separator before "Exit".
  QAction* separator = nullptr;
  // The File menu can hold several separators, such as the one above the recent files; the loop
  // has no break, so the last one wins.
  for (QAction* a : FileMenu->actions())
    if (a->isSeparator())
      separator = a;
  // Both commands go in before the same action, so they appear in the order of these two calls.
  // With neither separator nor last action the pointer is null, and Qt appends instead.
  FileMenu->insertAction(separator ? separator : beforeExit, Export1);
  FileMenu->insertAction(separator ? separator : beforeExit, ExporttoAVIfile1);
  ExportAviButton = AddToolButton(QStringLiteral("Export Animation to AVI file"),
                                  QStyle::SP_MediaSeekForward, [this] { ExporttoAVIfile1Click(); });
}

void TMainForm::ExportBtnClick()
{
  CreateImagesfromAnimation1Click();
}

void TMainForm::Export1Click()
{
  if (!ExportFrm)
    return;
  // Showing alone does nothing for a window that is already open behind others; raising and
  // activating bring it to the front.
  ExportFrm->show();
  ExportFrm->raise();
  ExportFrm->activateWindow();
}

void TMainForm::CreateImagesfromAnimation1Click()
{
  if (!ExportFrm)
    return;
  // The first showing marks the window initialised: ask before it.
  const bool fresh = ExportFrm->Initialized == 0;
  Export1Click();
  if (fresh)
    ExportFrm->NumberOfFramesButtonClick();
}

void TMainForm::SaveAsGIF1Click()
{
  ShowExportWindowAnd(*this, &TExportFrm::SaveAsBtnClick);
}

void TMainForm::Resize1Click()
{
  ShowExportWindowAnd(*this, &TExportFrm::ResizeButtonClick);
}

void TMainForm::NumberofImages1Click()
{
  ShowExportWindowAnd(*this, &TExportFrm::NumberOfFramesButtonClick);
}

void TMainForm::ExporttoAVIfile1Click()
{
  if (!Scene)
    return;
  if (ExportFrm)
    ExportFrm->LowColorWarning();
  // Each return below this point has to call ResumePlayback, or the animation stays stopped after
  // the user cancels.
  StopPlayback();
  TFramesIntervalForm dialog(std::max(1, Scene->StepsPerPass), AviStepCount, this);
  // The range of the previous export is offered again, lifted to at least 1: a stored 0 appears as
  // 1.
  dialog.StepSpinEdit->setValue(std::max(1, AviStepCount));
  dialog.FirstStep->setValue(std::max(1, AviFirstStep));
  dialog.PreviewScene = Scene.get();
  dialog.BaseWidth = std::max(1, Scene->Width);
  dialog.BaseHeight = std::max(1, Scene->Height);
  dialog.InitialWidth = dialog.BaseWidth;
  dialog.InitialHeight = dialog.BaseHeight;
  // Keeps an out-of-range stored value from selecting a missing entry: 5 becomes 1 and -2 becomes
  // 0.
  dialog.SetTypeOfResizeIndex(std::clamp(TypeOfResize, 0, 1));
  dialog.ImageSizeGroupBox->show();
  dialog.CommentGroupBox->show();
  dialog.CommentGroupBox->setEnabled(true);
  dialog.CommentMemo->clear();
  dialog.Notebook->setCurrentIndex(0);
  if (dialog.exec() != QDialog::Accepted) {
    ResumePlayback();
    return;
  }
  // These three are stored before a file is chosen. ExportSceneToAvi reads them from the form, and
  // they are kept for the next time even if the file dialog is cancelled.
  TypeOfResize = dialog.TypeOfResizeIndex();
  AviFirstStep = dialog.FirstStep->value();
  AviStepCount = dialog.StepSpinEdit->value();
  std::string name;
  // A handler set here takes the place of the file dialog; an empty name means cancelled in both
  // cases.
  if (OnChooseAviName) {
    name = OnChooseAviName();
  } else {
    TSaveFileDialog save(this, QStringLiteral("Export to AVI file"));
    save.setNameFilter(QStringLiteral("Video for Windows (*.avi)"));
    if (!AviSaveFolder.empty())
      save.setDirectory(QString::fromStdString(AviSaveFolder));
    name = save.Execute([](const QString& chosen) {
                 const QFileInfo info(chosen);
                 // An .avi suffix in any letter case is kept. Any other last suffix is replaced,
                 // not extended: "clip.gif" becomes "clip.avi" and "a.b.gif" becomes "a.b.avi".
                 if (info.suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0)
                   return chosen;
                 return info.path() + QLatin1Char('/') + info.completeBaseName() +
                        QStringLiteral(".avi");
               })
               .toStdString();
  }
  if (name.empty()) {
    ResumePlayback();
    return;
  }
  // A name given by a caller follows the same rule as the dialog's.
  const QFileInfo info(QString::fromStdString(name));
  // A name from the dialog already passes this test. A bare "clip" from a handler has the path
  // ".", so it becomes "./clip.avi".
  if (info.suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) != 0)
    name = (info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".avi"))
               .toStdString();
  AviSaveFolder = QFileInfo(QString::fromStdString(name)).absolutePath().toStdString() + "/";
  std::string comment;
  const QString memo = dialog.CommentMemo->toPlainText();
  // Every line gets CR LF, the last one included: "a\nb" becomes "a\r\nb\r\n". An empty memo
  // leaves the comment empty.
  if (!memo.isEmpty())
    for (const QString& line : memo.split(QLatin1Char('\n')))
      comment += line.toStdString() + "\r\n";
  ExportSceneToAvi(name, dialog.WidthPixels->value(), comment, dialog.HeightPixels->value());
  ResumePlayback();
}

// The step range and the resize type come from the form's members, the rest from the arguments,
// with the comment standing between width and height. Playback is not stopped here, so the caller
// does that first.
void TMainForm::ExportSceneToAvi(const std::string& fileName, int32_t width,
                                 const std::string& comment, int32_t height)
{
  if (!Scene)
    return;
  TSceneAviOptions options;
  options.FirstStep = AviFirstStep;
  options.StepCount = AviStepCount;
  options.Width = width;
  options.Height = height;
  options.TypeOfResize = TypeOfResize;
  options.Comment = comment;
  if (PaletteDisplay)
    options.Palette = TExportFrm::GetScenePalette(Scene.get());
  // Declared outside the try block because it is read after it; if the writer throws, it keeps its
  // initial state.
  TSceneAviResult result;
  {
    TBusyCursor busy;
    // The progress callback processes messages, so the autosave timer can fire in the middle of
    // the export. The scope marks a long loop as running, which AutosaveTimerTimer checks before
    // it saves.
    LongLoop::TScope loop;
    try {
      result = WriteSceneAvi(*Scene, fileName, options, [this](int32_t done, int32_t total) {
        SendMessage(this, WM_SHOWPROGRESS, done, total);
        LongLoop::ProcessMessages();
      });
    } catch (const std::exception& e) {
      ShowErrorBox(e.what());
    }
    // The flag is shared with other jobs such as saving, so a cancel must not outlive this export,
    // whether it finished or threw.
    CancelRequested = 0;
  }
  // Sent after a failure or cancel too, so the last report is a complete one and not a partial
  // count.
  SendMessage(this, WM_SHOWPROGRESS, 1, 1);
  // The scene was drawn elsewhere meanwhile: the animation area shows it again in full.
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
  if (!result.SoundsNotWritten.empty())
    MessageBox(SoundsNotWrittenText(result.SoundsNotWritten), "Warning",
               MB_OK | MB_ICONINFORMATION);
}

void TMainForm::ApplyExportSettings(const TBuilderSettings& s)
{
  if (!ExportFrm)
    return;
  const TWindowBounds& b = s.ExportFrmBounds;
  // Only the size is restored; the stored left and top are not used. Bounds without a positive
  // width and height leave the window as it is.
  if (b.Width > 0 && b.Height > 0) {
    // Each side is raised to the minimum on its own: a stored 200 x 500 with a minimum of 300 x
    // 400 gives 300 x 500.
    ExportFrm->resize(QSize(b.Width, b.Height).expandedTo(ExportFrm->minimumSize()));
    ExportFrm->Placed = false;
  }
  ExportFrm->PanelFramePreview = s.ExportFrmPanelFramePreview;
  ExportFrm->PreviewColor = s.ExportFrmPanelColor;
  // In Qt, setChecked does not emit the signal of a user's click, so the click handler is called
  // by hand to apply the state. The menu setting below works the same way.
  ExportFrm->HideHelp->setChecked(s.ShowExportTips);
  ExportFrm->HideHelpClick();
  ExportFrm->HideShowMenu->setChecked(s.ShowExportMenu);
  ExportFrm->HideShowMenuClick();
  // The choice's item index: 0 optimise, 1 all images of one size.
  (s.OptimizeGifImages == 0 ? ExportFrm->OptimizeRadio : ExportFrm->NoOptimizeRadio)
      ->setChecked(true);
}

void TMainForm::StoreExportSettings(TBuilderSettings& s) const
{
  // Without a window the settings keep the values they came with, so earlier choices are not
  // overwritten.
  if (!ExportFrm)
    return;
  // geometry() leaves out the window frame, as resize() does, so the size does not grow with each
  // store and restore.
  const QRect g = ExportFrm->geometry();
  s.ExportFrmBounds = {g.left(), g.top(), g.width(), g.height()};
  s.ExportFrmPanelFramePreview = ExportFrm->PreviewPanelHeight();
  s.ExportFrmPanelColor = ExportFrm->PreviewColor;
  s.ShowExportTips = ExportFrm->HideHelp->isChecked();
  s.ShowExportMenu = ExportFrm->HideShowMenu->isChecked();
  // Mirrors ApplyExportSettings, which takes 0 as optimise and every other value as the second
  // choice.
  s.OptimizeGifImages = ExportFrm->OptimizeRadio->isChecked() ? 0 : 1;
}

} // namespace vm
