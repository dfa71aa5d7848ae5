// The document commands of the main window: New, Open, Save, Save As, backup, autosave,
// import of a GIF or AVI file, the recent-file list and the refresh after a scene replaced
// the document.

#include "editor/MainForm.h"

#include "controls/BusyCursor.h"
#include "controls/OpenGraphicDialog.h"
#include "controls/SaveFileDialog.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "editor/SceneRead.h"
#include "editor/SoundFrm.h"
#include "engine/FrameSource.h"
#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/scenefile/SceneVersion.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "output/ExportFrm.h"
#include "output/ProgressFrm.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/SaveBeside.h"
#include "platform/Streams.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

const char* const WriteErrorText = "An error occured during writing to the file.";
const char* const SaveAnimationFilter =
    "Animation data file (*.vmd)|*.vmd|Vistamor v2.2 data file (*.vmd)|*.vmd|Vistamor v1.3 "
    "data file (*.vmd)|*.vmd|All Files (*.*)|*.*";
const char* const ImportFilter = "All Supported Formats|*.gif;*.avi|CompuServe Bitmap "
                                 "(*.gif)|*.gif|Video for Windows (*.avi)|*.avi|All Files|*.*";
const char* const NoName = "noname.vmd";

// The format version each filter of the "Save Animation" dialog writes.
int32_t VersionOfFilter(int32_t index)
{
  switch (index) {
  case 2:
    return 8;
  case 3:
    return 4;
  default:
    return CurrentSceneVersion;
  }
}

std::string FileNameOnly(const std::string& path)
{
  return std::filesystem::path(path).filename().string();
}

std::string UpperCase(std::string text)
{
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
  return text;
}

// Counts a running save, load or import for as long as it lives.
struct TBusyDocument {
  explicit TBusyDocument(int32_t& count) : Count(count) { ++Count; }
  ~TBusyDocument() { --Count; }
  TBusyDocument(const TBusyDocument&) = delete;
  TBusyDocument& operator=(const TBusyDocument&) = delete;
  int32_t& Count;
};

// The scene file written for a chosen name: one without extension gets ".vmd".
std::string SceneFileName(const std::string& chosen)
{
  return std::filesystem::path(chosen).has_extension() ? chosen : chosen + ".vmd";
}

bool RunSaveDialog(QWidget* owner, TMainForm::TFileDialogRun& run)
{
  TSaveFileDialog dialog(owner, QString::fromStdString(run.Caption));
  dialog.setDefaultSuffix(QStringLiteral("vmd"));
  const QStringList filters = ToNameFilters(run.Filter);
  dialog.setNameFilters(filters);
  if (run.FilterIndex >= 1 && run.FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[run.FilterIndex - 1]);
  dialog.setDirectory(QString::fromStdString(run.Folder));
  dialog.selectFile(QString::fromStdString(run.FileName));
  const QString file = dialog.Execute([](const QString& chosen) {
    return QString::fromStdString(SceneFileName(chosen.toStdString()));
  });
  if (file.isEmpty())
    return false;
  run.FileName = file.toStdString();
  run.FilterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

bool RunImportDialog(QWidget* owner, TMainForm::TFileDialogRun& run)
{
  TOpenGraphicDialog dialog(owner);
  dialog.SetFilter(run.Filter);
  dialog.setDirectory(QString::fromStdString(run.Folder));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  run.FileName = dialog.selectedFiles().front().toStdString();
  return true;
}

} // namespace

void TMainForm::CreateDocumentCommands()
{
  // The File menu's last separator stands before Exit; the document commands and the recent
  // files go above it.
  QAction* exitSeparator = nullptr;
  const QList<QAction*> fileActions = FileMenu->actions();
  const auto exitAt = fileActions.indexOf(Exit1);
  if (exitAt > 0 && fileActions[exitAt - 1]->isSeparator())
    exitSeparator = fileActions[exitAt - 1];
  QAction* before = exitSeparator ? exitSeparator : Exit1;
  auto add = [&](const QString& text, std::function<void()> handler) {
    auto* action = new QAction(text, FileMenu);
    QObject::connect(action, &QAction::triggered, this, std::move(handler));
    FileMenu->insertAction(before, action);
    return action;
  };
  Save1 = add(QStringLiteral("&Save"), [this] { WriteBtnClick(); });
  Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Save1->setEnabled(false);
  SaveAs1 = add(QStringLiteral("Save &As..."), [this] { SaveAs1Click(); });
  Import1 = add(QStringLiteral("I&mport..."), [this] { Import1Click(); });
  RecentSeparator = FileMenu->insertSeparator(before);
  RecentSeparator->setVisible(false);
  for (int k = 0; k < static_cast<int>(LastOpened.size()); ++k) {
    LastOpened[static_cast<std::size_t>(k)] = add(QString(), [this, k] { LastOpenedClick(k); });
    LastOpened[static_cast<std::size_t>(k)]->setVisible(false);
  }

  InsertSound1 = InsertMenu->addAction(QStringLiteral("&Sound or Audio file..."), this,
                                       [this] { InsertSound1Click(); });

  // Save and Save As stand beside New and Open on the tool bar.
  QAction* afterOpen = nullptr;
  const QList<QAction*> buttons = ToolBar->actions();
  for (qsizetype i = 0; i + 1 < buttons.size(); ++i)
    if (ToolBar->widgetForAction(buttons[i]) == ReadBtn)
      afterOpen = buttons[i + 1];
  auto place = [&](QToolButton* button) {
    QAction* action = ToolBar->actions().back();
    if (afterOpen && ToolBar->widgetForAction(action) == button)
      ToolBar->insertAction(afterOpen, action);
  };
  WriteBtn = AddToolButton(QStringLiteral("Save"), QStyle::SP_DialogSaveButton,
                           [this] { WriteBtnClick(); });
  WriteBtn->setEnabled(false);
  place(WriteBtn);
  SaveAsBtn =
      AddToolButton(QStringLiteral("Save As"), QStyle::SP_DriveFDIcon, [this] { SaveAs1Click(); });
  place(SaveAsBtn);
  InsertAudioBtn = AddToolButton(QStringLiteral("Insert Audio"), QStyle::SP_MediaVolume,
                                 [this] { InsertSound1Click(); });

  AutosaveTimer.OnTimer = [this] { AutosaveTimerTimer(); };
  SaveDialogRunner = [this](TFileDialogRun& run) { return RunSaveDialog(this, run); };
  ImportDialogRunner = [this](TFileDialogRun& run) { return RunImportDialog(this, run); };
  ProgressDialogRunner = [](TProgressFrm& dialog) { dialog.exec(); };
}

void TMainForm::ClearLastOutputNames()
{
  LastSaverFile.clear();
  LastGreetingFile.clear();
  LastDistributionFile.clear();
}

void TMainForm::SetModified(bool modified)
{
  if ((Modified != 0) == modified)
    return;
  Modified = modified ? 1 : 0;
  RefreshDocumentCommands();
}

void TMainForm::RefreshDocumentCommands()
{
  if (WriteBtn)
    WriteBtn->setEnabled(Modified != 0);
  if (Save1)
    Save1->setEnabled(Modified != 0);
}

bool TMainForm::AskToSave()
{
  if (!Modified)
    return true;
  const int answer = MessageBox("The data has been modified. Do you want to save it?", ProductName,
                                MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL)
    return false;
  if (answer == IDYES) {
    WriteBtnClick();
    return !Modified;
  }
  return true;
}

// ---- New, Open and the refresh after a load ----------------------------------------------

void TMainForm::NewScene()
{
  SetScene(MakeScene());
  Scene->SetBackground(false, 2, nullptr, 1, RGB(255, 255, 255), RGB(255, 255, 255), "");
  Scene->SoundOn = OtherSettings.Mute ? 0 : 1;
  StoreSettingsWindow(*Scene);
  StoreAboutWindow(*Scene);
  ResetPictureBackground();
  RefreshSpriteRows();
  RefreshSpriteList();
  RefreshSoundList();
  if (Undo)
    Undo->ClearForDocument();
  DocumentFileName.clear();
  DocumentNamed = false;
  ClearLastOutputNames();
  AviStepCount = Scene->StepsPerPass;
  RefreshCommands();
  SavedFileSize = 0;
  SetModified(false);
}

void TMainForm::New1Click()
{
  // New ends playing, as the Stop command does.
  if (AnimateBtn && AnimateBtn->isChecked())
    AnimateBtn->click();
  StopPlayback();
  if (!AskToSave())
    return;
  NewScene();
  UpdateCaption();
}

void TMainForm::ReadBtnClick()
{
  if (!OpenDialog)
    return;
  if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
    return;
  const std::string fileName = OpenDialog->selectedFiles().front().toStdString();
  OpenDialog->setDirectory(
      QString::fromStdString(std::filesystem::path(fileName).parent_path().string()));
  OpenScene(fileName);
}

void TMainForm::OpenScene(const std::string& fileName)
{
  if (!AskToSave())
    return;
  TBusyDocument busy(DocumentBusy);
  StopPlayback();
  TBusyCursor cursor;
  if (!CheckFileChecksum(fileName, 1)) {
    ResumePlayback();
    return;
  }
  AddRecentFile(fileName);

  auto scene = MakeScene();
  scene->AnimationName = UpperCaseShort(std::filesystem::path(fileName).stem().string());
  ReadSceneFile(*scene, fileName);
  TakeLoadedScene(std::move(scene), fileName);
}

void TMainForm::TakeLoadedScene(std::unique_ptr<TVistamorScene_VM> scene,
                                const std::string& fileName)
{
  if (scene->Failed) {
    ShowSceneReadError(*scene);
    ResumePlayback();
    return;
  }
  SetScene(std::move(scene));
  AfterSceneLoad(fileName);
}

void TMainForm::AdoptScene(std::unique_ptr<TVistamorScene_VM> scene)
{
  StopPlayback();
  SetScene(std::move(scene));
  AfterSceneLoad({});
}

void TMainForm::AfterSceneLoad(const std::string& fileName)
{
  // Files of the first format carry no texts for the produced windows.
  if (Scene->FileVersion == 1) {
    StoreSettingsWindow(*Scene);
    StoreAboutWindow(*Scene);
  }
  // Also gives the picture the scene's background: the player draws into it from here on.
  SyncWithScene();
  const bool recording = !Undo || Undo->Recording();
  if (Undo)
    Undo->SetRecording(false);
  RefreshSoundList();
  // An imported x.gif becomes x.vmd in its folder; it is not that file yet.
  DocumentFileName = fileName.empty() ? std::string(NoName) : StripExtension(fileName) + ".vmd";
  DocumentNamed = !fileName.empty() && DocumentFileName == fileName;
  ClearLastOutputNames();
  MuteBtnClick();
  UpdateCaption();
  ResumePlayback();

  SavedFileSize = 0;
  if (Undo)
    Undo->ClearForDocument();
  SetModified(false);
  RefreshCommands();
  if (!fileName.empty()) {
    const int64_t size = FileSizeOf(fileName);
    if (size >= 0)
      SavedFileSize = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
  }
  RefreshSpriteRows();
  RefreshSpriteList();
  PicturesGridClick();
  // The First step command: the sprites drawn at their first step, the counter and the timeline
  // the new scene's; a rewind alone would show the bare background under the old display.
  BackBtnClick();
  if (ExportFrm)
    ExportFrm->InitExportSettings();
  if (Undo)
    Undo->SetRecording(recording);
  // A scene built rather than read exists nowhere on disk: closing must ask, also after its
  // edits were undone.
  if (fileName.empty()) {
    if (Undo)
      Undo->MarkUnsaved();
    SetModified(true);
  }
}

// ---- Recent files -------------------------------------------------------------------------

void TMainForm::AddRecentFile(const std::string& fileName)
{
  AddRecentFileEntry(RecentFiles, fileName, LastOpenedEnabled != 0, MaxLastOpened);
  if (!RecentSeparator)
    return;
  RecentSeparator->setVisible(false);
  for (QAction* item : LastOpened)
    item->setVisible(false);
  if (!LastOpenedEnabled)
    return;
  RecentSeparator->setVisible(true);
  for (std::size_t k = 0; k < LastOpened.size() && k < RecentFiles.size(); ++k) {
    LastOpened[k]->setText(QStringLiteral("&%1 %2")
                               .arg(static_cast<int>(k) + 1)
                               .arg(QString::fromStdString(FileNameOnly(RecentFiles[k]))));
    LastOpened[k]->setVisible(true);
  }
}

void TMainForm::LastOpenedClick(int tag)
{
  if (tag >= 0 && static_cast<std::size_t>(tag) < RecentFiles.size())
    OpenScene(std::string(RecentFiles[static_cast<std::size_t>(tag)]));
}

// ---- Save -----------------------------------------------------------------------------------

bool TMainForm::AskSaveAnimationFile(std::string& fileName)
{
  TFileDialogRun run;
  run.Caption = "Save Animation";
  run.Filter = SaveAnimationFilter;
  // At the document's own name when it has a folder (an imported file's .vmd), else in the
  // data folder with "noname.vmd".
  const std::filesystem::path path(DocumentFileName);
  if (!DocumentFileName.empty() && path.has_parent_path()) {
    run.Folder = path.parent_path().string();
    run.FileName = path.filename().string();
  } else {
    run.Folder = DataDirectory;
    run.FileName = NoName;
  }
  if (!SaveDialogRunner || !SaveDialogRunner(run) || run.FileName.empty())
    return false;
  fileName = run.FileName;
  SceneWriteVersion = VersionOfFilter(run.FilterIndex);
  return true;
}

void TMainForm::WriteBtnClick()
{
  if (DocumentNamed && !DocumentFileName.empty()) {
    SaveDocumentAs(DocumentFileName);
    return;
  }
  std::string fileName;
  if (AskSaveAnimationFile(fileName))
    SaveDocumentAs(fileName);
}

void TMainForm::SaveAs1Click()
{
  std::string fileName;
  if (!AskSaveAnimationFile(fileName))
    return;
  fileName = SceneFileName(fileName);
  if (SaveDocumentAs(fileName))
    ClearLastOutputNames();
}

bool TMainForm::AppendChecksumTrailer(const std::string& fileName)
{
  return vm::AppendChecksumTrailer(fileName);
}

namespace {

// Why the user may not replace an existing document (an errno value), or 0. A file that its
// owner marked read-only counts as such also for an owner who could write it all the same.
int WriteDenied(const std::string& target)
{
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0)
    return 0; // a new document
  if (::access(target.c_str(), W_OK) != 0)
    return errno;
  if (st.st_uid == ::geteuid() && (st.st_mode & S_IWUSR) == 0)
    return EACCES;
  return 0;
}

} // namespace

bool TMainForm::SaveDocumentAs(const std::string& fileName)
{
  if (!Scene)
    return false;
  TBusyDocument busy(DocumentBusy);
  StopPlayback();
  const bool playDown = PlayButtonDown();
  if (AnimateBtn) {
    const QSignalBlocker quiet(AnimateBtn);
    AnimateBtn->setChecked(false);
  }
  const std::string oldAnimationName = Scene->AnimationName;
  if (Scene->AnimationName == "NONAME")
    Scene->AnimationName = UpperCaseShort(std::filesystem::path(fileName).stem().string());

  // The scene and its trailer go to a new file beside the document, which replaces it in one
  // rename only when all of it is good: the old file stays whole until then. A document the
  // user may not write is refused before anything is written, as creating it would be.
  bool ok = false;
  int64_t written = 0;
  std::string newFile;
  const std::string target = ResolveSaveTarget(fileName);
  if (const int denied = WriteDenied(target)) {
    ShowErrorBox("Cannot create file \"" + fileName + "\". " + std::strerror(denied));
  } else {
    // Leftovers of a builder killed while saving into this folder go now.
    SweepStaleTemporaries(FolderOfFile(target));
    try {
      newFile = CreateFileBeside(fileName);
    } catch (const std::exception& e) {
      ShowErrorBox(e.what());
    }
  }
  if (!newFile.empty()) {
    try {
      TFileStream stream(newFile, fmOpenReadWrite);
      CancelRequested = 0;
      if (WritePacking) {
        TProgressFrm dialog(this);
        dialog.TargetStream = &stream;
        dialog.Scene = Scene.get();
        dialog.BlockSize = BlockSize;
        ProgressDialogRunner(dialog);
      } else {
        TBusyCursor cursor;
        Scene->SaveToStream(stream, 0, BlockSize);
      }
      written = stream.Size();
      // A dialog closed before its job ran wrote nothing.
      ok = !CancelRequested && !Scene->Failed && written > 0;
    } catch (const std::exception&) {
      ShowErrorBox(WriteErrorText);
    }
  }
  if (ok && !AppendChecksumTrailer(newFile)) {
    ShowErrorBox(WriteErrorText);
    ok = false;
  }
  if (ok) {
    // The previous file itself becomes the backup, beside the file that a link names, just
    // before the new one takes its place; a crash in between leaves both versions.
    const std::string backupName =
        CreateBackup ? std::filesystem::path(target).replace_extension(".~vm").string()
                     : std::string();
    try {
      ReplaceFileKeepingBackup(fileName, newFile, backupName);
    } catch (const std::exception&) {
      ShowErrorBox(WriteErrorText);
      ok = false;
    }
  }
  if (!ok && !newFile.empty()) {
    std::error_code ignored;
    std::filesystem::remove(newFile, ignored);
  }

  if (ok) {
    SavedFileSize = static_cast<int32_t>(std::min<int64_t>(written, INT32_MAX));
    DocumentFileName = fileName;
    DocumentNamed = true;
    AddRecentFile(fileName);
    if (Undo)
      Undo->ClearForDocument();
    else
      SetModified(false);
    RefreshCommands();
    UpdateCaption();
  } else {
    Scene->AnimationName = oldAnimationName;
  }
  if (AnimateBtn) {
    const QSignalBlocker quiet(AnimateBtn);
    AnimateBtn->setChecked(playDown);
  }
  SceneWriteVersion = CurrentSceneVersion;
  ResumePlayback();
  return ok;
}

void TMainForm::AutosaveTimerTimer()
{
  // A packed save lets timers run inside it: a second save of the same document must wait.
  // Nor may it write a scene that a long loop is working on.
  if (DocumentBusy > 0 || LongLoopRunning() || !Modified || !DocumentNamed ||
      DocumentFileName.empty())
    return;
  WriteBtnClick();
}

// ---- Import -------------------------------------------------------------------------------

void TMainForm::Import1Click()
{
  TFileDialogRun run;
  run.Caption = "Import";
  run.Filter = ImportFilter;
  run.Folder = PicturesDirectory;
  if (!ImportDialogRunner || !ImportDialogRunner(run) || run.FileName.empty())
    return;
  ImportAnimationFile(run.FileName);
}

void TMainForm::ImportAnimationFile(const std::string& fileName)
{
  if (!AskToSave())
    return;
  TBusyDocument busy(DocumentBusy);
  StopPlayback();
  TBusyCursor cursor;
  auto scene = MakeScene();
  scene->Failed = 1;
  scene->AnimationName = UpperCaseShort(std::filesystem::path(fileName).stem().string());
  const std::string ext = UpperCase(std::filesystem::path(fileName).extension().string());
  if (ext == ".GIF") {
    scene->ImportAnimation(fileName, 0, 0); // every image
  } else if (ext == ".AVI") {
    int32_t count = 0;
    if (auto avi = OpenAviSource(fileName))
      count = avi->FrameCount();
    int32_t first = 1;
    if (AskAviRange(fileName, first, count))
      scene->ImportAnimation(fileName, first - 1, count);
  }
  TakeLoadedScene(std::move(scene), fileName);
}

// ---- Further commands -----------------------------------------------------------------------

void TMainForm::InsertSound1Click()
{
  SoundsListClick();
  if (SoundFrm)
    SoundFrm->AddFileClick();
}

} // namespace vm
