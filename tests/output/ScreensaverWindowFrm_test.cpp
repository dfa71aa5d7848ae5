/*
 * Tests the two dialogs in which a user edits the texts, buttons and font of a screensaver's
 * settings and about windows on a mock-up of each. Data makes a round trip: LoadFromScene fills
 * the mock-up, the user's changes act on its widgets, and StoreToScene writes them back into the
 * scene's fields. What both dialogs share, such as the tips, the font choice and the web button,
 * is tested on one of them or on both. A recording shell takes the place of the real one
 * throughout, so no test opens a browser.
 */
#include "output/AboutSSFrm.h"
#include "output/SettingsFrm.h"

#include "engine/Scene.h"
#include "platform/Help.h"
#include "platform/Shell.h"
#include "platform/WholeWindow_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vm {
namespace {

// An empty entry becomes an empty line; an empty list of arguments gives a list with no lines.
TStringList Lines(std::initializer_list<const char*> lines)
{
  TStringList list;
  for (const char* l : lines)
    list.Add(l);
  return list;
}

// The shell handler is a global that refers to the fixture's own Shell, so it is taken away again
// before Shell is destroyed.
class ScreensaverWindowFrmTest : public testing::Test {
protected:
  void SetUp() override { SetShellHandler(&Shell); }
  void TearDown() override { SetShellHandler(nullptr); }
  TRecordingShell Shell;
};

// What a new dialog holds is what a scene without its own texts gets.
TEST_F(ScreensaverWindowFrmTest, DefaultsOfBothMockUps)
{
  TVistamorScene scene;
  TSettingsFrm settings;
  EXPECT_EQ(settings.windowTitle().toStdString(), "Settings Window");
  EXPECT_EQ(settings.CheckGoBtn->text().toStdString(), "\"Go ->\" button visible");
  EXPECT_EQ(settings.CheckAbout->text().toStdString(), "\"About\" button visible");
  EXPECT_EQ(settings.TipsLabel->text().toStdString(), TSettingsFrm::InitialTip);
  EXPECT_EQ(settings.SpeedBar->value(), 20);
  EXPECT_EQ(settings.SpeedBar->maximum(), 40);
  // These belong to the picture of the window being designed and cannot be used; OkBtn, checked
  // below, is the dialog's own working button.
  for (QWidget* w :
       std::initializer_list<QWidget*>{settings.SpeedBar, settings.PlaySoundCheck,
                                       settings.ButtonOkMock, settings.ButtonCancelMock})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(settings.OkBtn->isDefault());
  // Nothing was loaded before, so what is stored here comes from the dialog alone.
  settings.StoreToScene(scene);
  EXPECT_EQ(scene.SettingsCaption, "Settings");
  EXPECT_EQ(scene.SettingsSpeedLabel, "Speed:");
  EXPECT_EQ(scene.SettingsSupportLabel, "Support at:");
  EXPECT_EQ(scene.SettingsURL, "");
  // An empty memo is stored as no lines at all, not as one empty line.
  EXPECT_EQ(scene.SettingsMemo1.Count(), 0);
  EXPECT_EQ(scene.SettingsMemo2.Count(), 0);
  EXPECT_EQ(scene.SettingsGoVisible, 1);
  EXPECT_EQ(scene.SettingsAboutVisible, 1);
  EXPECT_EQ(scene.SettingsFontName, TScreensaverWindowFrm::DefaultFontName);
  EXPECT_EQ(scene.SettingsFontSize, TScreensaverWindowFrm::DefaultFontSize);

  TAboutSSFrm about;
  EXPECT_EQ(about.windowTitle().toStdString(), "About Window");
  EXPECT_EQ(about.TipsLabel->text().toStdString(), TAboutSSFrm::InitialTip);
  EXPECT_FALSE(about.ButtonOkMock->isEnabled());
  about.StoreToScene(scene);
  // Unlike the settings window, the about window starts without a caption.
  EXPECT_EQ(scene.AboutCaption, "");
  EXPECT_EQ(scene.AboutWWWLabel, "WWW:");
  EXPECT_EQ(scene.AboutURL, "");
  EXPECT_EQ(scene.AboutMemo1.Count(), 0);
  EXPECT_EQ(scene.AboutGoVisible, 1);
  EXPECT_EQ(scene.AboutFontName, TScreensaverWindowFrm::DefaultFontName);
  EXPECT_EQ(scene.AboutFontSize, TScreensaverWindowFrm::DefaultFontSize);
}

// Every field goes from the scene into the mock-up and back unchanged; the window and the URL
// edit show the scene's font.
TEST_F(ScreensaverWindowFrmTest, LoadAndStoreEveryField)
{
  TVistamorScene scene;
  scene.SettingsCaption = "Garden settings";
  scene.SettingsSpeedLabel = "Tempo:";
  // The blank line in the middle must not be dropped, and the last line holds a two-byte UTF-8
  // character that has to survive the way through the widget's Unicode text and back.
  scene.SettingsMemo1 = Lines({"first line", "", "third \xC3\xA9"});
  scene.SettingsSupportLabel = "Help at:";
  scene.SettingsURL = "https://example.org/garden";
  scene.SettingsMemo2 = Lines({"bye"});
  scene.SettingsGoVisible = 0;
  scene.SettingsAboutVisible = 0;
  scene.SettingsFontName = "Liberation Serif";
  scene.SettingsFontSize = 12;
  // The about fields get values different from the settings fields, so a dialog that reads or
  // writes the other window's fields is noticed.
  scene.AboutCaption = "About the garden";
  scene.AboutMemo1 = Lines({"made by", "Orvane"});
  scene.AboutWWWLabel = "Web:";
  scene.AboutURL = "http://example.org";
  scene.AboutMemo2 = Lines({"thanks"});
  scene.AboutGoVisible = 0;
  scene.AboutFontName = "Liberation Mono";
  scene.AboutFontSize = 14;

  TSettingsFrm settings;
  settings.LoadFromScene(scene);
  EXPECT_FALSE(settings.CheckGoBtn->isChecked());
  // isHidden and not isVisible, because the dialog is never shown here: isVisible would be false
  // for a button that is switched on as well.
  EXPECT_TRUE(settings.ButtonGo->isHidden());
  EXPECT_FALSE(settings.CheckAbout->isChecked());
  EXPECT_TRUE(settings.ButtonAbout->isHidden());
  // Qt gives back the family that was asked for, so this does not depend on the font being
  // installed.
  EXPECT_EQ(settings.EditURL->font().family().toStdString(), "Liberation Serif");
  EXPECT_EQ(settings.EditURL->font().pointSize(), 12);
  // The scene supplies only name and size; the underline of the address and the bold caption
  // belong to the mock-up and have to outlast the change of font.
  EXPECT_TRUE(settings.EditURL->font().underline());
  EXPECT_TRUE(settings.EditCaption->font().bold());
  EXPECT_EQ(settings.Memo1->font().family().toStdString(), "Liberation Serif");
  // A second scene receives the values, so a field that is not stored cannot pass by still holding
  // what was loaded.
  TVistamorScene back;
  settings.StoreToScene(back);
  EXPECT_EQ(back.SettingsCaption, scene.SettingsCaption);
  EXPECT_EQ(back.SettingsSpeedLabel, scene.SettingsSpeedLabel);
  EXPECT_EQ(back.SettingsMemo1, scene.SettingsMemo1);
  EXPECT_EQ(back.SettingsSupportLabel, scene.SettingsSupportLabel);
  EXPECT_EQ(back.SettingsURL, scene.SettingsURL);
  EXPECT_EQ(back.SettingsMemo2, scene.SettingsMemo2);
  EXPECT_EQ(back.SettingsGoVisible, 0);
  EXPECT_EQ(back.SettingsAboutVisible, 0);
  EXPECT_EQ(back.SettingsFontName, "Liberation Serif");
  EXPECT_EQ(back.SettingsFontSize, 12);

  TAboutSSFrm about;
  about.LoadFromScene(scene);
  EXPECT_TRUE(about.ButtonGo->isHidden());
  EXPECT_EQ(about.EditURL->font().family().toStdString(), "Liberation Mono");
  // Goes into the same scene as the settings did, as the two dialogs write separate fields.
  about.StoreToScene(back);
  EXPECT_EQ(back.AboutCaption, scene.AboutCaption);
  EXPECT_EQ(back.AboutMemo1, scene.AboutMemo1);
  EXPECT_EQ(back.AboutWWWLabel, scene.AboutWWWLabel);
  EXPECT_EQ(back.AboutURL, scene.AboutURL);
  EXPECT_EQ(back.AboutMemo2, scene.AboutMemo2);
  EXPECT_EQ(back.AboutGoVisible, 0);
  EXPECT_EQ(back.AboutFontName, "Liberation Mono");
  EXPECT_EQ(back.AboutFontSize, 14);
}

// A scene file's font of no name or an impossible size leaves the window's font as it was.
TEST_F(ScreensaverWindowFrmTest, UnusableFontOfAFileKeepsTheDefault)
{
  // Zero, negative and far too large. The name is empty in every round, so name and size are
  // refused together.
  for (const int size : {0, -5, 100000}) {
    SCOPED_TRACE(size);
    TVistamorScene scene;
    scene.AboutFontName = "";
    scene.AboutFontSize = size;
    TAboutSSFrm about;
    about.LoadFromScene(scene);
    EXPECT_EQ(about.WindowFontName().toStdString(), TScreensaverWindowFrm::DefaultFontName);
    EXPECT_EQ(about.WindowFontSize(), TScreensaverWindowFrm::DefaultFontSize);
  }
}

// The check boxes show and hide the mock buttons at once, as a user clicks them.
TEST_F(ScreensaverWindowFrmTest, CheckBoxesShowAndHideTheMockButtons)
{
  TSettingsFrm settings;
  // The dialog has to be on the screen, since a child of a hidden window never counts as visible.
  settings.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
  QTest::mouseClick(settings.CheckGoBtn, Qt::LeftButton);
  EXPECT_FALSE(settings.ButtonGo->isVisible());
  QTest::mouseClick(settings.CheckAbout, Qt::LeftButton);
  EXPECT_FALSE(settings.ButtonAbout->isVisible());
  // Storing has to follow the clicks and not the values the dialog started with.
  TVistamorScene scene;
  settings.StoreToScene(scene);
  EXPECT_EQ(scene.SettingsGoVisible, 0);
  EXPECT_EQ(scene.SettingsAboutVisible, 0);
  // Only this box is clicked again, which shows that the button comes back and that the stored
  // value follows it from 0 to 1.
  QTest::mouseClick(settings.CheckGoBtn, Qt::LeftButton);
  EXPECT_TRUE(settings.ButtonGo->isVisible());
  settings.StoreToScene(scene);
  EXPECT_EQ(scene.SettingsGoVisible, 1);
}

// The title is white on navy and the other texts silver, each white while it has the focus.
TEST_F(ScreensaverWindowFrmTest, FocusColours)
{
  const QColor navy(0, 0, 128), silver(192, 192, 192), white(Qt::white), black(Qt::black);
  TSettingsFrm settings;
  settings.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
  // A widget gets the focus only in the active window, so without this the colours would not
  // change.
  QApplication::setActiveWindow(&settings);
  // Background first, then text.
  const auto colours = [](QWidget* w) {
    return std::pair(w->palette().color(QPalette::Base), w->palette().color(QPalette::Text));
  };
  // Checked before any focus is set by the test: these are the colours at rest.
  EXPECT_EQ(colours(settings.EditCaption), std::pair(navy, white));
  EXPECT_EQ(colours(settings.Memo1), std::pair(silver, black));

  settings.EditCaption->setFocus();
  // Lets the events of the focus change be handled before the colours are read; the same goes for
  // each later change.
  QApplication::processEvents();
  EXPECT_EQ(colours(settings.EditCaption), std::pair(white, black));
  for (QWidget* text : std::initializer_list<QWidget*>{settings.EditSpeed, settings.Memo1,
                                                       settings.EditURL, settings.Memo2}) {
    text->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(colours(text), std::pair(white, black));
  }
  // Moves the focus to the one text not yet tried. Memo2 had it last, so its silver shows that a
  // text gets its resting colour back, and the caption returns to navy instead of silver.
  settings.EditSupport->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(colours(settings.EditCaption), std::pair(navy, white));
  EXPECT_EQ(colours(settings.Memo2), std::pair(silver, black));
  EXPECT_EQ(colours(settings.EditSupport), std::pair(white, black));
}

// The tip of each control as the mouse comes over it.
TEST_F(ScreensaverWindowFrmTest, TipsByTag)
{
  TSettingsFrm settings;
  TAboutSSFrm about;
  // The dialog is kept beside the control because each one shows tips in its own label.
  struct Case {
    TScreensaverWindowFrm* Dialog;
    QWidget* Control;
    const char* Tip;
  };
  const Case cases[] = {
      {&settings, settings.EditCaption, TScreensaverWindowFrm::TextTip},
      {&settings, settings.Memo2, TScreensaverWindowFrm::TextTip},
      {&settings, settings.ButtonGo, TScreensaverWindowFrm::GoTip},
      {&settings, settings.CheckGoBtn, TScreensaverWindowFrm::GoTip},
      {&settings, settings.ButtonAbout, TSettingsFrm::AboutTip},
      {&settings, settings.CheckAbout, TSettingsFrm::AboutTip},
      {&settings, settings.ButtonFont, TScreensaverWindowFrm::FontTip},
      {&about, about.EditURL, TScreensaverWindowFrm::TextTip},
      {&about, about.CheckGoBtn, TScreensaverWindowFrm::GoTip},
      {&about, about.ButtonFont, TScreensaverWindowFrm::FontTip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tip);
    // Neighbouring cases often expect the same tip, such as ButtonGo and CheckGoBtn; without
    // clearing, the second would pass on the text left by the first.
    c.Dialog->TipsLabel->clear();
    // Sent by hand in place of moving the mouse, so neither dialog needs to be shown.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(c.Control, &enter);
    EXPECT_EQ(c.Dialog->TipsLabel->text().toStdString(), c.Tip);
  }
}

// "Go ->" opens only web addresses: a scene file's text never opens a file or runs a script.
TEST_F(ScreensaverWindowFrmTest, GoOpensOnlyWebAddresses)
{
  TAboutSSFrm about;
  // Script, file and mail addresses, a bare path, an empty text and a host without a scheme are
  // all turned down; a host name alone is not completed to a web address.
  for (const char* text : {"javascript:alert(1)", "/etc/passwd", "file:///etc/passwd",
                           "mailto:someone@example.org", "", "example.org"}) {
    about.EditURL->setText(QString::fromUtf8(text));
    QTest::mouseClick(about.ButtonGo, Qt::LeftButton);
  }
  // One check covers every text above, since the shell keeps all the requests it gets.
  EXPECT_TRUE(Shell.Requests.empty());
  about.EditURL->setText(QStringLiteral("https://example.org/garden"));
  QTest::mouseClick(about.ButtonGo, Qt::LeftButton);
  // Exactly one request, also counting the refused texts, and it has to exist before its fields
  // are read.
  ASSERT_EQ(Shell.Requests.size(), 1u);
  EXPECT_EQ(Shell.Requests[0].Kind, TShellRequest::TKind::OpenAddress);
  EXPECT_EQ(Shell.Requests[0].Target, "https://example.org/garden");
}

// "Window Font..." gives the window the chosen name and size (nothing else of the font); a
// cancelled choice changes nothing.
TEST_F(ScreensaverWindowFrmTest, WindowFontTakesNameAndSize)
{
  TSettingsFrm settings;
  QFont offered;
  // Takes the place of the modal font dialog: it gets the font to start from and returns whether
  // the choice was accepted.
  settings.FontDialogRunner = [&offered](QFont& font) {
    offered = font;
    return false;
  };
  QTest::mouseClick(settings.ButtonFont, Qt::LeftButton);
  // The choice starts from the font the window has now.
  EXPECT_EQ(offered.family().toStdString(), TScreensaverWindowFrm::DefaultFontName);
  EXPECT_EQ(settings.WindowFontName().toStdString(), TScreensaverWindowFrm::DefaultFontName);

  settings.FontDialogRunner = [](QFont& font) {
    font = QFont(QStringLiteral("Liberation Serif"), 16);
    // Set so that the test can see it dropped: only name and size reach the window.
    font.setItalic(true);
    return true;
  };
  QTest::mouseClick(settings.ButtonFont, Qt::LeftButton);
  EXPECT_EQ(settings.WindowFontName().toStdString(), "Liberation Serif");
  EXPECT_EQ(settings.WindowFontSize(), 16);
  EXPECT_FALSE(settings.PanelWindow->font().italic());
  EXPECT_EQ(settings.EditURL->font().pointSize(), 16);
  // The address takes the new size but stays underlined.
  EXPECT_TRUE(settings.EditURL->font().underline());
  TVistamorScene scene;
  // The scene gets the chosen font just as it would get one that was loaded.
  settings.StoreToScene(scene);
  EXPECT_EQ(scene.SettingsFontName, "Liberation Serif");
  EXPECT_EQ(scene.SettingsFontSize, 16);
}

// Help and F1 open the dialog's topic.
TEST_F(ScreensaverWindowFrmTest, HelpTopics)
{
  std::vector<std::string> topics;
  Help::SetTopicOpener([&topics](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  TSettingsFrm settings;
  TAboutSSFrm about;
  // One dialog is asked through its button and the other through the key, so both ways and both
  // topics are covered by two calls.
  QTest::mouseClick(settings.HelpBtn, Qt::LeftButton);
  QTest::keyClick(&about, Qt::Key_F1);
  // The opener refers to the local topics list, so it has to go before the list does.
  Help::SetTopicOpener({});
  EXPECT_EQ(topics, (std::vector<std::string>{"CustomizeSettingsBox", "CustomizeAboutBox"}));
}

// Both mock-ups on a real screen: every caption whole, the windows inside the screen.
TEST_F(ScreensaverWindowFrmTest, ScreenshotOfBothMockUps)
{
  TVistamorScene scene;
  scene.SettingsMemo1 = Lines({"A garden of moving pictures.", "Set the speed you like."});
  scene.SettingsURL = "https://example.org";
  scene.SettingsMemo2 = Lines({"Made with Vistamor"});
  // Both optional buttons are on, so their captions are part of the check for cut text.
  scene.SettingsGoVisible = scene.SettingsAboutVisible = 1;
  scene.SettingsCaption = "Garden Settings";
  scene.SettingsSpeedLabel = "Speed:";
  scene.SettingsSupportLabel = "Support at:";
  TSettingsFrm settings;
  settings.LoadFromScene(scene);
  settings.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
  // Exposed means only that the window has appeared; the pause gives it time to finish its layout
  // and drawing before it is measured and kept.
  QTest::qWait(200);
  // On a failure the cut captions themselves are printed, one on each line.
  EXPECT_TRUE(vmtest::CutCaptions(&settings).isEmpty())
      << vmtest::CutCaptions(&settings).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(vmtest::OnScreen(&settings));
  EXPECT_TRUE(vmtest::KeepScreenshot(&settings, QStringLiteral("settings-window")));
  // Put away before the second dialog is shown, so the two are not on the screen together.
  settings.hide();

  TAboutSSFrm about;
  // Filled through the widgets and not from a scene, so the texts not set here are the dialog's
  // own defaults.
  about.EditCaption->setText(QStringLiteral("About the Garden"));
  about.Memo1->setPlainText(QStringLiteral("A screensaver of moving pictures."));
  about.EditURL->setText(QStringLiteral("https://example.org"));
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  QTest::qWait(200);
  EXPECT_TRUE(vmtest::CutCaptions(&about).isEmpty())
      << vmtest::CutCaptions(&about).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(vmtest::OnScreen(&about));
  EXPECT_TRUE(vmtest::KeepScreenshot(&about, QStringLiteral("about-window")));
}

} // namespace
} // namespace vm
