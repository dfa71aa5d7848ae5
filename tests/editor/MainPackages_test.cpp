/*
 * Runs the commands that turn a document into output files and checks the results byte by byte.
 * PlaceStubs puts the program parts in place, Open makes the window, a command is run, and the
 * test then reads the files, the recorded message boxes and the remembered paths. The output
 * dialog is normally answered from Chosen, while two tests go through the real one. Two of the
 * stubs are shell scripts, so a preview really starts its file, and the trace it leaves shows
 * which file ran and with which switches.
 */
#include "editor/MainForm.h"

#include "dialogs/Modal_support.h"
#include "editor/MainFormFixture_support.h"
#include "engine/Scene.h"
#include "engine/codecs/Lzw.h"
#include "engine/utils/Checksum.h"
#include "output/Package_support.h"
#include "output/ProgressFrm.h"
#include "output/PropertiesSSFrm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace vmtest;

// Answers the output dialogs with Chosen and records what they offered.
class TPackagesForm : public TTestMainForm {
public:
  using TTestMainForm::TTestMainForm;
  // The request is recorded before the branch, so Offered also grows when the real dialog is used.
  // An empty Chosen stands for a cancelled dialog.
  std::string ChooseOutputFile(const std::string& title, const std::string& filter,
                               const std::string& startPath, const std::string& extension) override
  {
    Offered.push_back({title, filter, startPath, extension});
    if (RealDialog)
      return TMainForm::ChooseOutputFile(title, filter, startPath, extension);
    return Chosen;
  }
  bool RealDialog = false;
  std::string Chosen;
  std::vector<std::vector<std::string>> Offered;
};

class MainPackagesTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    // The tests write into this folder directly, so it has to exist before any command runs.
    QDir().mkpath(QString::fromStdString(Path("out")));
  }
  void TearDown() override
  {
    Form.reset();
    MainFormTest::TearDown();
  }
  TPackagesForm& Open()
  {
    Form = std::make_unique<TPackagesForm>();
    Show(*Form);
    // Calls the progress dialog's timer handler directly instead of showing the dialog and waiting
    // for its timer, so a build runs within the command.
    Form->RunProgressDialog = [](TProgressFrm& dlg) { dlg.Timer1Timer(); };
    // An empty answer means that no figure is known, which keeps the results independent of the
    // disk the tests run on.
    Form->FreeSpaceQuery = [](const std::string&) { return std::optional<uint64_t>(); };
    return *Form;
  }
  std::string Program(const std::string& name) const { return Path("program/" + name); }
  // Every stub and template; the screensaver and gift stubs are scripts that record how they
  // were started.
  void PlaceStubs()
  {
    WriteFileBytes(Program("Nimbrel_ico.ovl"), TemplateIcon());
    WriteFileBytes(Program("Parcelo_ico.ovl"), TemplateIcon());
    WriteFileBytes(Program("Nimbrel.ovl"), ScriptStub("saver"));
    WriteFileBytes(Program("Postling.ovl"), ScriptStub("gift"));
    // This stub is filler and not a script: the distribution package is read back as bytes and is
    // not started.
    WriteFileBytes(Program("Parcelo.ovl"), MakeStub(Filler(300, 0x77), true).Stub);
    // The script stubs get the owner's execute bit, which writing a file does not normally give.
    for (const char* name : {"Nimbrel.ovl", "Postling.ovl"})
      QFile::setPermissions(QString::fromStdString(Program(name)),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The script writes its kind, its own path and its switches, parted by bars: started as /t/p
  // with SP, the saver stub leaves "saver|/t/p|SP". The exit is needed because a built file has
  // binary data after the script, and the shell must stop before reaching it.
  Bytes ScriptStub(const std::string& kind) const
  {
    const Bytes script =
        Str("#!/bin/sh\necho \"" + kind + "|$0|$*\" > '" + Path("started") + "'\nexit 0\n");
    return MakeStub(script, true).Stub;
  }
  std::string WaitForStart() const
  {
    const QString file = QString::fromStdString(Path("started"));
    // Waits for content and not just for the file, since the shell creates it empty before echo
    // writes to it. The limit is five seconds.
    if (!QTest::qWaitFor([&] { return QFile(file).size() > 0; }, 5000))
      return "<not started>";
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
      return "<not started>";
    const std::string text = f.readAll().trimmed().toStdString();
    f.close();
    // Removed so that the next wait cannot pick up the trace of an earlier start.
    QFile::remove(file);
    return text;
  }
  // Hands over the texts and empties the record, so each call reports the boxes shown since the
  // last one.
  std::vector<std::string> BoxTexts()
  {
    std::vector<std::string> texts;
    for (const auto& b : Boxes.Shown)
      texts.push_back(b.Text);
    Boxes.Shown.clear();
    return texts;
  }
  std::string NotFound(const std::string& stub) const
  {
    return "The " + Program(stub) + " file is not found.\r\rYou need to reinstall Vistamor.";
  }
  std::string SaverList(const std::string& name) const
  {
    // This is a folder with that name below the test's own path; the environment variable is not
    // read here.
    return Path("XDG_DATA_HOME") + "/vistamor/Screen Saver List/" + name;
  }
  std::vector<std::string> TempFiles() const
  {
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(TempFolder::Path())).entryList(QDir::Files))
      names.push_back(n.toStdString());
    return names;
  }

  std::unique_ptr<TPackagesForm> Form;
};

TEST_F(MainPackagesTest, CommandsInTheCreateMenu)
{
  TPackagesForm& form = Open();
  EXPECT_EQ(form.Screensaverpreview1->shortcut(), QKeySequence(Qt::Key_F8));
  EXPECT_EQ(form.Screensaverdialogspreview1->shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_EQ(form.Pre1->text().toStdString(), "&Preview EXE greeting");
  EXPECT_EQ(form.PreviewFreeGift1->text().toStdString(), "Preview Free &Gift");
  EXPECT_EQ(form.CustomizePropertieswindow1->text().toStdString(),
            "Customize Packages properties...");
  EXPECT_TRUE(form.CreateMenu->menuAction()->isVisible());
  // The list command depends on the document having a name, and "noname.vmd" is enough. The fields
  // are set directly here, so RefreshCommands must run before the action shows the change.
  form.DocumentFileName.clear();
  form.RefreshCommands();
  EXPECT_FALSE(form.Previewin1->isEnabled());
  form.DocumentFileName = "noname.vmd";
  form.RefreshCommands();
  EXPECT_TRUE(form.Previewin1->isEnabled());
}

// Without stubs every command shows the box and leaves an existing output alone.
TEST_F(MainPackagesTest, WithoutStubsNothingIsTouched)
{
  TPackagesForm& form = Open();
  form.DocumentFileName = "/docs/garden.vmd";
  const Bytes previous = Str("made before");
  struct Case {
    const char* Name;
    std::function<void()> Run;
    std::string Stub;
    std::string Output;
  };
  // Stub is the file named by the last message. For the distribution that is the screensaver's
  // stub, although the package's own stub is missing too, because the package needs a finished
  // screensaver inside it.
  const std::vector<Case> cases = {
      {"screensaver", [&] { form.CreateBtnClick(); }, "Nimbrel.ovl", Path("out/a.scr")},
      {"greeting", [&] { form.CreateExe(); }, "Nimbrel.ovl", Path("out/a.exe")},
      {"free gift", [&] { form.CreateFreeGiftClick(); }, "Postling.ovl", Path("out/a.exe")},
      {"distribution", [&] { form.Createscreensaverdistributive1Click(); }, "Nimbrel.ovl",
       Path("out/a.exe")},
      {"list", [&] { form.Previewin1Click(); }, "Nimbrel.ovl", SaverList("garden.scr")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    form.Chosen = c.Output;
    // The screensaver list has its own folder, which need not exist yet when the old output is
    // placed there.
    QDir().mkpath(QFileInfo(QString::fromStdString(c.Output)).absolutePath());
    WriteFileBytes(c.Output, previous);
    // Prepared for a question about replacing the existing file. With Yes given, it is the missing
    // stub and not a refusal that keeps the old file.
    Boxes.Answers = {IDYES};
    c.Run();
    std::vector<std::string> texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    // A replace question may come before the error, so the last box is the one compared.
    EXPECT_EQ(texts.back(), NotFound(c.Stub));
    EXPECT_EQ(ReadFileBytes(c.Output), previous);
  }
  form.PreviewOutput(1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{NotFound("Nimbrel.ovl")});
  EXPECT_TRUE(TempFiles().size() <= 1u); // at most the empty preview file
}

TEST_F(MainPackagesTest, OutputCommandsBuildAndRememberTheirFiles)
{
  PlaceStubs();
  TPackagesForm& form = Open();
  form.DocumentFileName = "/docs/garden.vmd";
  // The two packing settings are set against each other, so the packed mark found in the gift
  // below must come from the gift's own setting.
  form.CreatePacking = 0;
  form.CreatePackedGift = 1;
  form.Scene->SaverIcon = TwoColourIcon(qRgba(255, 0, 0, 255), qRgba(0, 0, 0, 0));
  // The owner's name is stored in the settings, and its bytes are searched for in the finished
  // screensaver further down.
  Store("OwnerName", "Ada Owner");

  form.Chosen = Path("out/saver");
  form.CreateBtnClick();
  form.Chosen = Path("out/greeting");
  form.CreateExe();
  form.Chosen = Path("out/gift.exe");
  form.CreateFreeGiftClick();
  EXPECT_TRUE(Boxes.Shown.empty());
  ASSERT_EQ(form.Offered.size(), 3u);
  // With no earlier output, the start path is the command's folder plus the document's base name:
  // "/docs/garden.vmd" is offered as "garden.scr".
  EXPECT_EQ(form.Offered[0],
            (std::vector<std::string>{"Create Screen Saver", "Screen Saver (*.scr)",
                                      form.ScrSavDirectory + "garden.scr", ".scr"}));
  EXPECT_EQ(form.Offered[1], (std::vector<std::string>{"Create Greeting", "Application  (*.exe)",
                                                       form.ExeDirectory + "garden.exe", ".exe"}));
  // The gift shares the greeting's last path.
  EXPECT_EQ(form.Offered[2][2], Path("out/greeting.exe"));
  EXPECT_EQ(form.LastSaverFile, Path("out/saver.scr"));
  // The greeting wrote this field first and the gift replaced it, as both commands share it.
  EXPECT_EQ(form.LastGreetingFile, Path("out/gift.exe"));

  // A chosen name without extension got the command's.
  for (const std::string& file :
       {Path("out/saver.scr"), Path("out/greeting.exe"), Path("out/gift.exe")})
    EXPECT_TRUE(CheckFileChecksum(file, 0)) << file;
  const Bytes saver = ReadFileBytes(Path("out/saver.scr"));
  const Bytes owner = ValueBytes(u"Ada Owner");
  EXPECT_NE(std::search(saver.begin(), saver.end(), owner.begin(), owner.end()), saver.end());
  // The gift is the untouched gift stub, then its payload.
  const Bytes giftStub = ReadFileBytes(Program("Postling.ovl"));
  const Bytes gift = ReadFileBytes(Path("out/gift.exe"));
  EXPECT_TRUE(std::equal(giftStub.begin(), giftStub.end(), gift.begin()));
  // The word 12 bytes before the end gives the offset where the payload begins, which equals the
  // stub's size. The next check uses that offset to read the payload's first byte.
  EXPECT_EQ(Word(gift, gift.size() - 12), giftStub.size());
  EXPECT_EQ(gift[giftStub.size()], 1); // packed scene stream

  // A second run starts where the last file went.
  form.CreateBtnClick();
  EXPECT_EQ(form.Offered.back()[2], Path("out/saver.scr"));
  // Cancelling changes nothing.
  form.Chosen.clear();
  form.CreateExe();
  EXPECT_EQ(form.LastGreetingFile, Path("out/gift.exe"));
}

// The distribution package carries a whole screensaver file, and its temporary copy is gone.
TEST_F(MainPackagesTest, DistributionPackageHoldsACompleteScreensaver)
{
  PlaceStubs();
  TPackagesForm& form = Open();
  form.CompressDistrib = 1;
  form.Chosen = Path("out/setup.exe");
  form.Createscreensaverdistributive1Click();
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(form.LastDistributionFile, Path("out/setup.exe"));
  // The screensaver is first built as a temporary file and then packed, so an empty folder shows
  // that the copy was removed.
  EXPECT_TRUE(TempFiles().empty());

  const Bytes package = ReadFileBytes(Path("out/setup.exe"));
  ASSERT_TRUE(CheckFileChecksum(Path("out/setup.exe"), 0));
  const std::size_t p = Word(package, package.size() - 12);
  EXPECT_EQ(p, ReadFileBytes(Program("Parcelo.ovl")).size());
  // The packed blocks of the payload, unpacked.
  ASSERT_EQ(package[p], 1);
  // After the mark at p comes the number of blocks at p + 1, and the blocks start at p + 13. Each
  // block is a 4-byte length followed by that many packed bytes. With p = 1000 the first length is
  // at 1013 and its data at 1017; a length of 50 puts the next block at 1067.
  const uint32_t blocks = Word(package, p + 1);
  std::size_t at = p + 13;
  Bytes saver;
  Bytes buffer(PackedBufferSize);
  for (uint32_t i = 0; i < blocks; ++i) {
    const uint32_t length = Word(package, at);
    at += 4;
    // Starts at zero for each block, so a block of length 0 adds nothing instead of repeating what
    // the buffer still holds.
    int32_t n = 0;
    if (length > 0)
      LzhUnpackMemory(package.data() + at, buffer.data(), static_cast<int32_t>(length), n,
                      PackedBufferSize);
    saver.insert(saver.end(), buffer.begin(), buffer.begin() + n);
    at += length;
  }
  // The walk must stop exactly where the last 12 bytes begin. A wrong length or leftover payload
  // would move this position.
  EXPECT_EQ(at, package.size() - 12);
  const Bytes saverStub = ReadFileBytes(Program("Nimbrel.ovl"));
  // Stops the test before the subtraction below could wrap around on a short result, and shows
  // that there is content beyond the stub and the closing 12 bytes.
  ASSERT_GT(saver.size(), saverStub.size() + 12);
  EXPECT_EQ(Word(saver, saver.size() - 12), saverStub.size());
  // The unpacked screensaver exists only in memory, so its checksum is verified through a stream.
  TMemoryStream saverFile(saver);
  EXPECT_TRUE(CheckStreamChecksum(saverFile, "saver", 0));

  // The screensaver cannot be built: no package, no second message, no temporary file.
  QFile::remove(QString::fromStdString(Program("Nimbrel.ovl")));
  form.Chosen = Path("out/setup2.exe");
  form.Createscreensaverdistributive1Click();
  // One message in all: the failed screensaver is reported, and the package command adds none of
  // its own.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{NotFound("Nimbrel.ovl")});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out/setup2.exe"))));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MainPackagesTest, PreviewsStartTheBuiltFile)
{
  PlaceStubs();
  TPackagesForm& form = Open();
  struct Case {
    int Kind;
    std::string Started; // the stub's kind and the switches
  };
  std::string previous;
  // A leftover that kinds 1 to 3 must leave alone and kind 4 must remove, as the last check in the
  // loop requires.
  WriteFileBytes(TempFolder::Path() + "/tmp.ovl", Str("left by a dialogs preview"));
  for (const Case& c :
       {Case{1, "saver|SP"}, Case{2, "saver|"}, Case{3, "gift|"}, Case{4, "saver|PR"}}) {
    SCOPED_TRACE(c.Kind);
    form.PreviewOutput(c.Kind);
    EXPECT_TRUE(Boxes.Shown.empty());
    ASSERT_FALSE(form.PreviewFile.empty());
    // Every preview gets a new file name, and the file of the preview before it is deleted. The
    // first round has no earlier file to look for.
    EXPECT_NE(form.PreviewFile, previous);
    if (!previous.empty()) {
      EXPECT_FALSE(QFile::exists(QString::fromStdString(previous)));
    }
    const std::string started = WaitForStart();
    // Finds the second bar. In "saver|/t/p|SP" the part before the first bar and the part from the
    // second make "saver|SP", and the text between them is the path that was run.
    const auto bar = started.find('|', started.find('|') + 1);
    // The "<not started>" answer holds no bar, so a preview that did not start ends the test here
    // with that text.
    ASSERT_NE(bar, std::string::npos) << started;
    EXPECT_EQ(started.substr(0, started.find('|')) + started.substr(bar), c.Started);
    EXPECT_EQ(started.substr(started.find('|') + 1, bar - started.find('|') - 1), form.PreviewFile);
    EXPECT_EQ(QFile::exists(QString::fromStdString(TempFolder::Path() + "/tmp.ovl")), c.Kind < 4);
    previous = form.PreviewFile;
  }
}

TEST_F(MainPackagesTest, PutItToTheListAsksBeforeReplacing)
{
  PlaceStubs();
  TPackagesForm& form = Open();
  form.DocumentFileName = "noname.vmd"; // never saved
  // Nothing is in the list yet, so this first run must write the file without a question.
  form.Previewin1Click();
  EXPECT_TRUE(Boxes.Shown.empty());
  const std::string target = SaverList("noname.scr");
  ASSERT_TRUE(CheckFileChecksum(target, 0));

  // Recognisable bytes replace the built file, so the checks can tell an untouched target from a
  // rewritten one.
  WriteFileBytes(target, Str("another screensaver"));
  Boxes.Answers = {IDNO};
  form.Previewin1Click();
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Buttons(), unsigned(MB_YESNO));
  EXPECT_EQ(ReadFileBytes(target), Str("another screensaver"));
  Boxes.Answers = {IDYES};
  form.Previewin1Click();
  EXPECT_TRUE(CheckFileChecksum(target, 0));
}

// The output dialog is a save dialog with the command's title and filter, started at the file;
// it gives the file that will be written.
TEST_F(MainPackagesTest, OutputDialogOffersTheStartFile)
{
  TPackagesForm& form = Open();
  vmtest::OnNextModal<QFileDialog>([this](QFileDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Create Screen Saver");
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    // The pattern appears twice because the command's filter text already contains it and the
    // dialog adds the pattern again behind the description.
    EXPECT_EQ(d.nameFilters().front().toStdString(), "Screen Saver (*.scr) (*.scr)");
    EXPECT_EQ(d.directory().absolutePath().toStdString(), Path("out"));
    vmtest::AcceptFile(d, QString::fromStdString(Path("out/chosen")));
  });
  // The qualified call skips the override in TPackagesForm, so the real dialog opens. The name
  // "chosen" comes back with the command's extension.
  EXPECT_EQ(form.TMainForm::ChooseOutputFile("Create Screen Saver", "Screen Saver (*.scr)",
                                             Path("out/start.scr"), ".scr"),
            Path("out/chosen.scr"));
}

// Typing a bare name in an output dialog: the overwrite question is about the file with the
// command's extension, which a No leaves as it was and a Yes replaces.
TEST_F(MainPackagesTest, OutputDialogAsksAboutTheFileWithTheCommandsExtension)
{
  PlaceStubs();
  TPackagesForm& form = Open();
  form.RealDialog = true;
  // Makes the dialog start in the out folder, which is where the bare name "x" then lands.
  form.LastSaverFile = Path("out/start.scr");
  const std::string taken = Path("out/x.scr");
  WriteFileBytes(taken, Str("an older screensaver"));
  // No comes first, because it needs the older file still in place; Yes then replaces that same
  // file.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    QString asked;
    vmtest::OnNextModal<QFileDialog>([&](QFileDialog& d) {
      asked = vmtest::EnterNameAndAnswer(d, QStringLiteral("x"), answer);
      // The dialog stays open after a No, and CreateBtnClick could not return until it is closed.
      if (d.isVisible())
        d.reject();
    });
    form.CreateBtnClick();
    EXPECT_EQ(asked.toStdString(),
              std::string("x.scr already exists.\nDo you want to replace it?"));
    if (answer == QMessageBox::No) {
      EXPECT_EQ(ReadFileBytes(taken), Str("an older screensaver"));
    }
  }
  // The older text carried no checksum, so this passes once the screensaver has been written over
  // it.
  EXPECT_TRUE(CheckFileChecksum(taken, 0));
  EXPECT_EQ(form.LastSaverFile, taken);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out/x"))));
  EXPECT_TRUE(Boxes.Shown.empty());
}

// The properties command edits the document's scene through the window's undo journal.
TEST_F(MainPackagesTest, PackagesPropertiesEditTheScene)
{
  TPackagesForm& form = Open();
  // Clears the flag so that the later check of Modified can only be met by the edit.
  form.SetModified(false);
  // The trigger below blocks while the dialog is open, so the timer is set beforehand and fires
  // inside the dialog's event loop. If another window is active then, nothing is typed or clicked.
  QTimer::singleShot(0, [] {
    if (auto* dlg = dynamic_cast<TPropertiesSSFrm*>(QApplication::activeModalWidget())) {
      dlg->CompanyName_Edit->setText(QStringLiteral("Orvane"));
      QTest::mouseClick(dlg->Ok_Btn, Qt::LeftButton);
    }
  });
  form.CustomizePropertieswindow1->trigger();
  EXPECT_EQ(form.Scene->CompanyName, "Orvane");
  EXPECT_TRUE(form.Modified);
  EXPECT_TRUE(form.Undo1->text().contains(QStringLiteral("Packages Properties")));
  form.UndoButtonClick();
  // Two blanks are the value the scene held before the edit, so undo restores them and does not
  // leave an empty string.
  EXPECT_EQ(form.Scene->CompanyName, "  ");
}

} // namespace
} // namespace vm
