/*
 * Exercises the builder's main window from the start-up checks through showing, the start timer
 * and opening a scene to the save question and the writing of settings at close. MainFormTest
 * supplies the surroundings: Boxes records message boxes and takes the answers in advance, while
 * Store and Stored reach the settings. A typical test makes a form, assigns MsgDialog before Show,
 * since start-up can already put a warning in it, and then reads the form's public fields.
 * TTestMainForm counts opens, saves and wizard runs, and the tests that need a real load use
 * TMainForm. Some flags are global or static and outlive a form, so the tests that change them put
 * them back.
 */
#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"

#include "controls/MsgDialog.h"
#include "editor/PicturesGrid.h"
#include "editor/ProgramEntry.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/Lzw_old.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "platform/DataFolders.h"
#include "platform/Display.h"
#include "platform/FileAssociation.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Streams.h"
#include "platform/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace vm {
namespace {

// The limit is inclusive: 49 is refused with a message, 50 passes. The refusal also has to stop
// RunBuilder, which then returns 1.
TEST_F(MainFormTest, FreeResourcesGate)
{
  SetFreeResourcesQueryForTests([](int) { return 49; });
  EXPECT_FALSE(EnoughFreeResources());
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Vistamor");
  EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned(MB_ICONERROR));
  EXPECT_EQ(Boxes.Shown[0].Text,
            "Out of system resources. Please close one or more unused applications or run the "
            "program under Windows NT.\r\rNow - 49%, must be at least - 50%");
  EXPECT_EQ(RunBuilder({}), 1); // no window is made

  SetFreeResourcesQueryForTests([](int) { return 50; });
  EXPECT_TRUE(EnoughFreeResources());
  // The query is held outside the test, so the lambda is taken out before another test can meet
  // it.
  SetFreeResourcesQueryForTests(nullptr);
  // One box came from the direct call and one from RunBuilder, both at 49. The passing query at 50
  // added none.
  EXPECT_EQ(Boxes.Shown.size(), 2u);
}

// Looks at the form between construction and Show: folders and options are ready, but there is no
// scene yet and the start timer is idle.
TEST_F(MainFormTest, CreationDefaults)
{
  TTestMainForm form;
  TMsgDialog msg;
  form.MsgDialog = &msg;
  EXPECT_EQ(form.Scene, nullptr);
  EXPECT_EQ(form.DataDirectory, Path("program") + "/Animations/");
  EXPECT_EQ(form.SSDistributives, Path("program") + "/Screen Savers/");
  EXPECT_TRUE(QDir(QString::fromStdString(form.SoundDirectory)).exists());
  EXPECT_TRUE(QDir(QString::fromStdString(Path("program") + "/Reports")).exists());
  EXPECT_EQ(form.SceneClipFormat, "application/x-vistamor-scene-v.1.20");
  EXPECT_EQ(StringBufferSize, 128);
  EXPECT_EQ(LookAheadBufferSize, 64);
  // (1024 - 600) / 2 gives 212, so a width of 600 has equal margins within 1024.
  EXPECT_EQ(form.OptionsRecord.WindowLeft, (1024 - 600) / 2);
  EXPECT_EQ(form.OptionsRecord.LastSelectionWidth, -1);
  EXPECT_EQ(form.CreateDone, 1);
  EXPECT_FALSE(form.TimerStart.Enabled());
  EXPECT_TRUE(form.HideValueWindow.Enabled());
}

TEST_F(MainFormTest, ShowMakesTheSceneAndPreparesTheDesktopThenOpensTheCommandLineFile)
{
  // A leftover folder of a process that is gone, holding a marked file.
  QDir().mkpath(QString::fromStdString(Path("temp/2147483000-1")));
  QFile marked(QString::fromStdString(Path("temp/2147483000-1/a(QX_temporary).avi")));
  ASSERT_TRUE(marked.open(QIODevice::WriteOnly));
  marked.close();

  // A first run: nothing stored.
  {
    // The inner block ends the registry object before the form is made. With the value deleted,
    // the form has to fall back on its own default.
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(BuilderSettingsKey, false));
    r.DeleteValue("ShowWizardAtStartup");
  }
  TTestMainForm form("/docs/start.vmd");
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);
  ASSERT_NE(form.Scene, nullptr);
  EXPECT_EQ(form.Scene->NotifyWindow, &form);
  EXPECT_EQ(form.Scene->TempFolder, form.SoundDirectory);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vistamor"));
  // The stored value was deleted above, so true is the default for an absent entry.
  EXPECT_TRUE(form.ShowWizardAtStartup);
  EXPECT_TRUE(form.acceptDrops());
  EXPECT_TRUE(form.ClipboardViewerJoined);
  EXPECT_NE(form.CoordinateHint, nullptr);
  // The marked file is gone by the time Show returns, before the start timer has had a chance to
  // open anything.
  EXPECT_FALSE(QFile::exists(marked.fileName()));
  EXPECT_TRUE(
      QFile::exists(QString::fromStdString(Path("XDG_DATA_HOME/applications/") + VmdDesktopFile)));
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_TRUE(form.isMaximized()); // first run

  // The file is opened from the start timer, not by Show, so the test has to run the event loop
  // until the open is recorded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Opened.empty(); }, 5000));
  EXPECT_EQ(form.Opened, std::vector<std::string>{"/docs/start.vmd"});
  // A command line file takes the place of the wizard, even though ShowWizardAtStartup is true
  // here.
  EXPECT_EQ(form.WizardRuns, 0);
  EXPECT_FALSE(form.TimerStart.Enabled());
  EXPECT_TRUE(form.TimerRunCheckUpdate.Enabled());
  // With the modified flag cleared, close has no reason to ask the save question, for which no
  // answer is prepared.
  form.SetModified(false);
  form.close();
}

TEST_F(MainFormTest, WithoutAFileTheWizardRunsWhenAsked)
{
  for (const char* stored : {"1", "0"}) {
    Store("ShowWizardAtStartup", stored);
    TTestMainForm form;
    TMsgDialog msg;
    form.MsgDialog = &msg;
    Show(form);
    // Waits for the timer to switch itself off and not for the wizard, because with "0" stored no
    // wizard run would ever end the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.TimerStart.Enabled(); }, 5000));
    EXPECT_EQ(form.WizardRuns, stored[0] == '1' ? 1 : 0) << stored;
    EXPECT_TRUE(form.Opened.empty());
    form.close();
  }
}

TEST_F(MainFormTest, StoredSettingsAreAppliedAtShow)
{
  Store("WindowState", "0");
  Store("Left", "-50");
  Store("Top", "40");
  Store("Width", "500");
  Store("Height", "400");
  Store("AutosaveInterval", "3");
  Store("Autosave", "1");
  Store("StringBufferSize", "256");
  Store("WorkspaceColor", "$00123456");
  TTestMainForm form;
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);
  EXPECT_FALSE(form.isMaximized());
  // The stored left edge of -50 is moved to 0, while top, width and height are taken as stored.
  // The window is shifted onto the screen, not cut to 450.
  EXPECT_EQ(form.geometry(), QRect(0, 40, 500, 400));
  EXPECT_TRUE(form.AutosaveTimer.Enabled());
  // The setting is in minutes and the timer in milliseconds: 3 becomes 180000.
  EXPECT_EQ(form.AutosaveTimer.Interval(), 3 * 60000);
  EXPECT_EQ(StringBufferSize, 256);
  EXPECT_EQ(form.Workspace->palette().color(QPalette::Window), ToQColor(0x00123456));
  form.close();
  // What is saved is the corrected position, not the -50 that was read.
  EXPECT_EQ(Stored("Left"), "0");
  EXPECT_EQ(Stored("AutosaveInterval"), "3");
}

// Closes the message box once it is up, ticking its option as asked.
void AnswerMessageBox(TMsgDialog& msg, bool tick, QString& shownText)
{
  // Has to be called before the code that opens the box, because the box blocks its caller in a
  // loop of its own. The zero timer fires inside that loop. Both msg and shownText are captured by
  // reference and must live until then.
  QTimer::singleShot(0, [&msg, tick, &shownText] {
    shownText = msg.MessageTxt->toPlainText();
    msg.NeverAsk->setChecked(tick);
    msg.done(mrOk);
  });
}

TEST_F(MainFormTest, LowColourWarningUnlessSilencedAndPaletteDisplayEitherWay)
{
  // 8 bits give 256 colours, well under the 32768 named in the warning.
  DisplayInfo.BitsPerPixel = 8;
  Display::SetForTests(&DisplayInfo);
  {
    Store("NeverAskAboutColors", "0");
    TTestMainForm form;
    TMsgDialog msg;
    form.MsgDialog = &msg;
    QString shown;
    AnswerMessageBox(msg, true, shown);
    // Set to false beforehand, so that true after Show can be put down to this start. The second
    // block does the same.
    PaletteDisplay = false;
    Show(form);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Your display supports less than 32768 colors.")));
    EXPECT_TRUE(form.NeverAskAboutColors);
    EXPECT_TRUE(PaletteDisplay);
    form.close();
    EXPECT_EQ(Stored("NeverAskAboutColors"), "1");
  }
  {
    // Nothing is stored for this form: it picks up the "1" that the first form wrote when it
    // closed.
    TTestMainForm form;
    TMsgDialog msg;
    form.MsgDialog = &msg;
    QString shown;
    PaletteDisplay = false;
    Show(form); // silenced now: a box would stay open and hang here
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(PaletteDisplay);
    form.close();
  }
  // PaletteDisplay is not part of the form, so it would stay set for later tests.
  PaletteDisplay = false;
}

// The desktop ends the program while the start-up warning waits for an answer: the box ends,
// the close sequence runs once the show handler is done, and the message loop ends with it.
TEST_F(MainFormTest, EndRequestDuringAStartUpBoxEndsTheProgram)
{
  DisplayInfo.BitsPerPixel = 8;
  Display::SetForTests(&DisplayInfo);
  bool boxWasUp = false;
  // Queued before RunBuilder, so it fires in the first loop that runs, which is the one of the
  // warning box. The flag boxWasUp proves that the end request really came at that moment and not
  // in the main loop.
  QTimer::singleShot(0, [&] {
    const QWidget* box = QApplication::activeModalWidget();
    boxWasUp = box && dynamic_cast<const TMsgDialog*>(box);
    CloseProgramWindows();
  });
  QTimer watchdog; // a loop left running with no window would never end on its own
  watchdog.setSingleShot(true);
  // 99 differs from the expected 0, so a program that fails to end shows as a failed comparison
  // and not as a hanging test.
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(10000);
  EXPECT_EQ(RunBuilder({}), 0);
  EXPECT_TRUE(boxWasUp);
  EXPECT_NE(Stored("WindowState"), "<absent>"); // settings saved on the way out
  PaletteDisplay = false;
}

// The path is joined to the current folder and its ".." is resolved, so "docs/../Garden.vmd"
// becomes "/Garden.vmd" below that folder. Arguments after the first are ignored, and no arguments
// give an empty name.
TEST(ProgramEntry, CommandLineFileIsMadeAbsolute)
{
  const QString cwd = QDir::currentPath();
  EXPECT_EQ(CommandLineSceneFile({"docs/../Garden.vmd", "ignored"}),
            (cwd + QStringLiteral("/Garden.vmd")).toStdString());
  EXPECT_EQ(CommandLineSceneFile({"/a/b.vmd"}), "/a/b.vmd");
  EXPECT_EQ(CommandLineSceneFile({}), "");
}

// Three attempts to close the same form: cancelled, saved without success, saved. A refused close
// must leave the window fully working, so the clipboard link and the settings are checked as well
// as the visibility.
TEST_F(MainFormTest, CloseQuestion)
{
  TTestMainForm form;
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);
  form.SetModified(true);

  Boxes.Answers = {IDCANCEL};
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.ClipboardViewerJoined);
  // A cancelled close must stop before the settings are written.
  EXPECT_EQ(Stored("WindowState"), "<absent>");
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "The data has been modified. Do you want to save it?");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Vistamor");
  EXPECT_EQ(Boxes.Shown[0].Buttons(), unsigned(MB_YESNOCANCEL));

  // Yes with a save that leaves the document modified (failed or cancelled) keeps it open.
  form.SaveClears = false;
  Boxes.Answers = {IDYES};
  EXPECT_FALSE(form.close());
  EXPECT_EQ(form.Saves, 1);

  form.SaveClears = true;
  Boxes.Answers = {IDYES};
  EXPECT_TRUE(form.close());
  // Both Yes answers reached the save, so the count also includes the one that left the document
  // modified.
  EXPECT_EQ(form.Saves, 2);
  EXPECT_FALSE(form.ClipboardViewerJoined);
  EXPECT_EQ(form.Scene, nullptr);
  EXPECT_EQ(Stored("WindowState"), "2");
}

TEST_F(MainFormTest, EscapeAsksLongLoopsToStop)
{
  TTestMainForm form;
  CancelRequested = 0;
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(CancelRequested, 1);
  // The request is a global, so it is withdrawn before it can reach work started by another test.
  CancelRequested = 0;
}

// Just the file name goes into the caption, without its folder. An empty name leaves the product
// name alone, with no dash.
TEST_F(MainFormTest, CaptionNamesTheDocumentFile)
{
  TTestMainForm form;
  TMsgDialog msg;
  form.MsgDialog = &msg;
  form.DocumentFileName = "/home/u/Animations/birds.vmd";
  form.UpdateCaption();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vistamor - birds.vmd"));
  form.DocumentFileName.clear();
  form.UpdateCaption();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vistamor"));
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// A scene file of the given size, with its checksum trailer.
void WriteSceneFile(const std::string& path, int width, int height)
{
  TVistamorScene_VM scene;
  scene.Width = width;
  scene.Height = height;
  {
    // The stream ends with this block, so the scene is completely written before the trailer is
    // appended to the same file by its path.
    TFileStream f(path, fmCreate);
    scene.SaveToStream(f, 0, 65000);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(scene.Failed, 0);
  }
  ASSERT_TRUE(AppendChecksumTrailer(path));
}

// Uses TMainForm itself, so the file is really loaded. The size 123 by 77 serves as the mark by
// which the loaded scene is told from the empty one made by Show.
TEST_F(MainFormTest, TheCommandLineSceneOpensAfterTheStartTimer)
{
  const std::string file = Path("docs/Garden.vmd");
  QDir().mkpath(QString::fromStdString(Path("docs")));
  WriteSceneFile(file, 123, 77);
  TMainForm form(file);
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Scene && form.Scene->Width == 123; }, 5000));
  EXPECT_EQ(form.Scene->Height, 77);
  EXPECT_EQ(form.DocumentFileName, file);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vistamor - Garden.vmd"));
  EXPECT_EQ(form.RecentFiles, std::vector<std::string>{file});
  EXPECT_GT(form.SavedFileSize, 0);
  EXPECT_FALSE(form.Modified);
  EXPECT_TRUE(Boxes.Shown.empty());
  form.close();
}

TEST_F(MainFormTest, ADamagedSceneLeavesTheDocumentWithTheChecksumMessage)
{
  const std::string file = Path("Broken.vmd");
  WriteSceneFile(file, 123, 77);
  {
    // One byte of the body changed after the trailer was made.
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fseek(f, 10, SEEK_SET);
    const int c = std::fgetc(f);
    // Reading moved the position on to 11, so it is set back to 10 to overwrite the same byte. C
    // also demands a positioning call between a read and a write on one stream.
    std::fseek(f, 10, SEEK_SET);
    // XOR with a nonzero value changes the byte whatever it held: 0x00 becomes 0x55 and 0x55
    // becomes 0x00.
    std::fputc(c ^ 0x55, f);
    std::fclose(f);
  }
  TMainForm form(file);
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);
  // A refused file leaves no new scene to wait for, so the end of the start timer is the signal
  // that the attempt is over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.TimerStart.Enabled(); }, 5000));
  ASSERT_NE(form.Scene, nullptr);
  EXPECT_NE(form.Scene->Width, 123);
  EXPECT_TRUE(form.DocumentFileName.empty());
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  // rfind with position 0 can match just at the start, so this tests the beginning of the text and
  // leaves the rest open. The file is named without its folder.
  EXPECT_EQ(Boxes.Shown[0].Text.rfind("File Broken.vmd is corrupted.", 0), 0u);
  form.close();
}

TEST_F(MainFormTest, NewAsksToSaveAModifiedDocument)
{
  TTestMainForm form;
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);
  // Kept to compare addresses and not to be dereferenced: the form owns the scene and replaces it
  // in New1Click.
  TVistamorScene_VM* before = form.Scene.get();
  form.SetModified(true);
  Boxes.Answers = {IDCANCEL};
  form.New1Click();
  EXPECT_EQ(form.Scene.get(), before); // cancelled
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "The data has been modified. Do you want to save it?");
  Boxes.Answers = {IDYES};
  form.New1Click();
  EXPECT_EQ(form.Saves, 1);
  EXPECT_NE(form.Scene.get(), before);
  EXPECT_FALSE(form.Modified);
  form.close();
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// The list runs against the drawing order. With two sprites below the header, sprite 1 is in row 1
// and sprite 0 in row 2.
TEST_F(MainFormTest, SpriteListShowsTheFrontmostSpriteFirst)
{
  TTestMainForm form;
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);
  form.resize(300, 400);
  for (TColor c : {clRed, clBlue}) {
    int32_t index = 0;
    TSprite* sprite = form.Scene->AddSprite(index);
    TBitmap picture(16, 16, pf24bit);
    picture.Canvas().Brush.Color = c;
    picture.Canvas().FillRect(Rect(0, 0, 16, 16));
    sprite->AddFrame()->SetPicture(picture, 0, clWhite, -1, -1);
  }
  form.RefreshSpriteRows();
  TPicturesGrid& grid = *form.PicturesGrid;
  ASSERT_EQ(grid.rowCount(), 3);
  grid.setRowHeight(1, 40);
  grid.setRowHeight(2, 40);
  // Row 2 is made current, so the colour check on it also shows that the marking of the current
  // row leaves the picture visible.
  grid.setCurrentCell(2, 0);
  const QImage shot = grid.viewport()->grab().toImage();
  // visualItemRect counts from the viewport's corner, which is why the viewport was grabbed and
  // not the whole grid.
  auto centre = [&](int row) {
    const QRect r = grid.visualItemRect(grid.item(row, 0));
    return shot.pixelColor(r.center());
  };
  EXPECT_EQ(centre(1), QColor(0, 0, 255)); // sprite 1, drawn last, at the top
  EXPECT_EQ(centre(2), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(grid.visualItemRect(grid.item(0, 0)).topLeft() + QPoint(1, 1)),
            grid.GridColor); // the header row
  form.close();
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// Every stored text of the builder's key and its font section.
std::map<std::string, std::string> StoredSettings()
{
  // Names are joined as section, slash, name. The main key has an empty section, so its values
  // start with the slash, as in "/Left". A section that does not exist yet is skipped.
  std::map<std::string, std::string> out;
  for (const std::string& section : {std::string(), BuilderFontsSection}) {
    TRegistry r;
    if (!r.OpenKey(BuilderSettingsKey + (section.empty() ? "" : "\\" + section), false))
      continue;
    for (const std::string& name : r.GetValueNames())
      out[section + "/" + name] = r.ReadString(name);
  }
  return out;
}

// Another builder on the same settings changes values while this one runs; this one changes
// only its recent files and closes: the other's values stay, but for this window's own
// placement and what this builder changed.
TEST_F(MainFormTest, ClosingWritesOnlyWhatThisBuilderChanged)
{
  TTestMainForm form;
  TMsgDialog msg;
  form.MsgDialog = &msg;
  Show(form);

  // Made after Show, so the form still holds the values from before this save. Writing back
  // everything it holds would undo the changes made here.
  TBuilderSettings other;
  other.Load({DisplayInfo.PrimaryScreen, DisplayInfo.VirtualScreen});
  other.CreateBackup = true;
  other.WritePacking = true;
  other.AutosaveInterval = 17;
  other.DataDirectory = "/elsewhere/";
  other.WorkspaceColor = 0x00405060;
  other.DialogFont.Name = "Other Sans";
  other.DigitalDisplayColor = clYellow;
  other.SoundFrmBounds = {5, 6, 310, 210};
  other.EditPictureFrmPanelFramePreview = 44;
  other.ShowExportTips = false;
  ASSERT_TRUE(other.Save());
  // Taken after the other builder's save and before this one changes anything, so it is the state
  // that must survive the close.
  std::map<std::string, std::string> expected = StoredSettings();

  form.AddRecentFile("/mine/a.vmd");
  form.close();
  std::map<std::string, std::string> now = StoredSettings();
  for (const char* own : {"Left", "Top", "Width", "Height", "WindowState"}) {
    now.erase(std::string("/") + own);
    expected.erase(std::string("/") + own);
  }
  EXPECT_EQ(now["/NumberOfLastOpened"], "1");
  EXPECT_EQ(now["/LastOpened0"], "/mine/a.vmd");
  // The two expected changes are put into the old state, so that comparing the whole maps also
  // catches a value that was added, lost or altered besides them.
  expected["/NumberOfLastOpened"] = "1";
  expected["/LastOpened0"] = "/mine/a.vmd";
  EXPECT_EQ(now, expected);
}

// A settings folder that cannot be written is named in one message per run.
TEST_F(MainFormTest, AFailedSettingsWriteIsToldOncePerRun)
{
  // The flag belongs to the class and not to a form, so an earlier test may have set it.
  TMainForm::SettingsFailureShown = false;
  // A plain file stands where a folder would be needed, so "blocker/registry" cannot be created
  // below it.
  QFile blocker(QString::fromStdString(Path("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const std::string folder = Path("blocker/registry");
  for (int run = 0; run < 2; ++run) {
    TTestMainForm form;
    TMsgDialog msg;
    form.MsgDialog = &msg;
    Show(form);
    // Switched after Show, so the settings are still read from the usual folder and the failure is
    // confined to the write at close.
    SetRegistryFolder(folder);
    Boxes.Shown.clear();
    // Settings that cannot be saved do not keep the window open.
    EXPECT_TRUE(form.close());
    if (run == 0) {
      ASSERT_EQ(Boxes.Shown.size(), 1u);
      EXPECT_EQ(Boxes.Shown[0].Text,
                "The settings could not be saved in the folder \"" + folder + "\".");
      EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
    } else {
      EXPECT_TRUE(Boxes.Shown.empty());
    }
    SetRegistryFolder(Path("registry"));
  }
  TMainForm::SettingsFailureShown = false;
}

} // namespace
} // namespace vm
