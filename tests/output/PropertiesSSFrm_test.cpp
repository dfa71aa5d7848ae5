/*
 * Drives the package properties dialog with real picture files from a temporary folder. Tests of
 * OK and Cancel go through EditPackagesProperties, which blocks in a modal loop, so their actions
 * are queued on a timer first; the others build the dialog themselves and fill it with ShowScene
 * where they need a scene. Results are read from the scene, from the preview labels and from the
 * undo journal, a global that the fixture points at its own object for the length of a test.
 */
#include "output/PropertiesSSFrm.h"

#include "dialogs/Modal_support.h"
#include "engine/Scene.h"
#include "engine/Undo.h"
#include "output/Package_support.h"
#include "platform/Help.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace vmtest;

// The order of the members matters: the two file names are built from Dir, and ScenePtr takes the
// address of Scene, so each has to come after what it uses.
class PropertiesSSFrmTest : public testing::Test {
protected:
  void SetUp() override
  {
    // The journal holds the address of the pointer and not of the scene, so ScenePtr has to stay
    // in place as long as Undo is used.
    Undo.SceneRef = &ScenePtr;
    UndoJournal = &Undo;
    // A red-on-white bitmap and a green icon to load.
    TBitmap bmp(48, 48, pf24bit);
    // A white border 8 pixels wide around a red square, which gives the tests one place to look
    // for each colour.
    bmp.Canvas().Brush.Color = clWhite;
    bmp.Canvas().FillRect(Rect(0, 0, 48, 48));
    bmp.Canvas().Brush.Color = clRed;
    bmp.Canvas().FillRect(Rect(8, 8, 40, 40));
    bmp.SaveToFile(Bmp);
    // The top 20 rows are green and the 12 below them fully transparent, so the icon's centre is
    // green.
    WriteFileBytes(Ico, IconBytes(TwoColourIcon(qRgba(0, 128, 0, 255), qRgba(0, 0, 0, 0), 20)));
  }
  // Undo goes away with the fixture, so the global must not keep pointing at it.
  void TearDown() override { UndoJournal = nullptr; }

  // Runs the dialog for the scene; act works on it once it is up.
  bool Run(const std::function<void(TPropertiesSSFrm&)>& act)
  {
    // Queued before the dialog opens, because the call below returns only once it has closed; the
    // modal loop then runs it. act has to close the dialog, or the test hangs.
    QTimer::singleShot(0, [act] {
      if (auto* dlg = dynamic_cast<TPropertiesSSFrm*>(QApplication::activeModalWidget()))
        act(*dlg);
    });
    return EditPackagesProperties(nullptr, Scene);
  }
  // A label that was never given a picture has a null pixmap.
  static bool Shows(const QLabel* image) { return !image->pixmap().isNull(); }

  QTemporaryDir Dir;
  std::string Bmp = Dir.path().toStdString() + "/picture.bmp";
  std::string Ico = Dir.path().toStdString() + "/green.ico";
  TVistamorScene_VM Scene;
  TVistamorScene* ScenePtr = &Scene;
  TUndo Undo;
};

TEST_F(PropertiesSSFrmTest, OkRecordsOneUndoStepThatRestoresIconsAndTexts)
{
  const std::string comments = Scene.Comments;
  ASSERT_TRUE(Run([this](TPropertiesSSFrm& dlg) {
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Packages Properties");
    EXPECT_EQ(dlg.Comments_Edit->text().toStdString(), "Made with Vistamor");
    // The patch writes a value as 100 UTF-16 units padded with blanks, so 99 characters leave at
    // least one blank at the end.
    EXPECT_EQ(dlg.CompanyName_Edit->maxLength(), 99);
    EXPECT_EQ(dlg.Trademarks_Edit->maxLength(), 99);
    EXPECT_EQ(dlg.Comments_Edit->maxLength(), 99);
    EXPECT_EQ(dlg.Tips_Label->text().toStdString(), TPropertiesSSFrm::InitialTip);
    // Setting the text is enough to load the file: the previews are checked right after it, with
    // no button pressed.
    dlg.IconFileName_Edit->setText(QString::fromStdString(Bmp));
    dlg.InstallIcon_Edit->setText(QString::fromStdString(Ico));
    EXPECT_TRUE(Shows(dlg.Icon_Image));
    EXPECT_TRUE(Shows(dlg.InstallIcon_Image));
    dlg.CompanyName_Edit->setText(QStringLiteral("Orvane"));
    dlg.Trademarks_Edit->setText(QStringLiteral("TM"));
    dlg.Comments_Edit->setText(QStringLiteral("Hello"));
    QTest::mouseClick(dlg.Ok_Btn, Qt::LeftButton);
  }));
  EXPECT_EQ(Scene.CompanyName, "Orvane");
  EXPECT_EQ(Scene.LegalTrademarks, "TM");
  EXPECT_EQ(Scene.Comments, "Hello");
  // These two stop the test before the pixels of an empty image are read.
  ASSERT_FALSE(Scene.SaverIcon.Empty());
  ASSERT_FALSE(Scene.InstallerIcon.Empty());
  // The bitmap's white corner became transparent; its red stayed.
  EXPECT_EQ(qAlpha(Scene.SaverIcon.Image.pixel(1, 30)), 0);
  // (16, 16) falls inside the red square at either size: scaled from 48 to 32 pixels, it comes
  // from about (24, 24).
  EXPECT_EQ(Scene.SaverIcon.Image.pixel(16, 16), qRgba(255, 0, 0, 255));
  EXPECT_EQ(Scene.InstallerIcon.Image.pixel(3, 3), qRgba(0, 128, 0, 255));
  EXPECT_EQ(Undo.Current.Caption, "Packages Properties");

  // A single undo has to bring back both icons and all three texts and leave the journal empty,
  // which shows that OK recorded one step and not one per field.
  Undo.UndoLast();
  EXPECT_TRUE(Undo.IsEmpty());
  EXPECT_TRUE(Scene.SaverIcon.Empty());
  EXPECT_TRUE(Scene.InstallerIcon.Empty());
  EXPECT_EQ(Scene.Comments, comments);
  // A new scene's company and trademarks are two blanks and not empty texts, so undo has to
  // restore exactly that.
  EXPECT_EQ(Scene.CompanyName, "  ");
  EXPECT_EQ(Scene.LegalTrademarks, "  ");
}

TEST_F(PropertiesSSFrmTest, CancelAndEscapeChangeNothing)
{
  // Both rounds share one scene and one journal, so anything the first leaves behind also fails
  // the second.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    EXPECT_FALSE(Run([this, escape](TPropertiesSSFrm& dlg) {
      dlg.IconFileName_Edit->setText(QString::fromStdString(Bmp));
      dlg.Comments_Edit->setText(QStringLiteral("changed"));
      if (escape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
      else
        QTest::mouseClick(dlg.Cancel_Btn, Qt::LeftButton);
    }));
    EXPECT_TRUE(Scene.SaverIcon.Empty());
    EXPECT_EQ(Scene.Comments, "Made with Vistamor");
    EXPECT_TRUE(Undo.IsEmpty());
  }
}

// A name without a known extension, or a file that cannot be read, leaves the preview as it
// was; the scene's icon shows when the dialog opens.
TEST_F(PropertiesSSFrmTest, PreviewChangesOnlyForReadableIcons)
{
  Scene.SaverIcon = TwoColourIcon(qRgba(0, 0, 255, 255), qRgba(0, 0, 255, 255));
  TPropertiesSSFrm dlg;
  dlg.ShowScene(Scene);
  ASSERT_TRUE(Shows(dlg.Icon_Image));
  EXPECT_FALSE(Shows(dlg.InstallIcon_Image));
  // The picture every failed load below is compared with.
  const QImage before = dlg.Icon_Image->pixmap().toImage();
  const std::string noExtension = Dir.path().toStdString() + "/picture";
  // The content is a good bitmap, so only the missing extension can be the reason for refusing it.
  // The damaged file is the reverse, a known extension with unusable content, and the last name
  // has no file at all.
  QFile::copy(QString::fromStdString(Bmp), QString::fromStdString(noExtension));
  const std::string damaged = Dir.path().toStdString() + "/damaged.ico";
  WriteFileBytes(damaged, Str("not an icon"));
  for (const std::string& name : {noExtension, damaged, Dir.path().toStdString() + "/none.bmp"}) {
    dlg.IconFileName_Edit->setText(QString::fromStdString(name));
    EXPECT_EQ(dlg.Icon_Image->pixmap().toImage(), before) << name;
  }
  dlg.IconFileName_Edit->setText(QString::fromStdString(Bmp));
  // The counterpart: a readable file does change the preview, so the equal pictures above do not
  // come from a preview that never reacts.
  EXPECT_NE(dlg.Icon_Image->pixmap().toImage(), before);
}

// Browsing sets the edit to the chosen file, which loads it, and keeps the folder.
TEST_F(PropertiesSSFrmTest, BrowseLoadsTheChosenPicture)
{
  TPropertiesSSFrm dlg;
  // Has to be set up before the click, which does not return until the file dialog is closed.
  vmtest::OnNextModal<QFileDialog>([this](QFileDialog& files) {
    EXPECT_EQ(files.nameFilters().size(), 3);
    vmtest::AcceptFile(files, QString::fromStdString(Ico));
  });
  QTest::mouseClick(dlg.InstallIconBrowse_Btn, Qt::LeftButton);
  EXPECT_EQ(dlg.InstallIcon_Edit->text().toStdString(), Ico);
  EXPECT_TRUE(Shows(dlg.InstallIcon_Image));
  // The folder is kept with its closing slash.
  EXPECT_EQ(dlg.PictureFolder, Dir.path().toStdString() + "/");
}

TEST_F(PropertiesSSFrmTest, TipsAndHelp)
{
  std::vector<std::string> topics;
  Help::SetTopicOpener([&](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  TPropertiesSSFrm dlg;
  QEvent enter(QEvent::Enter);
  // The event is sent straight to the control, so the test does not depend on where the mouse
  // pointer is.
  QApplication::sendEvent(dlg.InstallIcon_Edit, &enter);
  EXPECT_EQ(dlg.Tips_Label->text().toStdString(), TPropertiesSSFrm::IconTip);
  QApplication::sendEvent(dlg.Trademarks_Edit, &enter);
  EXPECT_EQ(dlg.Tips_Label->text().toStdString(), TPropertiesSSFrm::TextTip);
  QTest::mouseClick(dlg.Help_Btn, Qt::LeftButton);
  QTest::keyClick(&dlg, Qt::Key_F1);
  // The opener refers to the local topics list and has to be removed before that list goes away.
  Help::SetTopicOpener(nullptr);
  EXPECT_EQ(topics, (std::vector<std::string>{"CustomizingPackage", "CustomizingPackage"}));
}

// Under the virtual display: the dialog with both icons loaded, kept as a screenshot.
TEST_F(PropertiesSSFrmTest, ScreenshotWithTwoIcons)
{
  // An unset and an empty variable both skip the test.
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  TPropertiesSSFrm dlg;
  dlg.ShowScene(Scene);
  dlg.IconFileName_Edit->setText(QString::fromStdString(Bmp));
  dlg.InstallIcon_Edit->setText(QString::fromStdString(Ico));
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QTest::qWait(300);
  QDir().mkpath(QString::fromUtf8(artefacts));
  // Takes the whole screen, so that a label's global position can be used directly as a pixel
  // position in the shot. This holds for a screen at the origin with a pixel ratio of 1.
  const QPixmap shot = dlg.screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/packages-properties.png"));
  // The red of the screensaver icon and the green of the installer icon are on the screen.
  const QImage image = shot.toImage();
  const auto at = [&](QLabel* label) {
    const QPoint centre = label->mapToGlobal(label->rect().center());
    return image.pixelColor(centre);
  };
  // Each label's centre shows its icon's centre: the red square in one, and in the other row 16,
  // which is above the transparent part from row 20 on.
  EXPECT_EQ(at(dlg.Icon_Image), QColor(255, 0, 0));
  EXPECT_EQ(at(dlg.InstallIcon_Image), QColor(0, 128, 0));
}

} // namespace
} // namespace vm
