// 3D text frames through the real designer module, and the ways the exchange can fail.
#include "controls/URL.h"
#include "dialogs/OpenGLNotFoundFrm.h"
#include "editor/Text3DBridge.h"
#include "editor/sprite/Frames_support.h"
#include "engine/utils/MemMapStream.h"
#include "platform/SharedMemory.h"
#include "platform/widgets/WindowPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace vm {

using vmtest::Solid;

namespace {

const std::string ModulePath = std::string(VM_BIN_DIR) + "/Glyphon.dll";

// What the test saw of one designer run.
struct TDesignerRun {
  bool Opened = false;
  QString Text;
  intptr_t OpenHandle = 0;
  QRect StartSelection;
};

class Text3DTest : public FramesTest {
protected:
  void SetUp() override
  {
    FramesTest::SetUp();
    SetGlyphonModulePath(ModulePath);
  }
  void TearDown() override
  {
    SetGlyphonModulePath({});
    FramesTest::TearDown();
  }

  // Answers the next designer: a 400 x 300 view, then OK and the crop's OK (after keys on the
  // crop box), or Cancel.
  void Drive(TDesignerRun& run, bool confirm, std::function<void(QWidget* box)> keys = {})
  {
    QTimer::singleShot(300, [this, &run, confirm, keys] {
      QWidget* designer = QApplication::activeModalWidget();
      ASSERT_NE(nullptr, designer);
      run.Opened = true;
      run.OpenHandle = Form->DesignerOpenHandle;
      run.Text = designer->findChild<QLineEdit*>("EditNewText")->text();
      if (!confirm) {
        designer->findChild<QPushButton*>("CancelBtn")->click();
        return;
      }
      designer->findChild<QWidget*>("VisView1")->setFixedSize(400, 300);
      QApplication::processEvents();
      QTimer::singleShot(200, [&run, keys] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(nullptr, dialog);
        QWidget* box = dialog->findChild<QWidget*>("SelectionBox1");
        run.StartSelection = box->geometry();
        if (keys)
          keys(box);
        dialog->findChild<QPushButton*>("OkBtn")->click();
      });
      designer->findChild<QPushButton*>("OkBtn")->click();
    });
  }
};

QSize SizeOf(const TFrame& f)
{
  f.Image->RestoreImage();
  return {f.Image->Width(), f.Image->Height()};
}

} // namespace

// A new design confirmed with the whole picture becomes a 3D-text frame of the crop box;
// the second run starts from the options the first one returned; both load and unload.
TEST_F(Text3DTest, NewDesignAddsAFrameAndTheNextRunStartsWhereTheLastEnded)
{
  TSprite* s = SpriteWith({});
  Form->PicturesDirectory = std::string(300, 'p') + "/";
  TDesignerRun first;
  Drive(first, true, [](QWidget* box) {
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Up, Qt::ShiftModifier);
  });
  Editor->Add3DTextClick();
  EXPECT_TRUE(first.Opened);
  EXPECT_EQ("Simple string", first.Text);
  EXPECT_NE(0, first.OpenHandle);
  EXPECT_EQ(0, Form->DesignerOpenHandle);
  EXPECT_FALSE(GlyphonModuleLoaded());
  EXPECT_EQ(QRect(0, 0, 400, 300), first.StartSelection);
  ASSERT_EQ(1, s->Frames().Count());
  const TFrame& f = *s->Frames()[0];
  EXPECT_EQ(fkText3D, f.Kind);
  EXPECT_EQ(QSize(385, 285), SizeOf(f));
  EXPECT_EQ(0, f.Transparent);
  EXPECT_EQ(clWhite, f.TransparentColor & 0xFFFFFF);
  EXPECT_EQ("Simple string", f.Settings3D[0].Text);
  EXPECT_EQ(399, f.Settings3D[0].SelectionWidth);
  EXPECT_EQ(400, f.Settings3D[0].ViewWidth);
  EXPECT_EQ(2, Editor->PicturesGrid->currentRow() + 1);
  EXPECT_EQ(399, Form->OptionsRecord.LastSelectionWidth);
  EXPECT_EQ(299, Form->OptionsRecord.LastSelectionHeight);
  // The pictures folder reached the designer cut to 255 characters.
  EXPECT_EQ(std::string(255, 'p'), Form->OptionsRecord.TextureFolder);

  TDesignerRun second;
  Drive(second, true);
  Editor->Add3DTextClick();
  EXPECT_TRUE(second.Opened);
  EXPECT_EQ(QRect(0, 0, 399, 299), second.StartSelection);
  EXPECT_EQ(2, s->Frames().Count());
  EXPECT_FALSE(GlyphonModuleLoaded());
}

TEST_F(Text3DTest, CancelAddsNothingAndKeepsTheOptions)
{
  TSprite* s = SpriteWith({Solid(8, 6, clRed)});
  const T3DTextOptionsRecord before = Form->OptionsRecord;
  TDesignerRun run;
  Drive(run, false);
  Editor->Add3DTextClick();
  EXPECT_TRUE(run.Opened);
  EXPECT_EQ(1, s->Frames().Count());
  EXPECT_EQ(WriteOptionsRecord(before)[12], WriteOptionsRecord(Form->OptionsRecord)[12]);
  EXPECT_EQ(before.LastSelectionWidth, Form->OptionsRecord.LastSelectionWidth);
  EXPECT_EQ(before.WindowWidth, Form->OptionsRecord.WindowWidth);
  EXPECT_FALSE(GlyphonModuleLoaded());
}

// Editing a 3D-text frame reopens the designer with its settings; Undo brings the old back.
TEST_F(Text3DTest, EditingReplacesPictureAndSettingsAndUndoRestoresThem)
{
  TSprite* s = SpriteWith({});
  T3DTextSettingsRecord old = T3DTextSettingsRecord::Defaults();
  old.Text = "Old words";
  TBitmap picture = Solid(10, 10, clRed);
  s->Add3DTextFrame(old, picture, clWhite, 0);
  Editor->LoadSprite(s, 0);
  SelectRow(1);
  TDesignerRun run;
  Drive(run, true);
  Editor->EditFrameClick();
  EXPECT_EQ("Old words", run.Text);
  ASSERT_EQ(1, Scene().Sprites[0]->Frames().Count());
  EXPECT_EQ(QSize(386, 286), SizeOf(*Scene().Sprites[0]->Frames()[0]));
  EXPECT_EQ(400, Scene().Sprites[0]->Frames()[0]->Settings3D[0].ViewWidth);
  EXPECT_EQ(LastUndoCaption(), "Change 3D Text");
  Form->UndoButtonClick();
  const TFrame& back = *Scene().Sprites[0]->Frames()[0];
  EXPECT_EQ(QSize(10, 10), SizeOf(back));
  EXPECT_EQ(old, back.Settings3D[0]);
}

// Switching back to the builder while the designer runs brings forward the module's window
// of the moment: the designer, then its "Image Size" dialog. With no designer open the builder
// raises nothing.
TEST_F(Text3DTest, ActivatingTheBuilderBringsTheDesignerWindowForward)
{
  SpriteWith({});
  // The window the user had switched to, owned by whatever is modal so the modality lets it
  // take the focus.
  QPointer<QWidget> elsewhere;
  const auto switchAwayAndBack = [&](QWidget* owner) {
    delete elsewhere.data();
    elsewhere = new QWidget(owner, Qt::Window);
    elsewhere->setWindowTitle(QStringLiteral("Elsewhere"));
    elsewhere->resize(120, 80);
    elsewhere->show();
    const bool away = QTest::qWaitFor([&] {
      elsewhere->activateWindow();
      return QApplication::activeWindow() == elsewhere;
    });
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QApplication::processEvents();
    return away ? QApplication::activeWindow() : nullptr;
  };
  QWidget* designer = nullptr;
  QWidget* imageSize = nullptr;
  QWidget* activeOverDesigner = nullptr;
  QWidget* activeOverImageSize = nullptr;
  QTimer::singleShot(300, [&] {
    designer = QApplication::activeModalWidget();
    ASSERT_NE(nullptr, designer);
    activeOverDesigner = switchAwayAndBack(designer);
    designer->findChild<QWidget*>("VisView1")->setFixedSize(400, 300);
    QApplication::processEvents();
    QTimer::singleShot(200, [&] {
      imageSize = QApplication::activeModalWidget();
      ASSERT_NE(nullptr, imageSize);
      activeOverImageSize = switchAwayAndBack(imageSize);
      imageSize->findChild<QPushButton*>("OkBtn")->click();
    });
    designer->findChild<QPushButton*>("OkBtn")->click();
  });
  Editor->Add3DTextClick();
  EXPECT_EQ(designer, activeOverDesigner);
  ASSERT_NE(designer, imageSize);
  EXPECT_EQ(imageSize, activeOverImageSize);
  EXPECT_EQ(0, Form->DesignerOpenHandle);
  QWidget* afterwards = switchAwayAndBack(nullptr);
  EXPECT_NE(nullptr, afterwards);
  EXPECT_EQ(elsewhere.data(), afterwards);
  delete elsewhere.data();
}

// Without a usable module the user learns why, and nothing is added.
TEST_F(Text3DTest, AModuleThatCannotBeUsedShowsOpenGLNotFound)
{
  const struct {
    std::string Path;
    std::string Message;
    bool LinkShown;
  } cases[] = {
      {std::string(VM_BIN_DIR) + "/NoSuchModule.dll",
       "Can't load \"Glyphon.dll\"\nProbably you need to install OpenGL library (Opengl32.dll "
       "and Glu32.dll).\nYou can download it from:\n",
       true},
      {std::string(VM_BIN_DIR) + "/../tests/glyphon_without_handle.dll",
       "Can't find GetFormHandle function in DLL.", false},
  };
  TSprite* s = SpriteWith({});
  for (const auto& c : cases) {
    SetGlyphonModulePath(c.Path);
    std::string message, caption, link;
    bool linkShown = !c.LinkShown;
    Answer = [&](QDialog& d) {
      auto& dialog = dynamic_cast<TOpenGL_not_Found_Frm&>(d);
      caption = d.windowTitle().toStdString();
      message = dialog.LabelMessage->text().toStdString();
      linkShown = !dialog.URL1->isHidden();
      link = dialog.URL1->text().toStdString();
      // Centred on the screen, a fixed dialog border.
      const QPoint off = d.frameGeometry().center() - AvailableArea(&d).center();
      EXPECT_LE(off.manhattanLength(), 8); // the frame is estimated off screen
      EXPECT_EQ(d.minimumSize(), d.maximumSize());
      return int(QDialog::Accepted);
    };
    Editor->Add3DTextClick();
    EXPECT_EQ("OpenGL not found", caption) << c.Path;
    EXPECT_EQ(c.Message, message);
    EXPECT_EQ(c.LinkShown, linkShown);
    EXPECT_EQ(TOpenGL_not_Found_Frm::DefaultAddress, link);
    EXPECT_EQ(0, s->Frames().Count());
    EXPECT_FALSE(GlyphonModuleLoaded());
  }
}

// The picture's size comes from the module and the block is outside bytes: every bad case
// raises before anything is mapped past what is there.
TEST(Text3DBridgeTest, APictureThatCannotBeReadRaises)
{
  TBitmap good(3, 2, pf24bit);
  TMemoryStream bmp;
  good.SaveToStream(bmp);
  const auto bmpSize = static_cast<int32_t>(bmp.Size());
  std::vector<uint8_t> noBmp(200, 'x');
  const struct {
    const char* Name;
    const void* Bytes;
    int32_t Written;
    int32_t Claimed;
  } cases[] = {
      {"shorter than the size", bmp.Memory(), bmpSize, bmpSize + 4096},
      {"size 0", bmp.Memory(), bmpSize, 0},
      {"size above the cap", bmp.Memory(), bmpSize, static_cast<int32_t>(MaxGlyphonImageSize + 1)},
      {"negative size", bmp.Memory(), bmpSize, -5},
      {"no BMP", noBmp.data(), 200, 200},
      {"no block at all", nullptr, 0, bmpSize},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TMemMapStream> block;
    if (c.Bytes) {
      block = std::make_unique<TMemMapStream>("", GlyphonBlockName, c.Written);
      block->WriteBuffer(c.Bytes, c.Written);
    }
    TBitmap bitmap;
    EXPECT_ANY_THROW(ReadGlyphonPicture(c.Claimed, bitmap)) << c.Name;
  }
  // The same block read with its true size is a picture.
  TMemMapStream block("", GlyphonBlockName, bmpSize);
  block.WriteBuffer(bmp.Memory(), bmpSize);
  TBitmap bitmap;
  ReadGlyphonPicture(bmpSize, bitmap);
  EXPECT_EQ(3, bitmap.Width());
  EXPECT_EQ(2, bitmap.Height());
}

} // namespace vm
