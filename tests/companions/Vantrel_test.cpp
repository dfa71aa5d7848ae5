/*
 * Tests the removal of an installed package, driven by the record its installer left in the
 * registry. The fixture gives its tests a private registry, XDG folders and a file tree, and
 * WriteRecord adds a record along with neighbouring keys that have to survive. Removal is run as a
 * function with a recording view, through VantrelMain with answered message boxes, and as the
 * built program in its own process. The tests then compare files, keys, progress and messages. A
 * completed removal deletes the record too, so another one needs WriteRecord again.
 */
#include "TestSupport.h"
#include "companions/vantrel/StartupEntries.h"
#include "companions/vantrel/Uninstaller.h"
#include "companions/vantrel/Vantrel.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/widgets/CompanionWindow.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string Key = "SOFTWARE\\Orvane Apps\\Kite";
const std::string Uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

void Touch(const std::string& path, const std::string& text = "x")
{
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// Looks at the entry itself without following a link, so a link whose target is gone still exists.
// An error other than not found also counts as existing.
bool Exists(const std::string& path)
{
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

bool KeyExists(vm::THive hive, const std::string& key)
{
  vm::TRegistry reg(hive);
  return reg.KeyExists(key);
}

class RecordingView : public vm::IUninstallView {
public:
  void ShowRemovedFile(const std::string& path) override { Files.push_back(path); }
  void SetProgress(int percent) override { Bar.push_back(percent); }
  std::vector<std::string> Files;
  std::vector<int> Bar;
};

// A temporary home: its own registry folder, autostart folder and file tree.
class Uninstaller : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.path().toStdString();
    vm::SetRegistryFolder(Root + "/registry");
    // The old value is copied into a string before setenv can replace the storage getenv points
    // to. A variable that was not set is kept, and later put back, as empty text, which XDG treats
    // like an unset one.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      OldEnv[name] = old ? old : "";
    }
    setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    Autostart = Root + "/config/autostart";
    fs::create_directories(Autostart);
    Desktop = Root + "/desktop";
    // user-dirs.dirs is where XDG records the place of the desktop folder, so Desktop counts as
    // the user's desktop in the shortcut cases.
    Touch(Root + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + Desktop + "\"\n");
    fs::create_directories(Desktop);
    Applications = Root + "/data/applications";
    App = Root + "/app";
    Menu = Applications + "/Kite";
    fs::create_directories(Menu);
    vm::SetMessageBoxHandler(&Boxes);
  }
  void TearDown() override
  {
    vm::SetMessageBoxHandler(nullptr);
    vm::SetRegistryFolder("");
    for (const auto& [name, value] : OldEnv)
      setenv(name.c_str(), value.c_str(), 1);
  }

  // Writes the install record (all values as text, as the installer stores them), a sibling
  // subkey, an unrelated key and the uninstall entry with a neighbour.
  void WriteRecord(const std::map<std::string, std::string>& values)
  {
    vm::TRegistry reg(vm::THive::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(Key + "\\install", true));
    for (const auto& [name, value] : values)
      reg.WriteString(name, value);
    // The leading backslash starts the path at the root of the hive although a key is already
    // open. Options\Deep gives the package's key a second branch, so its removal has to take
    // nested subkeys along.
    ASSERT_TRUE(reg.OpenKey("\\" + Key + "\\Options\\Deep", true));
    reg.WriteInteger("Speed", 3);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Orvane Apps\\Other", true));
    vm::TRegistry machine(vm::THive::LocalMachine);
    ASSERT_TRUE(machine.OpenKey(Uninstall + "Kite", true));
    machine.WriteString("UninstallString", "vantrel " + Key);
    ASSERT_TRUE(machine.OpenKey("\\" + Uninstall + "Neighbour", true));
  }

  // Looks both ways: the package's key and its uninstall entry must be gone, while the sibling key
  // and the neighbouring entry from WriteRecord must still be there.
  void ExpectKeysGone()
  {
    EXPECT_FALSE(KeyExists(vm::THive::CurrentUser, Key));
    EXPECT_TRUE(KeyExists(vm::THive::CurrentUser, "SOFTWARE\\Orvane Apps\\Other"));
    EXPECT_FALSE(KeyExists(vm::THive::LocalMachine, Uninstall + "Kite"));
    EXPECT_TRUE(KeyExists(vm::THive::LocalMachine, Uninstall + "Neighbour"));
  }

  QTemporaryDir Dir;
  std::string Root, Autostart, App, Menu, Desktop, Applications;
  std::map<std::string, std::string> OldEnv;
  vm::TRecordingMessageBox Boxes;
};

// Exec values are unescaped twice, first as desktop entry text and then as a quoted argument. In
// the third case the file holds two backslashes and a quote; the first pass leaves one backslash
// and the quote, the second just the quote. The first pass also turns \s into a blank, which ends
// the unquoted program name. An Exec line in another group, a translated Exec[de] and a quote that
// is not closed give an empty program.
TEST(StartupEntries, ExecLineGivesTheProgram)
{
  struct Case {
    const char* Contents;
    const char* Program;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/opt/kite/kite --hidden\n", "/opt/kite/kite"},
      {"[Desktop Entry]\nExec = \"/opt/my kite/kite\" %u\n", "/opt/my kite/kite"},
      {"[Desktop Entry]\nExec=\"/opt/a\\\\\"b/kite\"\n", "/opt/a\"b/kite"},
      {"[Desktop Entry]\nExec=/opt/my\\skite\n", "/opt/my"}, // \s is a blank: it separates
      {"[Desktop Action x]\nExec=/bin/other\n[Desktop Entry]\nExec[de]=/bin/de\n", ""},
      {"[Desktop Entry]\nExec=\"/opt/unterminated\n", ""},
      {"# only a comment\n", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vm::DesktopEntryProgram(c.Contents), c.Program) << c.Contents;
}

TEST_F(Uninstaller, RemovesWhatTheRecordNamesAndNothingElse)
{
  for (int i = 0; i < 3; ++i)
    Touch(App + "/prog" + std::to_string(i));
  Touch(App + "/notes.txt"); // not in the record
  Touch(Applications + "/kite0.desktop");
  // Startup entries: one starts prog1 through a different spelling of its path, one starts
  // another program, one points nowhere, one is not an entry at all.
  Touch(Autostart + "/kite.desktop", "[Desktop Entry]\nExec=" + Root + "/app/../app/prog1 -q\n");
  Touch(Autostart + "/other.desktop", "[Desktop Entry]\nExec=/bin/true\n");
  Touch(Autostart + "/broken.desktop", "[Desktop Entry]\nExec=" + Root + "/gone\n");
  Touch(Autostart + "/prog1", "not an entry");
  // Shortcut1 is missing and Shortcut2 is empty; neither may stop the removal or turn up in Left.
  // NumbOfProg is left out here because it is written as an integer below.
  WriteRecord({{"Name", "Kite"},
               {"Location", App},
               {"Prog0", App + "/prog0"},
               {"Prog1", App + "/prog1"},
               {"Prog2", App + "/prog2"},
               {"Shortcut0", Applications + "/kite0.desktop"},
               {"Shortcut2", ""},
               {"MenuFolder", Menu}});
  {
    vm::TRegistry reg(vm::THive::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(Key + "\\install", false));
    reg.WriteInteger("NumbOfProg", 3); // a count stored as an integer counts as well
  }

  RecordingView view;
  const auto result = vm::RemoveInstalledPackage(Key, "Kite", view);
  EXPECT_EQ(result.Location, App);
  EXPECT_TRUE(result.Left.empty());

  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Exists(App + "/prog" + std::to_string(i))) << i;
  EXPECT_TRUE(Exists(App + "/notes.txt"));
  EXPECT_TRUE(Exists(App));
  EXPECT_FALSE(Exists(Applications + "/kite0.desktop"));
  EXPECT_FALSE(Exists(Autostart + "/kite.desktop"));
  EXPECT_TRUE(Exists(Autostart + "/other.desktop"));
  EXPECT_TRUE(Exists(Autostart + "/broken.desktop"));
  EXPECT_TRUE(Exists(Autostart + "/prog1"));
  EXPECT_FALSE(Exists(Menu));
  EXPECT_TRUE(Exists(Applications));
  ExpectKeysGone();
  EXPECT_EQ(view.Files, (std::vector<std::string>{App + "/prog0", App + "/prog1", App + "/prog2"}));
  // The expected values fit i * 100 / (N - 1) for file i counted from 0, so three files give 0, 50
  // and 100, and two give 0 and 100. For a single file the divisor would be zero, and the next
  // test expects no report then.
  EXPECT_EQ(view.Bar, (std::vector<int>{0, 50, 100}));
  EXPECT_TRUE(Boxes.Shown.empty());
}

// Counts outside 1..999 (or no location) skip the files; everything after them still happens.
TEST_F(Uninstaller, FileCountAndLocationDecideWhetherFilesGo)
{
  struct Case {
    std::string Location;
    std::string Count;
    bool FilesGo;
    std::vector<int> Bar;
  } cases[] = {
      {App, "0", false, {}},      {App, "1000", false, {}},
      {App, "-1", false, {}},     {App, "two", false, {}},
      {"", "1", false, {}},       {App, "1", true, {}}, // one file: the bar is not moved
      {App, "2", true, {0, 100}},
  };
  for (const auto& c : cases) {
    // Removal deletes the record and the menu folder, and in two of the cases the files as well,
    // so each pass sets everything up again.
    Touch(App + "/prog0");
    Touch(App + "/prog1");
    fs::create_directories(Menu);
    WriteRecord({{"Name", "Kite"},
                 {"Location", c.Location},
                 {"NumbOfProg", c.Count},
                 {"Prog0", App + "/prog0"},
                 {"Prog1", App + "/prog1"},
                 {"MenuFolder", Menu}});
    RecordingView view;
    EXPECT_EQ(vm::RemoveInstalledPackage(Key, "Kite", view).Location, c.Location);
    EXPECT_EQ(Exists(App + "/prog0"), !c.FilesGo) << c.Count;
    EXPECT_EQ(view.Bar, c.Bar) << c.Count;
    EXPECT_FALSE(Exists(Menu)) << c.Count;
    ExpectKeysGone();
  }
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(Uninstaller, MenuFolderThatCannotGoIsReportedAndRemovalGoesOn)
{
  Touch(Menu + "/Kite.desktop"); // not empty: stays
  struct Case {
    std::string Folder;
  } cases[] = {{Menu}, {""}};
  // The folder that holds a file must be left as it is, not emptied. An empty folder name is
  // reported in the same way, with two blanks where the name would stand. The count of 0 leaves
  // out the file steps, and the keys must go in spite of the error.
  for (const auto& c : cases) {
    WriteRecord(
        {{"Name", "Kite"}, {"Location", App}, {"NumbOfProg", "0"}, {"MenuFolder", c.Folder}});
    Boxes.Shown.clear();
    RecordingView view;
    vm::RemoveInstalledPackage(Key, "Kite", view);
    ASSERT_EQ(Boxes.Shown.size(), 1u) << c.Folder;
    EXPECT_EQ(Boxes.Shown[0].Text, "Cannot delete folder " + c.Folder + " at Start menu.");
    EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
    EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned(vm::MB_ICONSTOP));
    ExpectKeysGone();
  }
  EXPECT_TRUE(Exists(Menu + "/Kite.desktop"));
}

// The record is outside input: what it names goes only where it belongs to the package, and
// the rest is listed in the final message.
TEST_F(Uninstaller, OnlyThePackagesOwnPlacesAreTouched)
{
  const std::string outside = Root + "/outside";
  fs::create_directories(App);
  // The outside folder does not exist yet, so both links dangle at first. In the table,
  // outside/absolute has to come before linked/through, because its Touch creates the folder that
  // the link needs.
  fs::create_directory_symlink(outside, App + "/linked"); // a folder link out of Location
  fs::create_symlink(outside + "/target", App + "/link"); // a file link out of Location
  fs::create_directories(Applications + "/Other");
  // What counts is where a path leads, not how it begins: App/../outside/dotdot starts with the
  // Location but leaves it. app/relative would lead into App from the current folder and is
  // refused all the same. Shortcuts go from the desktop and the applications folder, but kite.txt
  // stays because it does not end in .desktop.
  struct Case {
    std::string Path;
    bool Shortcut;
    bool Goes;
  } cases[] = {
      {App + "/inside", false, true},
      {App + "/link", false, true}, // the link goes, its target stays
      {outside + "/absolute", false, false},
      {App + "/../outside/dotdot", false, false},
      {App + "/linked/through", false, false},
      {"app/relative", false, false},
      {outside + "/abs.desktop", true, false},
      {App + "/in.desktop", true, true},
      {Desktop + "/kite.desktop", true, true},
      {Desktop + "/kite.txt", true, false},
      {Applications + "/Other/kite.desktop", true, true},
      {Desktop + "/../outside/up.desktop", true, false},
  };
  std::vector<std::string> files;
  // Joined to the uninstall path, the name with its trailing backslash would lead to the key of
  // Neighbour, which is another package's entry.
  std::map<std::string, std::string> record = {
      {"Name", "Neighbour\\"}, {"Location", App}, {"MenuFolder", outside + "/menu"}};
  int progs = 0;
  for (const auto& c : cases) {
    // Every case path is created below the test folder (relative ones below it too).
    const std::string real = c.Path[0] == '/' ? c.Path : Root + "/" + c.Path;
    // Touch would write through the link and create its target, so the link is left as it is and
    // the target is made on its own below.
    if (c.Path != App + "/link")
      Touch(real);
    const std::string index = std::to_string(progs++);
    // A shortcut case still needs a program at its index. That program file is not created, and a
    // program that is already missing is not expected in Left.
    record["Prog" + index] = c.Shortcut ? App + "/prog" + index : c.Path;
    if (c.Shortcut)
      record["Shortcut" + index] = c.Path;
  }
  Touch(outside + "/target");
  fs::create_directories(outside + "/menu");
  record["NumbOfProg"] = std::to_string(progs);
  WriteRecord(record);
  const fs::path oldCurrent = fs::current_path();
  // The current folder belongs to the whole process, so it is put back right after the call,
  // before the expectations.
  fs::current_path(Root); // a relative path would be taken against this
  RecordingView view;
  const auto result = vm::RemoveInstalledPackage(Key, "Neighbour\\", view);
  fs::current_path(oldCurrent);
  std::vector<std::string> left;
  for (const auto& c : cases) {
    const std::string real = c.Path[0] == '/' ? c.Path : Root + "/" + c.Path;
    EXPECT_EQ(Exists(real), !c.Goes) << c.Path;
    if (!c.Goes)
      left.push_back(c.Path);
  }
  EXPECT_TRUE(Exists(outside + "/target"));
  EXPECT_TRUE(Exists(outside + "/menu"));
  left.push_back(outside + "/menu");
  // Left gives the paths as the record spells them, in the order of their index, with the menu
  // folder last.
  EXPECT_EQ(result.Left, left);
  EXPECT_TRUE(Boxes.Shown.empty());
  // The uninstall entry of a name with a separator is not followed.
  EXPECT_TRUE(KeyExists(vm::THive::LocalMachine, Uninstall + "Neighbour"));
  EXPECT_TRUE(KeyExists(vm::THive::LocalMachine, Uninstall + "Kite"));

  const std::string report = vm::RemovalReport(result);
  // A backward search from position 0 can match only there, so the result 0 means that the report
  // begins with this text.
  EXPECT_EQ(report.rfind("Uninstall successfully completed.\rSome components must be erased "
                         "manually from directory:\r" +
                             App + "\r\rLeft in place",
                         0),
            0u);
  EXPECT_NE(report.find("\r" + outside + "/menu"), std::string::npos);
}

// The arguments are joined with a blank, because a key name that contains one arrives in pieces:
// "SOFTWARE\Orvane" and "Apps\Kite" become "SOFTWARE\Orvane Apps\Kite". That key opens and then
// fails for want of a Name. A lone backslash gets "\install" appended, which explains the two
// backslashes in its message.
TEST_F(Uninstaller, StartUpMessages)
{
  WriteRecord({{"Location", App}, {"MenuFolder", Menu}}); // no Name yet
  struct Case {
    std::vector<std::string> Args;
    std::string Text;
  } cases[] = {
      {{},
       "To remove program:\r1. Click the Start button\r2. Click Settings\r3. Click Control "
       "Panel\r4. Double-click Add/Remove Programs\r5. Select the program and click the "
       "Add/Remove... button\r6. Click the Yes button to confirm deletion"},
      {{"SOFTWARE\\Missing"}, "Can not open the registry key:\rSOFTWARE\\Missing\\install"},
      {{"\\"}, "Can not open the registry key:\r\\\\install"},
      {{"SOFTWARE\\Orvane", "Apps\\Kite"}, "Can not read installation data from the registry."},
  };
  for (const auto& c : cases) {
    Boxes.Shown.clear();
    EXPECT_EQ(vm::VantrelMain(c.Args), 0);
    ASSERT_EQ(Boxes.Shown.size(), 1u) << c.Text;
    EXPECT_EQ(Boxes.Shown[0].Text, c.Text);
    EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
    EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned(vm::MB_ICONSTOP));
  }
  // None of these failed starts may remove the record.
  EXPECT_TRUE(KeyExists(vm::THive::CurrentUser, Key + "\\install"));
}

TEST_F(Uninstaller, ConfirmedRunShowsTheWindowAndReports)
{
  Touch(App + "/prog0");
  WriteRecord({{"Name", "Kite"},
               {"Location", App},
               {"NumbOfProg", "1"},
               {"Prog0", App + "/prog0"},
               {"MenuFolder", Menu}});

  // No: nothing is touched.
  Boxes.Answers = {vm::IDNO};
  vm::VantrelMain({"SOFTWARE\\Orvane", "Apps\\Kite"});
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "Do you really want to completely remove Kite and all of its "
                                 "components?");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Uninstall Kite");
  EXPECT_EQ(Boxes.Shown[0].Flags,
            unsigned(vm::MB_YESNO | vm::MB_ICONINFORMATION | vm::MB_DEFBUTTON2));
  EXPECT_TRUE(Exists(App + "/prog0"));
  EXPECT_TRUE(KeyExists(vm::THive::CurrentUser, Key + "\\install"));

  // Yes: the final report comes while the progress window shows the last file.
  Boxes.Shown.clear();
  Boxes.Answers = {vm::IDYES};
  std::string shownFile;
  QString title;
  // The question comes through this callback as well, so the caption picks out the final report.
  // If no visible window is found, title and shownFile stay empty and the comparisons after the
  // run fail.
  Boxes.OnShow = [&](const vm::TMessageBoxRequest& r) {
    if (r.Caption != "Success")
      return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* win = dynamic_cast<vm::TCompanionWindow*>(w); win && win->isVisible()) {
        title = win->windowTitle();
        shownFile = win->LineText(7);
        EXPECT_EQ(win->size(), QSize(448, 270));
      }
  };
  vm::VantrelMain({"SOFTWARE\\Orvane", "Apps\\Kite"});
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  EXPECT_EQ(Boxes.Shown[1].Text, "Uninstall successfully completed.\rSome components must be "
                                 "erased manually from directory:\r" +
                                     App);
  EXPECT_EQ(Boxes.Shown[1].Flags, unsigned(vm::MB_OK | vm::MB_ICONINFORMATION));
  EXPECT_EQ(title, "Uninstall Kite");
  EXPECT_EQ(shownFile, App + "/prog0");
  EXPECT_FALSE(Exists(App + "/prog0"));
  ExpectKeysGone();
}

// The real program, with its message boxes answered through the test hook.
TEST_F(Uninstaller, ProgramRemovesThePackage)
{
  Touch(App + "/prog0");
  WriteRecord({{"Name", "Kite"},
               {"Location", App},
               {"NumbOfProg", "1"},
               {"Prog0", App + "/prog0"},
               {"MenuFolder", Menu}});
  const std::string log = Root + "/boxes.log";
  // A failed ASSERT in here leaves only the lambda, not the test; the log comparisons after each
  // call still run.
  auto run = [&](const char* answers) {
    QProcess p;
    // XDG_DATA_HOME is not set again below: SetUp changed it in this process, and the copied
    // environment hands it on.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VISTAMOR_REGISTRY_DIR", QString::fromStdString(Root + "/registry"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(Root + "/config"));
    env.insert("VISTAMOR_MESSAGEBOX_LOG", QString::fromStdString(log));
    env.insert("VISTAMOR_MESSAGEBOX_ANSWERS", answers);
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(vmtest::TestProgramPath("vantrel")),
            {"SOFTWARE\\Orvane", "Apps\\Kite"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  };
  const std::string ask =
      "Uninstall Kite\t" +
      std::to_string(vm::MB_YESNO | vm::MB_ICONINFORMATION | vm::MB_DEFBUTTON2) +
      "\tDo you really want to completely remove Kite and all of its components?\n";

  auto logText = [&] {
    const auto bytes = vmtest::ReadFileBytes(log);
    return std::string(bytes.begin(), bytes.end());
  };
  run(""); // unanswered: the default button, No
  EXPECT_EQ(logText(), ask);
  EXPECT_TRUE(Exists(App + "/prog0"));

  // The second comparison expects the boxes of the second run alone, so the first log is removed.
  fs::remove(log);
  // 6 is the value of IDYES. The 64 in the expected log is MB_OK with MB_ICONINFORMATION, the
  // flags that the test before this one checks by name.
  run("6");
  EXPECT_EQ(logText(),
            ask +
                "Success\t64\tUninstall successfully completed.\\rSome components must be "
                "erased manually from directory:\\r" +
                App + "\n");
  EXPECT_FALSE(Exists(App + "/prog0"));
  EXPECT_FALSE(Exists(Menu));
  ExpectKeysGone();
}

} // namespace
