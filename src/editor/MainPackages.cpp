// The main window's output commands: screensavers, EXE greetings, free gifts and distribution
// packages from the current scene, the previews that start them, the per-user screensaver
// list and the packages' properties.

#include "controls/BusyCursor.h"
#include "controls/SaveFileDialog.h"
#include "editor/MainForm.h"
#include "engine/Scene.h"
#include "engine/utils/Utils.h"
#include "output/PackageBuilder.h"
#include "output/PropertiesSSFrm.h"
#include "platform/DataFolders.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "platform/TempFolder.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace vm {

namespace {

const char* const ScreenSaverFilter = "Screen Saver (*.scr)";
const char* const ApplicationFilter = "Application  (*.exe)";

std::string NamePart(const std::string& path)
{
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// The error_code form of remove does not throw for a missing or locked file. That matters because
// TRemove calls this from a destructor, possibly while an exception is on its way.
void RemoveFile(const std::string& path)
{
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The owner of this account: the registry's "OwnerName", else the full name the account
// database gives, else the login name.
std::string OwnerName()
{
  TRegistry registry;
  if (registry.OpenKey(BuilderSettingsKey, false)) {
    const std::string stored = registry.ReadString("OwnerName");
    if (!stored.empty())
      return stored;
  }
  // getpwuid returns null when the account has no entry. Its result lies in storage that later
  // calls may overwrite, so the texts are copied into strings at once.
  if (const passwd* pw = ::getpwuid(::getuid())) {
    std::string full = pw->pw_gecos ? pw->pw_gecos : "";
    // The full name is the part before the first comma: "Full Name,Room 5" gives "Full Name".
    // Without a comma, find returns npos and the whole text is kept.
    full = full.substr(0, full.find(','));
    if (!full.empty())
      return full;
    if (pw->pw_name && *pw->pw_name)
      return pw->pw_name;
  }
  // getenv returns null for an unset variable, which must not reach the string's constructor; the
  // owner is then empty.
  const char* user = std::getenv("USER");
  return user ? user : "";
}

} // namespace

void TMainForm::CreateOutputPackageCommands()
{
  CreateBtn1 = CreateMenu->addAction(QStringLiteral("Create Screen Saver..."), this,
                                     [this] { CreateBtnClick(); });
  CreateExe1 =
      CreateMenu->addAction(QStringLiteral("Create Greeting..."), this, [this] { CreateExe(); });
  CreateFreeGift1 = CreateMenu->addAction(QStringLiteral("Create Free &Gift..."), this,
                                          [this] { CreateFreeGiftClick(); });
  Createscreensaverdistributive1 =
      CreateMenu->addAction(QStringLiteral("Create screensaver distributive..."), this,
                            [this] { Createscreensaverdistributive1Click(); });
  CreateMenu->addSeparator();
  Previewin1 = CreateMenu->addAction(QStringLiteral("Put it to the list of Screen Savers..."), this,
                                     [this] { Previewin1Click(); });
  // Starts disabled, in line with Previewin1Click, which does nothing until the document has a
  // file name.
  Previewin1->setEnabled(false);
  CreateMenu->addSeparator();
  Screensaverpreview1 = CreateMenu->addAction(QStringLiteral("Preview"), QKeySequence(Qt::Key_F8),
                                              this, [this] { Screensaverpreview1Click(); });
  Pre1 =
      CreateMenu->addAction(QStringLiteral("&Preview EXE greeting"), this, [this] { Pre1Click(); });
  PreviewFreeGift1 = CreateMenu->addAction(QStringLiteral("Preview Free &Gift"), this,
                                           [this] { PreviewFreeGiftClick(); });
  Screensaverdialogspreview1 =
      CreateMenu->addAction(QStringLiteral("Preview Dialogs"), QKeySequence(Qt::Key_F7), this,
                            [this] { Screensaverdialogspreview1Click(); });
  CreateMenu->addSeparator();
  CreateScreensaverWindowCommands();
  CustomizePropertieswindow1 =
      CreateMenu->addAction(QStringLiteral("Customize Packages properties..."), this,
                            [this] { CustomizePropertieswindow1Click(); });
}

// Collects what the package builder needs from this window and passes the work to the free
// function of the same name. The context is made afresh for each call, so it carries the present
// scene and modified flag. The result tells callers whether they may go on to use the file.
bool TMainForm::BuildOutputFile(const std::string& outputPath, const std::string& stubName,
                                const TIcon* icon, const std::string& iconTemplateName, bool packed,
                                TStream* embeddedStream)
{
  TPackageContext context;
  // The window keeps ownership of the scene; the context only borrows it during the call.
  context.Scene = Scene.get();
  context.Modified = Modified != 0;
  context.ProgramFolder = ProgramFolder();
  context.OwnerName = OwnerName();
  context.Owner = this;
  context.RunProgress = RunProgressDialog;
  context.FreeSpace = FreeSpaceQuery;
  context.StopPlayback = [this] { StopPlayback(); };
  context.ResumePlayback = [this] { ResumePlayback(); };
  return vm::BuildOutputFile(context, outputPath, stubName, icon, iconTemplateName, packed,
                             embeddedStream);
}

bool TMainForm::PatchStubIcon(const std::string& stubPath, const std::string& iconTemplateName,
                              TStream& output, const TIcon* icon)
{
  // Only the program folder is filled in; the scene and the callbacks keep the defaults of
  // TPackageContext, so the icon patching must not come to depend on them.
  TPackageContext context;
  context.ProgramFolder = ProgramFolder();
  return vm::PatchStubIcon(context, stubPath, iconTemplateName, output, icon);
}

void TMainForm::PatchVersionString(TStream& output, const std::string& value,
                                   const std::vector<uint8_t>& keyBytes)
{
  // Without the vm:: prefix this would call the member itself again without end.
  vm::PatchVersionString(output, value, keyBytes);
}

namespace {

// The chosen name, with the output's extension when it has none.
std::string WithExtension(const std::string& path, const std::string& extension)
{
  // An empty path means a cancelled dialog and must stay empty. With ".scr", "cat" becomes
  // "cat.scr", while "cat.scr" and "cat.v2" already have a suffix and stay. Applying this twice
  // therefore gives the same result as once.
  if (path.empty() || !QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
    return path;
  return path + extension;
}

} // namespace

// Splits the start path into the folder and the name the dialog opens with. Returns an empty
// string when the user cancels.
std::string TMainForm::ChooseOutputFile(const std::string& title, const std::string& filter,
                                        const std::string& startPath, const std::string& extension)
{
  const QFileInfo start(QString::fromStdString(startPath));
  TSaveFileDialog dialog(this, QString::fromStdString(title));
  dialog.setDirectory(start.absolutePath());
  // Qt takes the last pair of parentheses as the pattern and the text before it as the label. The
  // pattern "*" also matches names without a dot, which "*.*" would not.
  dialog.setNameFilters(
      {QString::fromStdString(filter) + " (*" + QString::fromStdString(extension) + ")",
       QStringLiteral("All files (*.*) (*)")});
  dialog.selectFile(start.fileName());
  // The overwrite question is about the file with the output's extension.
  return dialog
      .Execute([&extension](const QString& chosen) {
        // Turns the typed name into the one that will be written: for "cat", the dialog has to ask
        // about "cat.scr".
        return QString::fromStdString(WithExtension(chosen.toStdString(), extension));
      })
      .toStdString();
}

namespace {

// The start of an output dialog: the last file made with it, else the document's name with
// the output's extension in the default folder, else the dialog's own default name.
std::string StartPath(const std::string& last, const std::string& documentName,
                      const std::string& folder, const std::string& extension)
{
  // For the folder "/s/" and the extension ".scr", a document "/d/cat.x" gives "/s/cat.scr", and a
  // document without a name gives "/s/noname.scr". The folder must already end with its separator.
  if (!last.empty())
    return last;
  if (documentName.empty())
    return folder + "noname" + extension;
  const std::string name = NamePart(documentName);
  const auto dot = name.rfind('.');
  // Only the part after the last dot is replaced, so "a.b.c" keeps "a.b".
  return folder + (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// Runs an output command's dialog; "" when cancelled.
std::string AskOutput(TMainForm& form, const std::string& title, const std::string& filter,
                      const std::string& last, const std::string& folder,
                      const std::string& extension)
{
  // A cancelled dialog's empty path passes through WithExtension unchanged, so callers need only
  // test for empty.
  return WithExtension(
      form.ChooseOutputFile(title, filter,
                            StartPath(last, form.DocumentFileName, folder, extension), extension),
      extension);
}

// The EXE greeting and the free gift: one dialog, one last path.
void CreateGreetingFile(TMainForm& form, const std::string& stub, const TIcon* icon,
                        const std::string& iconTemplate)
{
  const std::string path = AskOutput(form, "Create Greeting", ApplicationFilter,
                                     form.LastGreetingFile, form.ExeDirectory, ".exe");
  if (path.empty())
    return;
  form.BuildOutputFile(path, stub, icon, iconTemplate, form.CreatePackedGift != 0, nullptr);
  // The path is remembered whatever the build returned, so the next greeting or gift dialog opens
  // at the same place.
  form.LastGreetingFile = path;
}

} // namespace

// The scene is dereferenced for its icon, so one must be loaded. The icon and its template name go
// to the builder together.
void TMainForm::CreateBtnClick()
{
  const std::string path = AskOutput(*this, "Create Screen Saver", ScreenSaverFilter, LastSaverFile,
                                     ScrSavDirectory, ".scr");
  if (path.empty())
    return;
  BuildOutputFile(path, SaverStub, &Scene->SaverIcon, SaverIconTemplate, CreatePacking != 0,
                  nullptr);
  LastSaverFile = path;
}

void TMainForm::CreateExe()
{
  CreateGreetingFile(*this, SaverStub, &Scene->SaverIcon, SaverIconTemplate);
}

// The gift uses its own stub and passes neither an icon nor a template, but shares the greeting's
// dialog, packing option and last path.
void TMainForm::CreateFreeGiftClick()
{
  CreateGreetingFile(*this, GiftStub, nullptr, "");
}

// Works in two stages: a complete screensaver goes into a temporary file, and that file is then
// embedded in the installer written to the chosen path.
void TMainForm::Createscreensaverdistributive1Click()
{
  const std::string path = AskOutput(*this, "Create screensaver distributive", ApplicationFilter,
                                     LastDistributionFile, SSDistributives, ".exe");
  if (path.empty())
    return;
  // Stored before the build, so a failed attempt still gives the next dialog its starting place.
  LastDistributionFile = path;
  std::string saver;
  try {
    saver = TempFolder::CreateUniqueFile("saver", ".tmp");
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
    return;
  }
  // Deletes the temporary screensaver on every way out from here, including the early return and a
  // caught exception. It is declared outside the try block below, so the stream reading the file
  // is closed before the file is deleted.
  struct TRemove {
    std::string Path;
    ~TRemove() { RemoveFile(Path); }
  } removeSaver{saver};
  // The screensaver the package installs, built whole first; its failure has been reported.
  if (!BuildOutputFile(saver, SaverStub, &Scene->SaverIcon, SaverIconTemplate, false, nullptr))
    return;
  try {
    // The stream must stay open throughout the outer build, which reads the screensaver from it.
    // The inner file was built unpacked; CompressDistrib applies to the package as a whole.
    TFileStream embedded(saver, fmOpenRead | fmShareDenyWrite);
    BuildOutputFile(path, InstallerStub, &Scene->InstallerIcon, InstallerIconTemplate,
                    CompressDistrib != 0, &embedded);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}

void TMainForm::Previewin1Click()
{
  if (DocumentFileName.empty())
    return;
  const std::string name = NamePart(DocumentFileName);
  const auto dot = name.rfind('.');
  // The name is taken from the document and not asked for: "/d/cat.x" becomes "cat.scr" in the
  // list folder. That is why the overwrite question has to be asked here.
  const std::string target =
      ScreenSaverListFolder() + (dot == std::string::npos ? name : name.substr(0, dot)) + ".scr";
  if (FileExists(target) &&
      MessageBox(target + " already exists.\r\rDo you want to replace it?",
                 "Put it to the list of Screen Savers", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  BuildOutputFile(target, SaverStub, nullptr, "", CreatePacking != 0, nullptr);
}

// The kind selects both the stub and the switches: 1 adds " SP", 4 adds " PR", and 3 takes the
// gift stub without a switch. Other values run the saver stub plain.
void TMainForm::PreviewOutput(int kind)
{
  TBusyCursor busy;
  // The file is not deleted after the start below, because the started program may still need it;
  // the next preview removes it. Clearing the name first means a failed CreateUniqueFile leaves no
  // stale path behind.
  if (!PreviewFile.empty()) {
    RemoveFile(PreviewFile);
    PreviewFile.clear();
  }
  try {
    PreviewFile = TempFolder::CreateUniqueFile("preview", ".exe");
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
    return;
  }
  std::string switches;
  switch (kind) {
  case 1:
    switches = " SP";
    break;
  case 4:
    switches = " PR";
    // What the previous dialogs preview left beside it.
    RemoveFile(TempFolder::Path() + "/tmp.ovl");
    break;
  default:
    break;
  }
  // This reference binds to one of the two stub names and makes no copy.
  const std::string& stub = kind == 3 ? GiftStub : SaverStub;
  // The program starts only if the build succeeded. The quotes keep a path with spaces together,
  // and the switches stay outside them with their own leading space, as in "/tmp/p.exe" SP.
  if (BuildOutputFile(PreviewFile, stub, nullptr, "", false, nullptr))
    RunProgram("\"" + PreviewFile + "\"" + switches, "");
}

// The window edits the scene itself, so playback is held until it returns. A scene must be loaded,
// since the pointer is dereferenced unchecked.
void TMainForm::CustomizePropertieswindow1Click()
{
  StopPlayback();
  EditPackagesProperties(this, *Scene);
  ResumePlayback();
}

} // namespace vm
