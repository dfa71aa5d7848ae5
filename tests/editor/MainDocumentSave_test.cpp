#include "editor/MainDocumentFixture_support.h"

#include "dialogs/Modal_support.h"

#include "engine/codecs/Cancel.h"
#include "engine/scenefile/SceneVersion.h"
#include "output/ProgressFrm.h"
#include "platform/SaveBeside.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vm {

void MainDocumentTest::StartAtOnce(TProgressFrm& dialog)
{
  dialog.Timer1.SetInterval(1);
  dialog.exec();
}

namespace {

const std::string WriteError = "An error occured during writing to the file.";

enum class TFault { None, Abort, ReadOnlyFolder, FileSizeLimit, BodyThrows, TrailerFails };

// Root writes into a folder whatever its mode: there the read-only folder is a read-only bind
// mount, made in a child process with a mount namespace of its own (see the test below).
bool OwnMountNamespace()
{
  return std::getenv("VM_OWN_MOUNT_NAMESPACE") != nullptr;
}

ino_t InodeOf(const std::string& path)
{
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The names that files were renamed to in a folder, in the order it happened.
class TRenameLog {
public:
  explicit TRenameLog(const std::string& folder) : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
  {
    if (Fd >= 0)
      inotify_add_watch(Fd, folder.c_str(), IN_MOVED_TO);
  }
  ~TRenameLog()
  {
    if (Fd >= 0)
      ::close(Fd);
  }
  std::vector<std::string> Names()
  {
    std::vector<std::string> out;
    alignas(inotify_event) char buffer[16384];
    ssize_t n;
    while ((n = ::read(Fd, buffer, sizeof buffer)) > 0)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0)
          out.emplace_back(e->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return out;
  }

private:
  int Fd;
};

// Every way a save of an existing document can end: success moves exactly the previous
// content to the backup; anything else leaves the document, the older backup, the folder, the
// name and the modified flag as they were.
TEST_F(MainDocumentTest, SaveReplacesTheDocumentOnlyWhenAllOfItWasWritten)
{
  struct Case {
    const char* Name;
    bool Packed;
    TFault Fault;
  };
  const Case cases[] = {
      {"plain", false, TFault::None},
      {"packed", true, TFault::None},
      {"abort while packing", true, TFault::Abort},
      {"read-only folder", false, TFault::ReadOnlyFolder},
      {"disk full, plain", false, TFault::FileSizeLimit},
      {"disk full, packed", true, TFault::FileSizeLimit},
      {"body writer fails, plain", false, TFault::BodyThrows},
      {"body writer fails, packed", true, TFault::BodyThrows},
      {"trailer fails, plain", false, TFault::TrailerFails},
      {"trailer fails, packed", true, TFault::TrailerFails},
  };
  const char* only = std::getenv("VM_SAVE_CASE");
  int n = 0;
  for (const Case& c : cases) {
    if (only && c.Name != std::string(only))
      continue;
    // Root writes into a read-only folder all the same; it runs in a child process.
    if (c.Fault == TFault::ReadOnlyFolder && geteuid() == 0 && !OwnMountNamespace())
      continue;
    SCOPED_TRACE(c.Name);
    const std::string folder = Folder("save" + std::to_string(++n));
    const std::string doc = folder + "/a.vmd";
    const std::string backup = folder + "/a.~vm";
    auto form = MakeForm();
    auto owned = std::make_unique<TSwitchScene>(form.get());
    TSwitchScene& scene = *owned;
    scene.Width = 64;
    scene.Height = 48;
    AddSprite(scene, 1);
    form->AdoptScene(std::move(owned));
    form->CreateBackup = 1;
    form->WritePacking = c.Packed ? 1 : 0;
    form->BlockSize = 256; // many packed blocks, so that Abort lands inside the job
    bool abort = false;
    int dialogs = 0;
    form->ProgressDialogRunner = [&](TProgressFrm& dialog) {
      ++dialogs;
      QTimer aborter;
      aborter.setInterval(0);
      QObject::connect(&aborter, &QTimer::timeout, [&] {
        if (abort && dialog.JobRunning())
          dialog.AbortBtn->click();
      });
      aborter.start();
      StartAtOnce(dialog);
    };
    ASSERT_TRUE(form->SaveDocumentAs(doc));
    const std::vector<uint8_t> olderBackup = {'o', 'l', 'd', 'e', 'r'};
    WriteWholeFileAtomic(backup, olderBackup.data(), 5);
    const std::vector<uint8_t> previous = Bytes(doc);
    const ino_t previousInode = InodeOf(doc);
    AddSprite(*form->Scene, 2);
    ASSERT_TRUE(form->Modified);
    Boxes.Shown.clear();
    dialogs = 0;

    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    void (*oldSignal)(int) = SIG_DFL;
    switch (c.Fault) {
    case TFault::None:
      break;
    case TFault::Abort:
      abort = true;
      break;
    case TFault::ReadOnlyFolder:
      if (OwnMountNamespace()) {
        ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
      } else {
        chmod(folder.c_str(), 0555);
      }
      break;
    case TFault::FileSizeLimit: {
      oldSignal = std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = oldLimit;
      small.rlim_cur = 600;
      setrlimit(RLIMIT_FSIZE, &small);
      break;
    }
    case TFault::BodyThrows:
      scene.Throw = true;
      break;
    case TFault::TrailerFails:
      form->FailTrailer = true;
      break;
    }
    TRenameLog renames(folder);
    form->WriteBtnClick();
    const std::vector<std::string> renamed = renames.Names();
    if (c.Fault == TFault::ReadOnlyFolder && OwnMountNamespace())
      umount2(folder.c_str(), 0);
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    if (c.Fault == TFault::FileSizeLimit)
      std::signal(SIGXFSZ, oldSignal);
    chmod(folder.c_str(), 0755);
    scene.Throw = false;
    form->FailTrailer = false;

    EXPECT_EQ(dialogs, c.Packed ? 1 : 0);
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"a.vmd", "a.~vm"}));
    EXPECT_EQ(form->DocumentFileName, doc);
    EXPECT_EQ(SceneWriteVersion, CurrentSceneVersion);
    if (c.Fault == TFault::None) {
      auto back = ReadBack(doc);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->Sprites.Count(), 2);
      EXPECT_EQ(back->FileVersion, CurrentSceneVersion);
      EXPECT_EQ(Bytes(backup), previous);
      // The previous file itself became the backup before the new one took the document's
      // name in one rename: a crash at any point leaves a whole document and its backup.
      EXPECT_EQ(InodeOf(backup), previousInode);
      EXPECT_NE(InodeOf(doc), previousInode);
      EXPECT_EQ(renamed, (std::vector<std::string>{"a.~vm", "a.vmd"}));
      EXPECT_FALSE(form->Modified);
      EXPECT_FALSE(form->Save1->isEnabled());
      EXPECT_TRUE(Boxes.Shown.empty());
      EXPECT_EQ(form->SavedFileSize, static_cast<int32_t>(Bytes(doc).size()) - 4);
    } else {
      EXPECT_EQ(Bytes(doc), previous);
      EXPECT_EQ(InodeOf(doc), previousInode);
      EXPECT_EQ(Bytes(backup), olderBackup);
      EXPECT_TRUE(renamed.empty());
      EXPECT_TRUE(form->Modified);
      EXPECT_TRUE(form->Save1->isEnabled());
      if (c.Fault == TFault::Abort) {
        EXPECT_TRUE(Boxes.Shown.empty());
      } else {
        ASSERT_EQ(Boxes.Shown.size(), 1u);
        // A folder the new file cannot be created in is told as the creation failing.
        if (c.Fault == TFault::ReadOnlyFolder) {
          EXPECT_EQ(Boxes.Shown[0].Text.rfind("Cannot create file \"" + doc + "\". ", 0), 0u)
              << Boxes.Shown[0].Text;
        } else {
          EXPECT_EQ(Boxes.Shown[0].Text, WriteError);
        }
        EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
      }
    }
    CancelRequested = 0;
    form->SetModified(false);
    form->close();
  }
}

// As root the read-only folder case runs in a child process with a mount namespace of its
// own, where the folder becomes a read-only bind mount; root is refused there as anyone is.
TEST_F(MainDocumentTest, ReadOnlyFolderCaseRunsForRootToo)
{
  if (geteuid() != 0 || OwnMountNamespace())
    GTEST_SKIP() << "the table above runs this case itself";
  // A container without the right to make mount namespaces cannot run it.
  QProcess probe;
  probe.start("unshare", {"--mount", "--propagation", "private", "true"});
  if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
      probe.exitCode() != 0)
    GTEST_SKIP() << "no mount namespace here: " << probe.readAllStandardError().toStdString();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VM_OWN_MOUNT_NAMESPACE", "1");
  env.insert("VM_SAVE_CASE", "read-only folder");
  child.setProcessEnvironment(env);
  child.start("unshare",
              {"--mount", "--propagation", "private", QCoreApplication::applicationFilePath(),
               "--gtest_filter=MainDocumentTest.SaveReplacesTheDocumentOnlyWhenAllOfItWasWritten"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const std::string out = child.readAllStandardOutput().toStdString();
  const std::string err = child.readAllStandardError().toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << out << err;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out << err;
}

TEST_F(MainDocumentTest, OlderFormatIsWrittenOnceThenTheCurrentOne)
{
  auto form = MakeForm();
  const std::string doc = Folder("versions") + "/old.vmd";
  AddSprite(*form->Scene, 3);
  SaveDialog.Answer = doc;
  SaveDialog.Index = 2;
  form->SaveAs1Click();
  ASSERT_EQ(SaveDialog.Runs.size(), 1u);
  EXPECT_EQ(SaveDialog.Runs[0].Caption, "Save Animation");
  EXPECT_EQ(SaveDialog.Runs[0].Filter,
            "Animation data file (*.vmd)|*.vmd|Vistamor v2.2 data file (*.vmd)|*.vmd|Vistamor "
            "v1.3 data file (*.vmd)|*.vmd|All Files (*.*)|*.*");
  auto back = ReadBack(doc);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FileVersion, 8);
  EXPECT_EQ(SceneWriteVersion, CurrentSceneVersion);

  AddSprite(*form->Scene, 4);
  form->WriteBtnClick(); // named now: no dialog
  EXPECT_EQ(SaveDialog.Runs.size(), 1u);
  back = ReadBack(doc);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FileVersion, CurrentSceneVersion);
  EXPECT_EQ(back->Sprites.Count(), 2);

  // The third filter writes version 4.
  SaveDialog.Index = 3;
  form->SaveAs1Click();
  back = ReadBack(doc);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FileVersion, 4);
  form->close();
}

TEST_F(MainDocumentTest, SaveAsNamesTheFileTheSceneAndTheDocument)
{
  auto form = MakeForm();
  const std::string folder = Folder("names");
  form->LastSaverFile = "s.scr";
  form->LastGreetingFile = "g.exe";
  form->LastDistributionFile = "d.zip";
  ASSERT_EQ(form->Scene->AnimationName, "NONAME");
  SaveDialog.Answer = folder + "/My anim";
  form->SaveAs1Click();
  EXPECT_EQ(Listing(folder), std::set<std::string>{"My anim.vmd"});
  EXPECT_EQ(form->DocumentFileName, folder + "/My anim.vmd");
  EXPECT_EQ(form->Scene->AnimationName, "MY ANIM");
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Vistamor - My anim.vmd"));
  EXPECT_EQ(form->RecentFiles.front(), folder + "/My anim.vmd");
  EXPECT_TRUE(form->LastSaverFile.empty());
  EXPECT_TRUE(form->LastGreetingFile.empty());
  EXPECT_TRUE(form->LastDistributionFile.empty());
  // A named scene keeps its name under another file name; the dialog starts at the document.
  SaveDialog.Answer = folder + "/copy.vmd";
  form->SaveAs1Click();
  EXPECT_EQ(form->Scene->AnimationName, "MY ANIM");
  EXPECT_EQ(SaveDialog.Runs[1].Folder, folder);
  EXPECT_EQ(SaveDialog.Runs[1].FileName, "My anim.vmd");
  // Cancel changes nothing.
  SaveDialog.Answer.clear();
  form->SaveAs1Click();
  EXPECT_EQ(form->DocumentFileName, folder + "/copy.vmd");
  form->close();
}

// A document without a file of its own never becomes "noname.vmd" in the working folder: Save
// asks, starting in the data folder.
TEST_F(MainDocumentTest, UnnamedDocumentsAskForAName)
{
  auto form = MakeForm();
  const std::string cwd = std::filesystem::current_path().string();
  const bool strayBefore = FileExists(cwd + "/noname.vmd");
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built ? "built in memory" : "new");
    SaveDialog.Runs.clear();
    if (built) {
      form->AdoptScene(std::make_unique<TVistamorScene_VM>(form.get()));
      EXPECT_EQ(form->DocumentFileName, "noname.vmd");
      EXPECT_TRUE(form->Modified); // it exists nowhere on disk
    } else {
      form->New1Click();
      form->SetModified(true);
    }
    form->WriteBtnClick();
    ASSERT_EQ(SaveDialog.Runs.size(), 1u);
    EXPECT_EQ(SaveDialog.Runs[0].Folder, form->DataDirectory);
    EXPECT_EQ(SaveDialog.Runs[0].FileName, "noname.vmd");
    EXPECT_TRUE(form->Modified);
    form->AutosaveTimerTimer();
    EXPECT_EQ(SaveDialog.Runs.size(), 1u);
  }
  EXPECT_EQ(FileExists(cwd + "/noname.vmd"), strayBefore);
  // The close question offers to save the built scene.
  Boxes.Answers = {IDNO};
  form->close();
  EXPECT_EQ(Boxes.Shown.size(), 1u);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// The real "Save Animation" dialog: its chosen filter picks the format version, and an
// existing file is only replaced after the overwrite question.
TEST_F(MainDocumentTest, SaveAnimationDialogGivesFileAndFilter)
{
  TDocForm form;
  Show(form);
  const std::string folder = Folder("dialog");
  const std::string existing = folder + "/taken.vmd";
  WriteScene(existing, 1);
  const std::vector<uint8_t> before = Bytes(existing);
  bool overwriteAsked = false;
  QTimer::singleShot(0, &form, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(),
              form.DataDirectory.substr(0, form.DataDirectory.size() - 1));
    // Replacing taken.vmd is declined: the dialog stays.
    QTimer::singleShot(0, &form, [&] {
      auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(question);
      overwriteAsked = true;
      question->button(QMessageBox::No)->click();
    });
    dialog->selectFile(QString::fromStdString(existing));
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_TRUE(dialog->isVisible());
    dialog->selectNameFilter(dialog->nameFilters()[1]);
    dialog->selectFile(QString::fromStdString(folder + "/fresh"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  form.SaveAs1Click();
  EXPECT_TRUE(overwriteAsked);
  EXPECT_EQ(Bytes(existing), before);
  EXPECT_EQ(form.DocumentFileName, folder + "/fresh.vmd");
  auto back = ReadBack(folder + "/fresh.vmd");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FileVersion, 8);
  form.close();
}

// A bare name typed in "Save Animation" is the ".vmd" file: the overwrite question is about it,
// and a No keeps the dialog open for another name.
TEST_F(MainDocumentTest, SaveAnimationAsksAboutTheVmdFileOfATypedName)
{
  TDocForm form;
  Show(form);
  const std::string folder = Folder("typed");
  const std::string existing = folder + "/x.vmd";
  WriteScene(existing, 1);
  const std::vector<uint8_t> before = Bytes(existing);
  QString asked;
  vmtest::OnNextModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(folder));
    asked = vmtest::EnterNameAndAnswer(dialog, QStringLiteral("x"), QMessageBox::No);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(vmtest::EnterNameAndAnswer(dialog, QStringLiteral("y"), QMessageBox::No).isEmpty());
    if (dialog.isVisible())
      dialog.reject();
  });
  form.SaveAs1Click();
  EXPECT_EQ(asked.toStdString(), "x.vmd already exists.\nDo you want to replace it?");
  EXPECT_EQ(Bytes(existing), before);
  EXPECT_EQ(form.DocumentFileName, folder + "/y.vmd");
  EXPECT_TRUE(ReadBack(folder + "/y.vmd"));
  form.close();
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// The new file takes the document's place: a linked document stays a link to the file that
// now holds the new content, and the file keeps its permissions.
TEST_F(MainDocumentTest, SaveKeepsTheDocumentsLinkAndPermissions)
{
  auto form = MakeForm();
  const std::string folder = Folder("linked");
  const std::string real = Folder("linked/real") + "/scene.vmd";
  const std::string link = folder + "/scene.vmd";
  SaveDialog.Answer = real;
  AddSprite(*form->Scene, 1);
  form->WriteBtnClick();
  ASSERT_TRUE(FileExists(real));
  chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, link);
  form->OpenScene(link);
  ASSERT_EQ(form->DocumentFileName, link);
  AddSprite(*form->Scene, 2);
  form->WriteBtnClick();
  EXPECT_FALSE(form->Modified);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  auto back = ReadBack(real);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Sprites.Count(), 2);
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Listing(folder), (std::set<std::string>{"real", "scene.vmd"}));
  EXPECT_EQ(Listing(folder + "/real"), std::set<std::string>{"scene.vmd"});
  form->close();
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// A document the user may not write is refused with the message of a file that cannot be
// created, before anything is written: the file, its mode and the folder stay as they were.
TEST_F(MainDocumentTest, SaveRefusesADocumentTheUserMayNotWrite)
{
  auto form = MakeForm();
  const std::string folder = Folder("readonly");
  const std::string doc = folder + "/locked.vmd";
  form->CreateBackup = 1;
  SaveDialog.Answer = doc;
  AddSprite(*form->Scene, 1);
  form->WriteBtnClick();
  ASSERT_TRUE(FileExists(doc));
  ASSERT_EQ(chmod(doc.c_str(), 0444), 0);
  const std::vector<uint8_t> before = Bytes(doc);
  AddSprite(*form->Scene, 2);
  Boxes.Shown.clear();
  form->WriteBtnClick();
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "Cannot create file \"" + doc + "\". Permission denied");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(Bytes(doc), before);
  struct stat st {};
  ASSERT_EQ(stat(doc.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(Listing(folder), std::set<std::string>{"locked.vmd"});
  EXPECT_TRUE(form->Modified);
  // Writable again, it saves.
  ASSERT_EQ(chmod(doc.c_str(), 0644), 0);
  form->WriteBtnClick();
  EXPECT_FALSE(form->Modified);
  EXPECT_EQ(Bytes(folder + "/locked.~vm"), before);
  form->SetModified(false);
  form->close();
}

// Whatever the document's name and wherever a link puts it: the backup sits beside the file
// itself, the temporary name fits beside a name near the 255-byte limit, and a save into a
// folder removes what builders killed while saving there left behind, but never a file that a
// running process may still be writing.
TEST_F(MainDocumentTest, SavesLeaveTheBackupBesideTheFileAndNoLeftovers)
{
  struct Case {
    const char* Name;
    std::string File; // in the folder "real"
    bool Linked;      // the document is a link in the folder "links"
  };
  const Case cases[] = {
      {"plain", "a.vmd", false},
      {"long name", std::string(250, 'n') + ".vmd", false},
      {"linked", "b.vmd", true},
  };
  // Names of temporary files of processes that are gone and of one that runs (pid 1).
  const std::string probe = CreateFileBeside(Path("probe"));
  const std::string probeName = probe.substr(probe.rfind('/') + 1);
  const std::string machine =
      probeName.substr(0, probeName.rfind("." + std::to_string(getpid()) + "."));
  std::filesystem::remove(probe);
  const pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = machine + "." + std::to_string(gone) + ".1";
  const std::string running = machine + ".1.1";

  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string real = Folder("left" + std::to_string(++n) + "/real");
    const std::string links = Folder("left" + std::to_string(n) + "/links");
    const std::string file = real + "/" + c.File;
    const std::string doc = c.Linked ? links + "/" + c.File : file;
    const std::string backup = std::filesystem::path(file).replace_extension(".~vm").string();
    auto form = MakeForm();
    form->CreateBackup = 1;
    AddSprite(*form->Scene, 1);
    ASSERT_TRUE(form->SaveDocumentAs(file));
    if (c.Linked) {
      std::filesystem::create_symlink(file, doc);
      form->OpenScene(doc);
      ASSERT_EQ(form->DocumentFileName, doc);
    }
    for (const std::string& name : {stale, running})
      WriteWholeFileAtomic(real + "/" + name, "x", 1);
    const std::vector<uint8_t> previous = Bytes(file);
    // A reader that has the old file open keeps reading it whole.
    TFileStream reader(file, fmOpenRead);
    AddSprite(*form->Scene, 2);
    form->WriteBtnClick();
    EXPECT_FALSE(form->Modified);
    EXPECT_TRUE(Boxes.Shown.empty());
    auto back = ReadBack(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Sprites.Count(), 2);
    EXPECT_EQ(Bytes(backup), previous);
    std::vector<uint8_t> seen(previous.size());
    reader.ReadBuffer(seen.data(), static_cast<int64_t>(seen.size()));
    EXPECT_EQ(seen, previous);
    EXPECT_EQ(Listing(real),
              (std::set<std::string>{c.File, backup.substr(backup.rfind('/') + 1), running}));
    EXPECT_EQ(Listing(links), c.Linked ? std::set<std::string>{c.File} : std::set<std::string>{});
    form->close();
  }
}

} // namespace
} // namespace vm
