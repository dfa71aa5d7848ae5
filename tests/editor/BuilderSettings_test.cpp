/*
 * Checks how TBuilderSettings is loaded from and saved to a registry that lives as a JSON file in
 * a temporary folder. Store() writes a single text as an outside program might, Loaded() reads the
 * whole set, and Stored() shows the raw text after a save, so loading and saving are tested apart
 * as well as together. Load() brings values into range, and Save() merges changes into what is on
 * disk at that moment. Further tests cover the window clamping, the recent file list and the text
 * forms of numbers and colours.
 */
#include "editor/BuilderSettings.h"

#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vm {
namespace {

const TScreenAreas Areas{Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 1024)};

class BuilderSettingsTest : public testing::Test {
protected:
  // The registry folder is a program-wide setting, so each test points it to its own directory,
  // and TearDown() drops it while Dir still exists.
  void SetUp() override { SetRegistryFolder(Dir.path().toStdString()); }
  void TearDown() override { SetRegistryFolder(""); }

  // Writes one value, creating the key when needed; font values go to the Fonts subkey. A failed
  // ASSERT here only leaves this function, the test itself goes on.
  static void Store(const std::string& name, const std::string& text, bool fonts = false)
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(BuilderSettingsKey + (fonts ? "\\Fonts" : ""), true));
    r.WriteString(name, text);
  }
  // Opens the key without creating it, so looking changes nothing. The word for a missing value
  // keeps it apart from a value stored as an empty text.
  static std::string Stored(const std::string& name, bool fonts = false)
  {
    TRegistry r;
    if (!r.OpenKey(BuilderSettingsKey + (fonts ? "\\Fonts" : ""), false) || !r.ValueExists(name))
      return "<absent>";
    return r.ReadString(name);
  }
  // A fresh object starts from the defaults, so what it holds after Load() can't be left over from
  // the object that was saved.
  static TBuilderSettings Loaded()
  {
    TBuilderSettings s;
    s.Load(Areas);
    return s;
  }

  QTemporaryDir Dir;
};

TEST_F(BuilderSettingsTest, FirstRunKeepsDefaultsAndMaximizes)
{
  TBuilderSettings s;
  // The three fields are set away from what a first run gives, so the checks prove that Load()
  // assigns them even though it finds nothing stored and returns false.
  s.WindowState = wsNormal;
  s.ShowWizardAtStartup = false;
  s.DialogFont.Charset = 1;
  EXPECT_FALSE(s.Load(Areas));
  EXPECT_EQ(s.WindowState, wsMaximized);
  EXPECT_TRUE(s.ShowWizardAtStartup);
  EXPECT_EQ(s.DialogFont.Charset, 0);
  EXPECT_EQ(s.AutosaveInterval, 10);
  EXPECT_EQ(s.StringBufferSize, 128);
  EXPECT_TRUE(s.RecentFiles.empty());
}

TEST_F(BuilderSettingsTest, RoundTripKeepsEveryKindOfValueInItsTextForm)
{
  TBuilderSettings s;
  s.WindowState = wsNormal;
  s.MainBounds = {10, 20, 800, 600};
  s.EditPictureFrmBounds = {30, 40, 500, 400};
  s.EditPictureFrmPanelFramePreview = 77;
  s.EditPictureFrmPanelColor = clBtnText;
  // This colour has no name, so it is stored in hexadecimal, while clBtnText above is stored by
  // name; both forms have to load again.
  s.ExportFrmPanelColor = 0x00123456;
  s.SoundFrmBounds = {5, 6, 300, 200};
  s.ExportFrmBounds = {7, 8, 640, 480};
  s.WritePacking = true;
  s.CompressDistrib = false;
  s.DialogFont.Name = "Arial";
  s.DialogFont.SetSize(12);
  s.DialogFont.Style = fsBold | fsItalic;
  s.DialogFont.Color = clRed;
  s.DialogFont.Charset = 204;
  s.NeverAskAboutComCtlVersion = true;
  s.DataDirectory = "/home/u/Animations/";
  s.SSDistributives = "/home/u/Dist/";
  s.Autosave = true;
  s.AutosaveInterval = 25;
  s.StringBufferSize = 1024;
  s.LookAheadBufferSize = 300;
  s.TypeOfResize = 3;
  s.CheckNewVersion = false;
  s.DigitalDisplayColor = clYellow;
  s.PanelSpriteVisible = true;
  s.SpritePanelWidth = 260;
  s.WorkspaceColor = 0x00010203;
  s.RecentFiles = {"/a/one.vmd", "/b/two.vmd"};
  s.MaxLastOpened = 6;
  s.AutoHideSpriteProperties = true;
  ASSERT_TRUE(s.Save());

  // The stored forms that the update checker and older installs read.
  EXPECT_EQ(Stored("WindowState"), "0");
  EXPECT_EQ(Stored("Left"), "10");
  EXPECT_EQ(Stored("WritePacking"), "1");
  EXPECT_EQ(Stored("CompressDistrib"), "0");
  EXPECT_EQ(Stored("EditPictureFrm_PanelColor"), "clBtnText");
  EXPECT_EQ(Stored("ExportFrm_PanelColor"), "$00123456");
  EXPECT_EQ(Stored("Dialog Text Font Name", true), "Arial");
  EXPECT_EQ(Stored("Digital Display Color", true), "clYellow");
  EXPECT_EQ(Stored("Dialog Text Font Name"), "<absent>");
  EXPECT_EQ(Stored("LastPanelSpriteWidth"), "260");
  EXPECT_EQ(Stored("NumberOfLastOpened"), "2");
  EXPECT_EQ(Stored("LastOpened1"), "/b/two.vmd");

  const TBuilderSettings r = Loaded();
  EXPECT_EQ(r.WindowState, wsNormal);
  EXPECT_EQ(r.MainBounds, s.MainBounds);
  EXPECT_EQ(r.EditPictureFrmBounds, s.EditPictureFrmBounds);
  EXPECT_EQ(r.SoundFrmBounds, s.SoundFrmBounds);
  EXPECT_EQ(r.ExportFrmBounds, s.ExportFrmBounds);
  EXPECT_EQ(r.EditPictureFrmPanelFramePreview, 77);
  EXPECT_EQ(r.EditPictureFrmPanelColor, clBtnText);
  EXPECT_EQ(r.ExportFrmPanelColor, 0x00123456u);
  EXPECT_TRUE(r.WritePacking);
  EXPECT_FALSE(r.CompressDistrib);
  EXPECT_EQ(r.DialogFont.Name, "Arial");
  EXPECT_EQ(r.DialogFont.Size(), 12);
  EXPECT_EQ(r.DialogFont.Style, fsBold | fsItalic);
  EXPECT_EQ(r.DialogFont.Color, clRed);
  EXPECT_EQ(r.DialogFont.Charset, 204);
  EXPECT_TRUE(r.NeverAskAboutComCtlVersion);
  EXPECT_EQ(r.DataDirectory, s.DataDirectory);
  EXPECT_EQ(r.SSDistributives, s.SSDistributives);
  EXPECT_TRUE(r.Autosave);
  EXPECT_EQ(r.AutosaveInterval, 25);
  EXPECT_EQ(r.StringBufferSize, 1024);
  EXPECT_EQ(r.LookAheadBufferSize, 300);
  EXPECT_EQ(r.TypeOfResize, 3);
  EXPECT_FALSE(r.CheckNewVersion);
  EXPECT_EQ(r.DigitalDisplayColor, clYellow);
  EXPECT_TRUE(r.PanelSpriteVisible);
  EXPECT_EQ(r.SpritePanelWidth, 260);
  EXPECT_EQ(r.WorkspaceColor, 0x00010203u);
  EXPECT_EQ(r.RecentFiles, s.RecentFiles);
  EXPECT_EQ(r.MaxLastOpened, 6);
  EXPECT_TRUE(r.AutoHideSpriteProperties);
}

// One stored text, and what the loaded settings make of it.
struct TStoredCase {
  const char* Name;
  const char* Text;
  std::function<void(const TBuilderSettings&)> Check;
};

TEST_F(BuilderSettingsTest, StoredValuesAreBroughtIntoRange)
{
  // Three kinds of rule meet here. Numbers outside a range go to its nearest end (AutosaveInterval
  // 0 to 1, 100000 to 120); a value that makes no sense as a whole, like a WindowState of 7 or a
  // TypeOfResize of -2, falls back to a fixed one; a text that isn't a whole number counts as not
  // stored. A number such as 99999999999 that doesn't fit in 32 bits belongs to the last kind.
  const TStoredCase cases[] = {
      {"EditPictureFrm_PanelFramePreview", "10",
       [](const auto& s) { EXPECT_EQ(s.EditPictureFrmPanelFramePreview, 30); }},
      {"LastPanelSpriteWidth", "40", [](const auto& s) { EXPECT_EQ(s.SpritePanelWidth, 100); }},
      {"AutosaveInterval", "0", [](const auto& s) { EXPECT_EQ(s.AutosaveInterval, 1); }},
      {"AutosaveInterval", "100000", [](const auto& s) { EXPECT_EQ(s.AutosaveInterval, 120); }},
      {"MaxLastOpened", "50", [](const auto& s) { EXPECT_EQ(s.MaxLastOpened, 9); }},
      {"MaxLastOpened", "0", [](const auto& s) { EXPECT_EQ(s.MaxLastOpened, 1); }},
      {"WindowState", "7", [](const auto& s) { EXPECT_EQ(s.WindowState, wsMaximized); }},
      // A ring that is no power of two cannot be used at all; a look-ahead as long as the
      // ring is cut below it.
      {"StringBufferSize", "1000",
       [](const auto& s) {
         EXPECT_EQ(s.StringBufferSize, 128);
         EXPECT_EQ(s.LookAheadBufferSize, 64);
       }},
      {"LookAheadBufferSize", "128", [](const auto& s) { EXPECT_EQ(s.LookAheadBufferSize, 127); }},
      {"LookAheadBufferSize", "1", [](const auto& s) { EXPECT_EQ(s.LookAheadBufferSize, 3); }},
      // Texts that are no whole numbers keep the default.
      {"CheckNewVersion", "yes", [](const auto& s) { EXPECT_TRUE(s.CheckNewVersion); }},
      {"CreateBackup", "true", [](const auto& s) { EXPECT_FALSE(s.CreateBackup); }},
      {"CreateBackup", "7", [](const auto& s) { EXPECT_TRUE(s.CreateBackup); }},
      {"AutosaveInterval", "15 min", [](const auto& s) { EXPECT_EQ(s.AutosaveInterval, 10); }},
      {"TypeOfResize", "99999999999", [](const auto& s) { EXPECT_EQ(s.TypeOfResize, 1); }},
      {"TypeOfResize", "-2", [](const auto& s) { EXPECT_EQ(s.TypeOfResize, 1); }},
      {"WorkspaceColor", "greenish",
       [](const auto& s) { EXPECT_EQ(s.WorkspaceColor, clAppWorkSpace); }},
      {"WorkspaceColor", "$0000FF00", [](const auto& s) { EXPECT_EQ(s.WorkspaceColor, clLime); }},
      {"DataDirectory", "/srv/anim",
       [](const auto& s) { EXPECT_EQ(s.DataDirectory, "/srv/anim/"); }},
      {"DataDirectory", "", [](const auto& s) { EXPECT_EQ(s.DataDirectory, ""); }},
      {"SoundFrm_Width", "-5", [](const auto& s) { EXPECT_EQ(s.SoundFrmBounds.Width, 300); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " = " + c.Text);
    TRegistry r;
    // Without clearing the key, the value of an earlier row would still be stored and could decide
    // a later one.
    r.DeleteKey(BuilderSettingsKey);
    Store(c.Name, c.Text);
    TBuilderSettings s;
    s.SoundFrmBounds = {0, 0, 300, 200};
    s.DataDirectory = "/default/";
    ASSERT_TRUE(s.Load(Areas));
    c.Check(s);
  }
}

TEST_F(BuilderSettingsTest, MainWindowIsPulledOntoTheScreen)
{
  // State 0 is needed here, as the stored bounds of a maximized window aren't taken over.
  Store("WindowState", "0");
  Store("Left", "-50");
  Store("Top", "5000");
  Store("Width", "640");
  Store("Height", "480");
  const TBuilderSettings s = Loaded();
  EXPECT_EQ(s.MainBounds.Left, 0);
  EXPECT_EQ(s.MainBounds.Top, 1024 - 480); // bottom edge on the screen's bottom edge
}

TEST_F(BuilderSettingsTest, MaximizedMainWindowIgnoresStoredBounds)
{
  Store("WindowState", "2");
  Store("Left", "-50");
  TBuilderSettings s;
  s.MainBounds = {1, 2, 3, 4};
  s.Load(Areas);
  EXPECT_EQ(s.MainBounds, (TWindowBounds{1, 2, 3, 4}));
}

TEST(WindowClamping, RulesOverRectangles)
{
  // Main window: only moved when it starts beyond the far edges.
  EXPECT_EQ(ClampMainWindowBounds({-50, -3, 400, 300}, 1024, 768), (TWindowBounds{0, 0, 400, 300}));
  // The right edge would be at 1300 and the bottom at 1000, but the top left corner is still on
  // the screen, so nothing moves.
  EXPECT_EQ(ClampMainWindowBounds({900, 700, 400, 300}, 1024, 768),
            (TWindowBounds{900, 700, 400, 300}));
  // Both coordinates lie beyond the far edges, so the window goes flush against them: 1024 - 400 =
  // 624 and 768 - 300 = 468.
  EXPECT_EQ(ClampMainWindowBounds({2000, 900, 400, 300}, 1024, 768),
            (TWindowBounds{624, 468, 400, 300}));
  // Taller than the screen and beyond it: the caption stays on the screen.
  EXPECT_EQ(ClampMainWindowBounds({0, 900, 400, 1000}, 1024, 768),
            (TWindowBounds{0, 0, 400, 1000}));

  // Tool windows stay inside the area, also one that starts left of the primary monitor.
  const TRect desktop = Rect(-1280, 0, 1024, 768);
  EXPECT_EQ(ClampToArea({-2000, -10, 300, 200}, desktop), (TWindowBounds{-1280, 0, 300, 200}));
  // Here sticking out is enough to be moved, unlike the main window: 1024 - 300 = 724 and 768 -
  // 200 = 568.
  EXPECT_EQ(ClampToArea({900, 700, 300, 200}, desktop), (TWindowBounds{724, 568, 300, 200}));
  EXPECT_EQ(ClampToArea({-600, 100, 300, 200}, desktop), (TWindowBounds{-600, 100, 300, 200}));
}

TEST_F(BuilderSettingsTest, ToolWindowsUseTheDesktop)
{
  // The desktop starts at -1280 and reaches down to 1024, while the primary screen is 1024 x 768.
  // The picture window may stay at -1000; the sound window is kept from going left of 0, yet its
  // bottom may reach the desktop's lower edge: 1024 - 200 = 824.
  TScreenAreas wide{Rect(0, 0, 1024, 768), Rect(-1280, 0, 1024, 1024)};
  Store("EditPictureFrm_Left", "-1000");
  Store("EditPictureFrm_Width", "400");
  Store("SoundFrm_Left", "-1000");
  Store("SoundFrm_Top", "900");
  Store("SoundFrm_Height", "200");
  TBuilderSettings s;
  s.Load(wide);
  EXPECT_EQ(s.EditPictureFrmBounds.Left, -1000);
  EXPECT_EQ(s.SoundFrmBounds.Left, 0);
  EXPECT_EQ(s.SoundFrmBounds.Top, 824);
}

TEST_F(BuilderSettingsTest, FontFlagsOnlyAddStyles)
{
  // A stored 0 doesn't take away the bold set before loading, and a stored 1 adds italic. The
  // charset 300 doesn't fit in a byte and becomes 0.
  Store("Dialog Text Font Bold", "0", true);
  Store("Dialog Text Font Italic", "1", true);
  Store("Dialog Text Font Charset", "300", true);
  TBuilderSettings s;
  s.DialogFont.Style = fsBold;
  s.DialogFont.Color = clBlack;
  s.Load(Areas);
  EXPECT_EQ(s.DialogFont.Style, fsBold | fsItalic);
  EXPECT_EQ(s.DialogFont.Color, clBtnText); // absent: the fixed default, not the current one
  EXPECT_EQ(s.DialogFont.Charset, 0);
}

TEST_F(BuilderSettingsTest, RecentFilesLoadOldestFirstAndSurviveShrinking)
{
  Store("NumberOfLastOpened", "3");
  Store("LastOpened0", "/x/a.vmd");
  Store("LastOpened1", "/x/b.vmd");
  Store("LastOpened2", "/x/c.vmd");
  TBuilderSettings s = Loaded();
  EXPECT_EQ(s.RecentFiles, (std::vector<std::string>{"/x/a.vmd", "/x/b.vmd", "/x/c.vmd"}));

  s.MaxLastOpened = 9;
  s.RecentFiles = {"1", "2", "3", "4", "5"};
  ASSERT_TRUE(s.Save());
  // The second save lowers the count to 3 and leaves the texts of entries 3 and 4 in the store.
  // Loading goes by the count, so the leftovers aren't seen.
  s.RecentFiles.resize(3);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(Stored("NumberOfLastOpened"), "3");
  EXPECT_EQ(Stored("LastOpened3"), "4");
  EXPECT_EQ(Stored("LastOpened4"), "5");
  EXPECT_EQ(Loaded().RecentFiles, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(BuilderSettingsTest, RecentFileCountIsBoundedAndEmptyEntriesSkipped)
{
  // The stored count may be absurd: loading has to stop at a bound of its own instead of trying
  // two thousand million entries. The empty entry is skipped, not taken as the end of the list.
  Store("NumberOfLastOpened", "2000000000");
  Store("LastOpened0", "/x/a.vmd");
  Store("LastOpened1", "");
  Store("LastOpened2", "/x/c.vmd");
  EXPECT_EQ(Loaded().RecentFiles, (std::vector<std::string>{"/x/a.vmd", "/x/c.vmd"}));
}

TEST(RecentFileList, AddMovesToTopAndTrims)
{
  // The front is the newest entry. Adding "c" again moves it instead of doubling it, and adding
  // "e" to a full list of 4 drops "d" from the end.
  std::vector<std::string> list{"a", "b", "c", "d"};
  AddRecentFileEntry(list, "c", true, 4);
  EXPECT_EQ(list, (std::vector<std::string>{"c", "a", "b", "d"}));
  AddRecentFileEntry(list, "e", true, 4);
  EXPECT_EQ(list, (std::vector<std::string>{"e", "c", "a", "b"}));
  AddRecentFileEntry(list, "f", false, 2); // list off: nothing added, still trimmed
  EXPECT_EQ(list, (std::vector<std::string>{"e", "c"}));
  AddRecentFileEntry(list, "E", true, 4); // exact comparison
  EXPECT_EQ(list, (std::vector<std::string>{"E", "e", "c"}));
}

TEST_F(BuilderSettingsTest, DamagedOrUnwritableStoreNeverThrows)
{
  QFile hive(Dir.filePath("HKEY_CURRENT_USER.json"));
  ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
  // The text ends with two braces still open, so it can't be parsed; loading then reports false,
  // as when nothing is stored.
  hive.write("{\"SOFTWARE\\\\Orvane\\\\Vistamor\": {\"Left\": 12, \"Top\": {\"sz\": [1]}");
  hive.close();
  TBuilderSettings s;
  EXPECT_FALSE(s.Load(Areas));
  EXPECT_TRUE(s.Save()); // the damaged file is replaced
  EXPECT_TRUE(Loaded().Load(Areas));

  // A registry folder that cannot exist: saving gives up quietly.
  SetRegistryFolder(Dir.filePath("HKEY_CURRENT_USER.json/sub").toStdString());
  // The folder's parent is a regular file, so no directory can be made there, and Save() must
  // answer with false, not an exception.
  EXPECT_FALSE(s.Save());
}

TEST_F(BuilderSettingsTest, FullDiskLeavesTheOldSettingsWhole)
{
  TBuilderSettings old;
  old.WindowState = wsNormal;
  old.MainBounds = {10, 20, 300, 200};
  old.RecentFiles = {"/a.vmd"};
  ASSERT_TRUE(old.Save());
  const auto size = QFileInfo(Dir.filePath("HKEY_CURRENT_USER.json")).size();

  // The new values come out larger than the disk allows; the first ones alone would fit.
  TBuilderSettings changed = old;
  changed.MainBounds = {11, 21, 301, 201};
  changed.RecentFiles = {"/" + std::string(4000, 'n') + ".vmd"};
  // A file size limit plays the full disk. It holds for a whole process, and the hard limit is
  // lowered too, which an ordinary process can't undo, so it is set in a child and the test itself
  // goes on unlimited.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Ignoring SIGXFSZ turns a write past the limit into an error that Save() can see; by default
  // the signal would kill the process. Leaving by _exit() skips the destructors, so the child
  // doesn't delete the temporary folder that the parent still uses.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 200 bytes of room are less than the 4000-character file name needs, but enough for the
    // changed bounds.
    const rlimit limit{static_cast<rlim_t>(size + 200), static_cast<rlim_t>(size + 200)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(changed.Save() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";

  const TBuilderSettings now = Loaded();
  EXPECT_EQ(now.MainBounds, old.MainBounds);
  EXPECT_EQ(now.RecentFiles, old.RecentFiles);
}

TEST(SettingsText, NumbersAndColours)
{
  // The ends of the 32-bit range are accepted and one past the top is refused instead of wrapping.
  // A leading plus is allowed, but blanks, hexadecimal and fractions aren't.
  EXPECT_EQ(TBuilderSettings::ParseInteger("-2147483648"), INT_MIN);
  EXPECT_EQ(TBuilderSettings::ParseInteger("2147483647"), INT_MAX);
  EXPECT_EQ(TBuilderSettings::ParseInteger("2147483648"), std::nullopt);
  EXPECT_EQ(TBuilderSettings::ParseInteger("+7"), 7);
  for (const char* bad : {"", "-", " 1", "1 ", "0x10", "1.5"})
    EXPECT_EQ(TBuilderSettings::ParseInteger(bad), std::nullopt) << bad;

  EXPECT_EQ(TBuilderSettings::ColorToText(clBtnFace), "clBtnFace");
  EXPECT_EQ(TBuilderSettings::ColorToText(0x00ABCDEF), "$00ABCDEF");
  // Names are matched whatever their case. Red is the low byte, so decimal 255 is clRed; the nine
  // hexadecimal digits below don't fit in 32 bits.
  EXPECT_EQ(TBuilderSettings::TextToColor("clwhite"), clWhite);
  EXPECT_EQ(TBuilderSettings::TextToColor("$80000012"), clBtnText);
  EXPECT_EQ(TBuilderSettings::TextToColor("255"), clRed);
  EXPECT_EQ(TBuilderSettings::TextToColor("$123456789"), std::nullopt);
  EXPECT_EQ(TBuilderSettings::TextToColor("$"), std::nullopt);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

// Two builders on one settings folder: each writes, under the store's lock, only what it
// changed, so neither loses the other's changes whichever closes last; values that nobody
// stored yet are filled in, and values brought into range at load count as changed.
TEST_F(BuilderSettingsTest, TwoBuildersKeepEachOthersChanges)
{
  using TChange = std::function<void(TBuilderSettings&)>;
  struct Round {
    const char* Name;
    TChange First;
    TChange Second;
    std::function<void(const TBuilderSettings&)> Check;
  };
  // The rounds share one store and build on each other: the last one also expects WritePacking and
  // the interval 7 from the first two, so their order matters.
  const Round rounds[] = {
      {"flags", [](TBuilderSettings& s) { s.CreateBackup = true; },
       [](TBuilderSettings& s) { s.WritePacking = true; },
       [](const TBuilderSettings& s) {
         EXPECT_TRUE(s.CreateBackup);
         EXPECT_TRUE(s.WritePacking);
       }},
      {"numbers", [](TBuilderSettings& s) { s.AutosaveInterval = 7; },
       [](TBuilderSettings& s) { s.TypeOfResize = 2; },
       [](const TBuilderSettings& s) {
         EXPECT_EQ(s.AutosaveInterval, 7);
         EXPECT_EQ(s.TypeOfResize, 2);
       }},
      {"colours and font", [](TBuilderSettings& s) { s.WorkspaceColor = 0x00102030; },
       [](TBuilderSettings& s) { s.DialogFont.Name = "Second Sans"; },
       [](const TBuilderSettings& s) {
         EXPECT_EQ(s.WorkspaceColor, 0x00102030u);
         EXPECT_EQ(s.DialogFont.Name, "Second Sans");
       }},
      {"folders", [](TBuilderSettings& s) { s.DataDirectory = "/first/"; },
       [](TBuilderSettings& s) { s.SoundDirectory = "/second/"; },
       [](const TBuilderSettings& s) {
         EXPECT_EQ(s.DataDirectory, "/first/");
         EXPECT_EQ(s.SoundDirectory, "/second/");
       }},
      {"windows",
       [](TBuilderSettings& s) {
         s.SoundFrmBounds = {1, 2, 300, 200};
       },
       [](TBuilderSettings& s) {
         s.ExportFrmBounds = {3, 4, 500, 400};
       },
       [](const TBuilderSettings& s) {
         EXPECT_EQ(s.SoundFrmBounds, (TWindowBounds{1, 2, 300, 200}));
         EXPECT_EQ(s.ExportFrmBounds, (TWindowBounds{3, 4, 500, 400}));
       }},
      {"switched off", [](TBuilderSettings& s) { s.CreateBackup = false; },
       [](TBuilderSettings& s) { s.CheckNewVersion = false; },
       [](const TBuilderSettings& s) {
         EXPECT_FALSE(s.CreateBackup);
         EXPECT_FALSE(s.CheckNewVersion);
         EXPECT_TRUE(s.WritePacking);
         EXPECT_EQ(s.AutosaveInterval, 7);
       }},
  };
  int n = 0;
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.Name);
    // Both load before either saves, so each holds an outdated copy of what the other will change.
    // A Save() that wrote all its values would put the old ones back.
    TBuilderSettings first = Loaded();
    TBuilderSettings second = Loaded();
    r.First(first);
    r.Second(second);
    // Either may close last.
    if (++n % 2) {
      ASSERT_TRUE(first.Save());
      ASSERT_TRUE(second.Save());
    } else {
      ASSERT_TRUE(second.Save());
      ASSERT_TRUE(first.Save());
    }
    r.Check(Loaded());
  }
  // The first run's save stored every value, also those that nobody changed.
  EXPECT_EQ(Stored("ShowExportTips"), "1");
  EXPECT_EQ(Stored("Digital Display Color", true), "clLime");

  // A stored value brought into range is written back in range.
  Store("EditPictureFrm_PanelFramePreview", "10");
  TBuilderSettings clamped = Loaded();
  ASSERT_TRUE(clamped.Save());
  EXPECT_EQ(Stored("EditPictureFrm_PanelFramePreview"), "30");
}

} // namespace
} // namespace vm
