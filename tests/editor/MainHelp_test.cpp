/*
 * Checks the Help and Tools menus of the main window: their texts and shortcuts, the help topics,
 * the documents and home page, the update checker, the outside tools and the About box.
 * MainHelpTest replaces the form's program launcher and the global topic opener with recorders, so
 * a test triggers a menu action and compares what was recorded. Tests of the real launcher make a
 * second form of their own, and the test of the built help pages removes the topic recorder. The
 * last test takes the sprite editor's fixture to follow a help button in one of its dialogs.
 */
#include "editor/MainForm.h"

#include "TestSupport.h"
#include "controls/BlackBitButton.h"
#include "controls/Movie.h"
#include "controls/MsgDialog.h"
#include "controls/URL.h"
#include "dialogs/EffectsForm.h"
#include "dialogs/Modal_support.h"
#include "editor/AboutBox.h"
#include "editor/SoundFrm.h"
#include "editor/sprite/Frames_support.h"
#include "engine/SceneFixtures_support.h"
#include "platform/Help.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vm {
namespace {

using vmtest::OnNextModal;
using vmtest::Solid;

// The topics the builder opens; each has its page in the help folder the build makes.
const char* const HelpTopics[] = {"Main_index",
                                  "ScreensaverCreationSteps",
                                  "CreateAnimatedGIF",
                                  "FAQs",
                                  "SetParameters",
                                  "Addvoice",
                                  "background",
                                  "HelpID_5",
                                  "CreateSprite",
                                  "Maketext",
                                  "Rotating",
                                  "ConvertToPaletted",
                                  "AddingTransitionEffects",
                                  "Exporttheanimation",
                                  "OptimizingGIFfile",
                                  "JPEGCompression",
                                  "CustomizingPackage",
                                  "CustomizeSettingsBox",
                                  "CustomizeAboutBox",
                                  "Make3Dtext",
                                  "CreateScreenSaver"};

// The form is made in SetUp but not shown, so tests that depend on Show call it themselves.
class MainHelpTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    Form = std::make_unique<TTestMainForm>();
    // LaunchError is read at the moment of each start, so a test can change it between two starts.
    // An empty text means that the program started; anything else is the failure to report.
    Form->ProgramLauncher = [this](const std::string& program) {
      // What the registry held when the program was started.
      Started.push_back({program, Stored("LastTest"), Stored("CurrentVersion")});
      return LaunchError;
    };
    Help::SetTopicOpener([this](const std::string& topic) {
      Topics.push_back(topic);
      return true;
    });
  }
  void TearDown() override
  {
    // The opener is global and captures this fixture, so it has to go before the fixture does.
    Help::SetTopicOpener({});
    Form.reset();
    MainFormTest::TearDown();
  }
  // Separators come back as "-", so comparing the list checks the grouping of the commands along
  // with their order.
  std::vector<std::string> MenuTexts(QMenu* menu) const
  {
    std::vector<std::string> texts;
    for (QAction* a : menu->actions())
      texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return texts;
  }

  // The settings are copied at the moment of the start. Reading them after the action could not
  // tell whether they were written before or after the program was launched.
  struct TStart {
    std::string Program, LastTest, CurrentVersion;
  };
  std::unique_ptr<TTestMainForm> Form;
  std::vector<TStart> Started;
  std::string LaunchError;
  std::vector<std::string> Topics;
};

TEST_F(MainHelpTest, MenusHoldTheCommandsInOrder)
{
  EXPECT_EQ(
      MenuTexts(Form->HelpMenu),
      (std::vector<std::string>{"New from &Wizard...", "-", "&Contents", "Create &Screen Saver",
                                "Create &GIF banner", "&Frequently Asked Questions", "-",
                                "\"&Read Me\" File", "&License Agreement", "&Orvane Home Page", "-",
                                "Check for &Upgrade", "-", "&About..."}));
  EXPECT_EQ(Form->Contents1->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(Form->Checknewversion1->isCheckable());
  const auto tools = MenuTexts(Form->ToolsMenu);
  // A missing text gives the size of the list. Each of the three comparisons is strict and the
  // last is against that size, so together they also prove that all three commands are present.
  const auto at = [&](const std::string& text) {
    return std::find(tools.begin(), tools.end(), text) - tools.begin();
  };
  EXPECT_LT(at("Recording a Sound..."), at("Create a picture..."));
  EXPECT_LT(at("Create a picture..."), at("&Options..."));
  EXPECT_LT(at("&Options..."), static_cast<std::ptrdiff_t>(tools.size()));
  EXPECT_EQ(Form->Options1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
}

// The timer's handler is called directly, so nothing has to be waited for. It switches its timer
// off in both cases and starts the checker only in the second.
TEST_F(MainHelpTest, UpdateCheckerStartsFromTheTimerOnlyWhenChecksAreOn)
{
  Form->CheckNewVersion = 0;
  Form->TimerRunCheckUpdate.SetEnabled(true);
  Form->TimerRunCheckUpdateTimer();
  EXPECT_FALSE(Form->TimerRunCheckUpdate.Enabled());
  EXPECT_TRUE(Started.empty());

  Form->CheckNewVersion = 1;
  Form->TimerRunCheckUpdate.SetEnabled(true);
  Form->TimerRunCheckUpdateTimer();
  EXPECT_FALSE(Form->TimerRunCheckUpdate.Enabled());
  ASSERT_EQ(Started.size(), 1u);
  // The checker is looked for in the program folder and started by its full path.
  EXPECT_EQ(Started[0].Program, Path("program") + "/Lattern.ovl");
  EXPECT_EQ(Form->CheckNewVersion, 1);
  // The timer's start asks for nothing special.
  EXPECT_EQ(Started[0].CurrentVersion, "<absent>");

  // A start that fails switches the checks off, silently.
  LaunchError = "File was not found.";
  // The field was set directly above, which need not touch the menu, so the check mark is set by
  // hand to make its removal visible.
  Form->Checknewversion1->setChecked(true);
  Form->TimerRunCheckUpdateTimer();
  EXPECT_EQ(Form->CheckNewVersion, 0);
  EXPECT_FALSE(Form->Checknewversion1->isChecked());
  EXPECT_TRUE(Boxes.Shown.empty());
  // The switch-off also reaches the settings that the form would save.
  EXPECT_EQ(Form->CurrentSettings().CheckNewVersion, false);
}

// Choosing the item toggles its check mark, and only the change to checked starts the checker. The
// request is seen in the recorded start, which shows that it was stored before the launch.
TEST_F(MainHelpTest, ManualCheckWritesTheRequestBeforeStartingAndReportsAFailure)
{
  Show(*Form);
  // Field and check mark are brought to the same state, so that the next trigger switches the
  // checks on.
  Form->CheckNewVersion = 0;
  Form->Checknewversion1->setChecked(false);
  Form->Checknewversion1->trigger();
  EXPECT_EQ(Form->CheckNewVersion, 1);
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0].LastTest, "0");
  EXPECT_EQ(Started[0].CurrentVersion, "-1");
  EXPECT_TRUE(Boxes.Shown.empty());

  // Switching off starts nothing.
  Form->Checknewversion1->trigger();
  EXPECT_EQ(Form->CheckNewVersion, 0);
  EXPECT_EQ(Started.size(), 1u);

  LaunchError = "File was not found.";
  Form->Checknewversion1->trigger();
  // The failed start is recorded too, since the launcher notes the call before it returns the
  // error.
  EXPECT_EQ(Started.size(), 2u);
  EXPECT_EQ(Form->CheckNewVersion, 0);
  EXPECT_FALSE(Form->Checknewversion1->isChecked());
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(Boxes.Shown[0].Text,
            "The checking for upgrade cannot be performed. Some files is missing or corrupted.");
  EXPECT_EQ(Boxes.Shown[0].Flags, unsigned(MB_OK | MB_ICONERROR));
}

TEST_F(MainHelpTest, StoredCheckSettingShowsAsTheMenuCheck)
{
  // The form has existed since SetUp, so this value can reach the menu only if Show reads the
  // settings.
  Store("CheckNewVersion", "0");
  Show(*Form);
  EXPECT_FALSE(Form->Checknewversion1->isChecked());
  EXPECT_EQ(Form->CheckNewVersion, 0);
}

// The real update checker's test build, in a program folder with blanks in its name, started by
// the manual check: it sees the request for a check now, finds no server and reports.
TEST_F(MainHelpTest, TheCheckerStartsFromAProgramFolderWithBlanks)
{
  const std::string folder = Path("my program folder");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const QString checker = QString::fromStdString(folder + "/Lattern.ovl");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(vmtest::TestProgramPath("Lattern.ovl")), checker));
  // Has to come before the trigger, because the checker is started from the program folder.
  SetProgramFolderForTests(folder);
  Store("HCP", "1"); // the installation is counted: no counter hit first
  // The checker is a separate process and gets these by inheriting the environment, so they are
  // set before it starts. They give it this test's registry folder, which is how its answer can be
  // read back here, and keep its connections on this machine.
  const std::pair<const char*, std::string> env[] = {
      {"VISTAMOR_REGISTRY_DIR", Path("registry")}, {"VISTAMOR_MESSAGEBOX_LOG", Path("boxes")},
      {"LATTERN_TEST_SHELL_LOG", Path("shell")},   {"LATTERN_TEST_UPDATE_HOST", "127.0.0.1"},
      {"LATTERN_TEST_COUNTER_HOST", "127.0.0.1"},  {"LATTERN_TEST_PORTS", "127.0.0.1=1"},
      {"LATTERN_TEST_TIMING", "10,1,2000,4000"}};
  for (const auto& [name, value] : env)
    setenv(name, value.c_str(), 1);
  auto form = std::make_unique<TTestMainForm>(); // the real launcher
  form->CheckNewVersion = 0;
  form->Checknewversion1->setChecked(false);
  form->Checknewversion1->trigger();
  EXPECT_EQ(form->CheckNewVersion, 1);
  EXPECT_TRUE(Boxes.Shown.empty());
  // The checker has answered the request once it writes the version back.
  EXPECT_TRUE(QTest::qWaitFor([] { return Stored("CurrentVersion") != "-1"; }, 60000));
  // Message boxes of the other process cannot appear in Boxes, so the log file it was told to
  // write shows that it reported.
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return QFile::exists(QString::fromStdString(Path("boxes"))); }, 10000));
  // Taken back so that programs started by later tests do not inherit them.
  for (const auto& [name, value] : env)
    unsetenv(name);
}

TEST_F(MainHelpTest, HelpCommandsOpenTheirTopics)
{
  Show(*Form);
  struct Case {
    QAction* Item;
    std::string Topic;
  } cases[] = {{Form->Contents1, "Main_index"},
               {Form->CreateScreenSaver1, "ScreensaverCreationSteps"},
               {Form->CreateGIFbanner1, "CreateAnimatedGIF"},
               {Form->FrequentlyAskedQuestions1, "FAQs"}};
  for (const auto& c : cases) {
    // Emptied for each command, so an exact comparison also fails if one command opens two topics.
    Topics.clear();
    c.Item->trigger();
    EXPECT_EQ(Topics, std::vector<std::string>{c.Topic});
  }
  // F1 in the main window.
  Topics.clear();
  Form->activateWindow();
  // Qt passes a key to a shortcut only in the active window, so the test waits for activation
  // before it presses F1.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  QTest::keyClick(Form.get(), Qt::Key_F1);
  EXPECT_EQ(Topics, std::vector<std::string>{"Main_index"});
}

TEST_F(MainHelpTest, TheBuildPutsEveryTopicsPageAndTheDocumentsBesideTheProgram)
{
  for (const char* topic : HelpTopics)
    EXPECT_TRUE(QFile::exists(QString::fromStdString(vmtest::BinPath("help/") + topic + ".html")))
        << topic;
  // A file that does not exist has size 0, so this one check covers both a missing and an empty
  // document.
  for (const char* doc : {"readme.txt", "License.txt"})
    EXPECT_GT(QFile(QString::fromStdString(vmtest::BinPath(doc))).size(), 0) << doc;

  // And the default opener opens the page of the topic through the shell, or the contents.
  Help::SetTopicOpener({});
  // Points the program folder at the build's output, where the help pages checked above are.
  SetProgramFolderForTests(vmtest::BinPath(""));
  Form->Contents1->trigger();
  Form->FrequentlyAskedQuestions1->trigger();
  // A topic without a page falls back to the contents and still counts as shown, hence the third
  // request for Main_index.html.
  EXPECT_TRUE(Help::ShowTopic("NotATopic"));
  ASSERT_EQ(Shell.Requests.size(), 3u);
  EXPECT_EQ(Shell.Requests[0].Target, Help::HelpFolder() + "Main_index.html");
  EXPECT_EQ(Shell.Requests[1].Target, Help::HelpFolder() + "FAQs.html");
  EXPECT_EQ(Shell.Requests[2].Target, Help::HelpFolder() + "Main_index.html");
}

TEST_F(MainHelpTest, DocumentsAndTheHomePageOpenThroughTheLink)
{
  for (const char* doc : {"readme.txt", "License.txt"}) {
    QFile f(QString::fromStdString(Path("program/") + doc));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text");
  }
  Form->ReadMe1->trigger();
  Form->LicenseAgreement1->trigger();
  Form->OrvaneHomePage1->trigger();
  ASSERT_EQ(Shell.Requests.size(), 3u);
  using K = TShellRequest::TKind;
  // The kind tells a local document from a web address: the first two go out as files, the home
  // page as an address.
  EXPECT_EQ(Shell.Requests[0].Kind, K::OpenFile);
  EXPECT_EQ(QFileInfo(QString::fromStdString(Shell.Requests[0].Target)).fileName(), "readme.txt");
  EXPECT_EQ(Shell.Requests[1].Kind, K::OpenFile);
  EXPECT_EQ(QFileInfo(QString::fromStdString(Shell.Requests[1].Target)).fileName(), "License.txt");
  EXPECT_EQ(Shell.Requests[2].Kind, K::OpenAddress);
  EXPECT_EQ(Shell.Requests[2].Target, Form->HomePage);
  EXPECT_EQ(Form->HomePage, DefaultHomePage());
  EXPECT_FALSE(Form->TmpURL->isVisible());
}

// Without a web browser on the desktop the link opens nothing: not the read-me either.
TEST_F(MainHelpTest, WithoutAWebBrowserReadMeDoesNothing)
{
  QFile f(QString::fromStdString(Path("program/readme.txt")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Cleared before the new form is made; the fixture's own form was made while there was still a
  // browser. The read-me exists, so a missing file is not the reason that nothing opens.
  Shell.Browser.clear();
  auto form = std::make_unique<TTestMainForm>();
  form->ReadMe1->trigger();
  form->OrvaneHomePage1->trigger();
  EXPECT_TRUE(Shell.Requests.empty());
  EXPECT_TRUE(Boxes.Shown.empty());
}

// The two tools are programs of another system: their start fails with the tool's name and the
// failure.
TEST_F(MainHelpTest, SystemToolsReportAFailedStart)
{
  auto form = std::make_unique<TTestMainForm>(); // the real launcher
  struct Case {
    QAction* Item;
    std::string Program;
  } cases[] = {{form->Recordingasound1, "Sndrec32.exe"}, {form->Createabitmap1, "Pbrush.exe"}};
  for (const auto& c : cases) {
    // Emptied for each tool, so the single box belongs to the tool just tried.
    Boxes.Shown.clear();
    c.Item->trigger();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Caption, "Vistamor");
    EXPECT_EQ(Boxes.Shown[0].Text, c.Program + "\rFile was not found.");
    EXPECT_EQ(Boxes.Shown[0].Flags, unsigned(MB_OK | MB_ICONERROR));
  }
}

// The keys cover a letter, Escape, Space, a function key and Return, so neither a default button
// nor the usual Escape handling alone could pass.
TEST_F(MainHelpTest, AboutBoxShowsTheProductAndAnyKeyClosesIt)
{
  Show(*Form);
  for (Qt::Key key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Space, Qt::Key_F5, Qt::Key_Return}) {
    // The checks inside the callback run only if the box appears, so this flag keeps a box that
    // never opened from passing unnoticed.
    bool seen = false;
    // Registered before the trigger, because the trigger does not return until the modal box is
    // closed.
    OnNextModal<TAboutBox>([&](TAboutBox& box) {
      seen = true;
      EXPECT_EQ(box.windowTitle(), "About");
      EXPECT_EQ(box.ProductName->text(), "Vistamor");
      EXPECT_EQ(box.Version->text(), "Version 5.21");
      EXPECT_EQ(box.WWWAddress->text().toStdString(), Form->HomePage);
      EXPECT_EQ(box.WWWAddress->toolTip(), "Orvane Home Page");
      EXPECT_EQ(box.CloseBtn->text(), "&Close");
      EXPECT_TRUE(box.Movie->MovieEnabled());
      QTest::keyClick(&box, key);
    });
    Form->About1->trigger();
    EXPECT_TRUE(seen) << key;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(MainHelpTest, TheMessageBoxAndTheSoundListOpenTheirTopics)
{
  Form->MsgDialog = new TMsgDialog(Form.get());
  Form->SoundFrm = new TSoundFrm(*Form);
  // Called after both windows are assigned, since their help buttons are what it has to connect.
  Form->ConnectHelp();
  Form->MsgDialog->HelpBtn->Click();
  Form->SoundFrm->HelpBtn->click();
  EXPECT_EQ(Topics, (std::vector<std::string>{"HelpID_5", "Addvoice"}));
}

class EffectsHelpTest : public FramesTest {};

TEST_F(EffectsHelpTest, TheSpriteEditorsEffectsDialogOpensItsTopic)
{
  std::vector<std::string> topics;
  // The lambda holds a reference to the local list, so the opener is removed before the test ends.
  Help::SetTopicOpener([&](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  SpriteWith({Solid(8, 6, clRed), Solid(8, 6, clBlue)});
  SelectRow(1);
  // Plays the user in the dialog: clicks help, then rejects, so no effect is accepted. The cast to
  // a reference throws if some other dialog was opened.
  Answer = [](QDialog& d) {
    dynamic_cast<TEffectsForm&>(d).HelpBtn->click();
    return int(QDialog::Rejected);
  };
  Editor->AddEffectButtonClick();
  Help::SetTopicOpener({});
  EXPECT_EQ(topics, std::vector<std::string>{"AddingTransitionEffects"});
}

} // namespace
} // namespace vm
