#include "controls/OpenGraphicDialog.h"

#include "dialogs/Modal_support.h"
#include "engine/Moving.h"
#include "engine/Scene.h"
#include "engine/SceneFixtures_support.h"
#include "engine/Sprite.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/GifFile.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/AviFile.h"
#include "platform/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/WholeWindow_support.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vm {
namespace {

using vmtest::AddPictureSprite;
using vmtest::Solid;

class OpenGraphicDialogTest : public testing::Test {
protected:
  void SetUp() override { SetMessageBoxHandler(&Boxes); }
  void TearDown() override { SetMessageBoxHandler(nullptr); }
  std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
  std::string Label(const std::string& name)
  {
    Dlg.DoSelectionChange(QString::fromStdString(Path(name)));
    return Dlg.PictureLabel->text().toStdString();
  }
  // Clicks a file in the shown dialog's list once its folder has been listed; true when the
  // label then reads as expected.
  bool SelectInDialog(const char* name, const char* label)
  {
    auto* view = Dlg.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view)
      return false;
    return QTest::qWaitFor(
        [&] {
          const QAbstractItemModel* model = view->model();
          for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            if (index.data().toString() == QString::fromUtf8(name)) {
              view->scrollTo(index);
              QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                view->visualRect(index).center());
            }
          }
          return Dlg.PictureLabel->text() == QString::fromUtf8(label);
        },
        10000);
  }
  void WriteAvi(const std::string& name, TPixelFormat pf)
  {
    TRecordingAviSaveOptions raw;
    IAviSaveOptionsHandler* previous = GetAviSaveOptionsHandler();
    SetAviSaveOptionsHandler(&raw);
    TBitmap b(32, 24, pf);
    TAVIObject avi;
    const PAVIFILE file = avi.CreateFile(Path(name), 10);
    const PAVISTREAM s = avi.CreateVideoStream(file, b);
    for (int i = 0; i < 3; ++i)
      avi.WriteFrame(file, s, AVIIF_KEYFRAME, i, b);
    avi.ReleaseStream(s);
    avi.CloseFile(file);
    SetAviSaveOptionsHandler(previous);
  }
  void WriteScene(const std::string& name, bool preview, int32_t version = 16)
  {
    TVistamorScene_VM scene;
    scene.Width = 120;
    scene.Height = 90;
    scene.StepsPerPass = 40;
    scene.WritePreview = preview ? 1 : 0;
    TBitmap picture = Solid(20, 10, RGB(200, 10, 10));
    TSprite* sprite = AddPictureSprite(scene, picture, 0, 0);
    sprite->Motion->AddStepWithParams(vmtest::FixedAt(10, 10), sprite);
    TFileStream file(Path(name), fmCreate);
    SceneWriteVersion = version;
    scene.SaveToStream(file, 0, 65000);
    ASSERT_FALSE(scene.Failed);
  }

  QTemporaryDir Dir;
  TRecordingMessageBox Boxes;
  TOpenGraphicDialog Dlg;
};

TEST_F(OpenGraphicDialogTest, LabelsDescribeThePreviewedFile)
{
  TBitmap bmp(640, 480, pf8bit);
  bmp.SaveToFile(Path("X.BMP"));
  {
    TGifFile gif;
    for (int i = 0; i < 12; ++i) {
      TBitmap frame(100, 50, pf8bit);
      gif.AddGraphic(frame);
    }
    gif.SaveToFile(Path("twelve.gif"));
  }
  WriteAvi("paletted.avi", pf8bit);
  WriteAvi("true.avi", pf24bit);
  WriteScene("stored.vmd", true);
  WriteScene("drawn.VMD", false);
  QFile damaged(QString::fromStdString(Path("damaged.bmp")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("BM\x10\x00");
  damaged.close();

  struct Case {
    const char* File;
    const char* Label;
  };
  for (const Case& c :
       {Case{"X.BMP", " (640x480),256 col."}, Case{"twelve.gif", " (100x50),12 fr.,256 col."},
        Case{"paletted.avi", " (32x24),3 fr.,256 col."},
        Case{"true.avi", " (32x24),3 fr.,16 mil. col."},
        Case{"drawn.VMD", " (120x90),40 fr.,RGB col."}, Case{"damaged.bmp", "Picture:"},
        Case{"missing.bmp", "Picture:"}}) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(Label(c.File), c.Label);
    EXPECT_EQ(Dlg.PreviewButton->isEnabled(), std::string(c.Label) != "Picture:");
  }
  // The stored preview picture, in its own colours.
  EXPECT_EQ(Label("stored.vmd").substr(0, 10), " (120x90),");
  EXPECT_FALSE(Dlg.Picture->Empty());

  // Unticking the box clears the preview.
  Label("X.BMP");
  Dlg.PreviewBox->setChecked(false);
  EXPECT_EQ(Dlg.PictureLabel->text().toStdString(), "Picture:");
  EXPECT_TRUE(Dlg.Picture->Empty());
  EXPECT_FALSE(Dlg.PreviewButton->isEnabled());
}

// A scene without a stored picture shows its first step drawn, whatever its format version:
// versions 1 and 2 keep their sprites ahead of the settings, later ones after them. Versions
// up to 5 store no size: the preview's own 640 x 480 stands.
TEST_F(OpenGraphicDialogTest, EveryVersionWithoutAStoredPictureShowsItsFirstStep)
{
  for (const int32_t version : {1, 2, 3, 5, 6, 8, 14, 16}) {
    SCOPED_TRACE(version);
    const std::string name = "v" + std::to_string(version) + ".vmd";
    WriteScene(name, false, version);
    EXPECT_EQ(Label(name),
              version > 5 ? " (120x90),40 fr.,RGB col." : " (640x480),40 fr.,RGB col.");
    ASSERT_FALSE(Dlg.Picture->Empty());
    int spritePixels = 0;
    for (int y = 0; y < Dlg.Picture->Height(); ++y)
      for (int x = 0; x < Dlg.Picture->Width(); ++x)
        spritePixels += (Dlg.Picture->Pixel(x, y) & 0xFFFFFF) == RGB(200, 10, 10) ? 1 : 0;
    EXPECT_EQ(spritePixels, 20 * 10);
  }
}

// The project's AVI writer stores 15- and 16-bit pictures as 24-bit frames; the frame header's
// bit counts map as the table says.
TEST(OpenGraphicDialog, AviBitCountsGiveTheirColourTexts)
{
  const std::pair<int, const char*> cases[] = {{1, "2"},         {4, "16"},   {8, "256"},
                                               {15, "32K"},      {16, "RGB"}, {24, "16 mil."},
                                               {32, "4.3 bil."}, {12, "RGB"}};
  for (const auto& [bits, text] : cases)
    EXPECT_EQ(ColorText(PixelFormatCodeOfBits(bits)), text) << bits;
}

TEST_F(OpenGraphicDialogTest, SpecialFilesAreNotPreviewed)
{
  ASSERT_EQ(mkfifo(Path("pipe.bmp").c_str(), 0600), 0);
  EXPECT_EQ(Label("pipe.bmp"), "Picture:");
}

TEST_F(OpenGraphicDialogTest, LargePicturesShrinkFromTheTopLeft)
{
  EXPECT_EQ(PreviewPlacement(300, 100, 150, 150), QRect(0, 0, 150, 50));
  EXPECT_EQ(PreviewPlacement(100, 300, 150, 150), QRect(0, 0, 50, 150));
  EXPECT_EQ(PreviewPlacement(100, 50, 150, 150), QRect(25, 50, 100, 50));

  // As painted.
  Dlg.PaintBox->resize(150, 150);
  *Dlg.Picture = Solid(300, 100, RGB(255, 0, 0));
  const QImage shown = Dlg.PaintBox->grab().toImage();
  EXPECT_EQ(shown.pixelColor(149, 49), QColor(255, 0, 0));
  EXPECT_NE(shown.pixelColor(149, 50), QColor(255, 0, 0));
}

// The real dialog: the name filter finds an upper-case extension and a selection previews it.
TEST_F(OpenGraphicDialogTest, SelectingInTheDialogPreviews)
{
  TBitmap bmp(64, 32, pf8bit);
  bmp.SaveToFile(Path("SHOT.BMP"));
  EXPECT_EQ(Dlg.nameFilters().front().toStdString(),
            "All Supported Formats (*.bmp *.gif *.jpg *.avi)");
  Dlg.setDirectory(Dir.path());
  Dlg.show();
  EXPECT_TRUE(SelectInDialog("SHOT.BMP", " (64x32),256 col."));
  Dlg.hide();
}

// The list of file types, as the user reads it: every pattern once, whether the caption names
// its patterns or not, in this dialog as in the plain file dialogs that take the same filters.
TEST_F(OpenGraphicDialogTest, FileTypesShowEachPatternOnce)
{
  const auto shown = [](QFileDialog& dialog) {
    QStringList texts;
    if (const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
  };
  EXPECT_EQ(shown(Dlg),
            (QStringList{"All Supported Formats (*.bmp *.gif *.jpg *.avi)",
                         "Windows Bitmap (*.bmp)", "CompuServe Bitmap (*.gif)",
                         "JPEG Bitmap (*.jpg)", "Video for Windows (*.avi)", "All Files (*)"}));
  Dlg.SetFilter("Animation data file (*.vmd)|*.vmd|All Files (*.*)|*.*");
  EXPECT_EQ(shown(Dlg), (QStringList{"Animation data file (*.vmd)", "All Files (*)"}));

  QFileDialog plain;
  plain.setOption(QFileDialog::DontUseNativeDialog);
  plain.setNameFilters(ToNameFilters("Palette File [*.pal]|*.pal|Sounds (*.wav; *.MID)|*.wav;*.mid|"
                                     "Pictures (*.bmp)|*.bmp;*.gif"));
  EXPECT_EQ(shown(plain), (QStringList{"Palette File (*.pal)", "Sounds (*.wav *.mid)",
                                       "Pictures (*.bmp) (*.bmp *.gif)"}));
}

// Run modally as the program does, in the detail view: every column of the file list, Size
// and Date Modified too, fits the list beside the preview panel, and the dialog is on screen.
TEST_F(OpenGraphicDialogTest, DetailColumnsFitBesideThePreview)
{
  Dlg.setDirectory(Dir.path());
  Dlg.setViewMode(QFileDialog::Detail);
  bool checked = false;
  vmtest::OnNextModal<TOpenGraphicDialog>([&](TOpenGraphicDialog& d) {
    checked = true;
    QTest::qWait(20);
    EXPECT_TRUE(vmtest::OnScreen(&d));
    const auto* tree = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->isVisible());
    const QHeaderView* header = tree->header();
    int shown = 0;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i))
        continue;
      ++shown;
      EXPECT_LE(header->sectionViewportPosition(i) + header->sectionSize(i),
                tree->viewport()->width())
          << header->model()->headerData(i, Qt::Horizontal).toString().toStdString();
      EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
          << header->model()->headerData(i, Qt::Horizontal).toString().toStdString();
    }
    EXPECT_GE(shown, 4);
    EXPECT_EQ(vmtest::CutCaptions(&d).join(QStringLiteral("; ")).toStdString(), "");
    d.reject();
  });
  EXPECT_EQ(Dlg.exec(), int(QDialog::Rejected));
  EXPECT_TRUE(checked);
}

// Under a real X server (VM_SCREENSHOT_DIR set): the dialog previewing a GIF, kept as a picture.
TEST_F(OpenGraphicDialogTest, ScreenshotOfAGifPreview)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  {
    TGifFile gif;
    for (int i = 0; i < 4; ++i) {
      TBitmap frame = Solid(120, 80, RGB(40 * i, 120, 200));
      frame.SetPixelFormat(pf8bit);
      gif.AddGraphic(frame);
    }
    gif.SaveToFile(Path("clip.gif"));
  }
  Dlg.setDirectory(Dir.path());
  Dlg.resize(760, 420);
  Dlg.show();
  ASSERT_TRUE(SelectInDialog("clip.gif", " (120x80),4 fr.,256 col."));
  QTest::qWait(500);
  QDir().mkpath(QString::fromUtf8(artefacts));
  const QPixmap shot = Dlg.screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + QStringLiteral("/open-dialog-preview.png")));
  // The first image's colour is on the screen, in the middle of the preview.
  const QImage image = shot.toImage();
  const QPoint inBox = Dlg.PaintBox->mapToGlobal(Dlg.PaintBox->rect().center());
  const TColor c = Dlg.Picture->Pixel(60, 40);
  EXPECT_EQ(image.pixelColor(inBox), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  Dlg.hide();
}

} // namespace
} // namespace vm
