// The main window's commands on the pictures of the whole scene: conversions, the animation's
// palette, Escape and Undo, and the copies of the scene's and the background's picture.

#include "controls/OpenGraphicDialog.h"
#include "controls/SaveFileDialog.h"
#include "dialogs/ConvertToPalettedForm.h"
#include "dialogs/EditPaletteForm.h"
#include "dialogs/InfoForm.h"
#include "dialogs/Modal_support.h"
#include "editor/sprite/Frames_support.h"
#include "engine/imaging/CreatePalette.h"
#include "output/ExportFrm.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>

namespace vm {
namespace {

using vmtest::OnNextModal;
using vmtest::Solid;

TBitmap TwoColours(int w, int h, TColor left, TColor right, TPixelFormat format)
{
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, x < w / 2 ? left : right);
  b.SetPixelFormat(format);
  return b;
}

class SceneImagesTest : public FramesTest {
protected:
  void SetUp() override
  {
    FramesTest::SetUp();
    Form->CreateExportWindow();
  }
  // A fresh window for the next case of a table.
  void NewForm()
  {
    Form.reset();
    Form = std::make_unique<TFramesMainForm>();
    Show(*Form);
    Editor = Form->EditPictureFrm;
    Form->CreateExportWindow();
  }
  // Two sprites of different formats and a 24-bit background picture of two colours.
  void MakeScene(int sprites = 2)
  {
    const TColor colours[][2] = {{clRed, clBlue}, {clLime, clYellow}, {clFuchsia, clAqua}};
    for (int i = 0; i < sprites; ++i) {
      const TPixelFormat format = i % 2 == 0 ? pf24bit : pf32bit;
      SpriteWith({TwoColours(6, 4, colours[i][0], colours[i][1], format),
                  TwoColours(4, 6, colours[i][1], colours[i][0], format)});
    }
    TVistamorScene& s = Scene();
    s.BackgroundKind = 2;
    s.PicturePlacement = 1;
    s.BackgroundPicture.Assign(TwoColours(8, 8, clGreen, clNavy, pf24bit));
    s.SetBackground(true, 2, nullptr, 1, s.FillColor2, s.FillColor1, s.BackgroundFile);
    Form->Undo->Clear();
    Form->SetModified(false);
  }
  std::vector<TFrame*> AllFrames()
  {
    std::vector<TFrame*> frames;
    for (const auto& s : Scene().Sprites)
      for (const auto& f : s->Frames())
        frames.push_back(f.get());
    return frames;
  }
  std::vector<uint8_t> Whole()
  {
    TMemoryStream m;
    Scene().SaveUncompressed(m);
    m.SetPosition(0);
    return m.ReadBytes(m.Size());
  }
  int UndoCount()
  {
    int n = 0;
    // Counting empties the journal: only for the end of a test.
    while (!Form->Undo->IsEmpty()) {
      Form->Undo->UndoLast();
      ++n;
    }
    return n;
  }
  static std::vector<TColor> Rgb(std::vector<TColor> colors)
  {
    for (TColor& c : colors)
      c &= 0xFFFFFF;
    return colors;
  }
};

// One palette for everything: every frame and the background are 8-bit on exactly the palette,
// and every pixel keeps its colour where the palette has it.
TEST_F(SceneImagesTest, OnePaletteKindsConvertEveryFrameAndTheBackground)
{
  TLogPalette custom;
  custom.NumEntries = 256;
  for (int i = 0; i < 256; ++i)
    custom.Entries[static_cast<std::size_t>(i)] = RGB(i, 255 - i, 7);
  custom.Entries[1] = clRed;
  const struct {
    int Kind;
    std::vector<TColor> Palette;
  } cases[] = {
      {pkBrowser, CreateStandardPalette(0)->Colors()},
      {pkStandardVGA, CreateStandardPalette(1)->Colors()},
      {pkGrayscale, CreateStandardPalette(3)->Colors()},
      {pkCustom, custom.Colors()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    NewForm();
    Form->ExportFrm->CustomPalette = custom;
    MakeScene();
    Form->ConvertSceneToPalette(c.Kind, 256);
    for (TFrame* f : AllFrames()) {
      f->Image->RestoreImage();
      ASSERT_EQ(f->Image->PixelFormat(), pf8bit);
      EXPECT_EQ(Rgb(f->Image->Palette()), Rgb(c.Palette));
    }
    EXPECT_EQ(Scene().BackgroundPicture.PixelFormat(), pf8bit);
    EXPECT_EQ(Rgb(Scene().BackgroundPicture.Palette()), Rgb(c.Palette));
    // Red is among the VGA colours and in the custom table; the first frame keeps it.
    if (c.Kind == pkStandardVGA || c.Kind == pkCustom) {
      EXPECT_EQ(PixelOf(*AllFrames()[0], 0, 0), clRed);
    }
    EXPECT_EQ(Form->Undo->Current.Caption, "Convert to 256 colors");
  }
}

// Optimized and adaptive palettes come from the colours of the whole scene, background
// included: adaptive ones keep every colour exactly, optimized ones to their 5-bit buckets.
// Kinds 8 and 9 give every frame its own palette of at most the count; the background stays.
TEST_F(SceneImagesTest, OptimizedPalettesHoldTheColoursOfTheScene)
{
  const TColor sceneColours[] = {clRed, clBlue, clLime, clYellow, clGreen, clNavy};
  auto near = [](TColor a, TColor b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
        return false;
    return true;
  };
  for (int kind : {pkOptimized, pkAdaptive, pkDifferentOptimized, pkDifferentAdaptive}) {
    SCOPED_TRACE(kind);
    NewForm();
    MakeScene();
    const bool exact = kind == pkAdaptive || kind == pkDifferentAdaptive;
    const bool own = kind == pkDifferentOptimized || kind == pkDifferentAdaptive;
    Form->ConvertSceneToPalette(kind, own ? 4 : 16);
    for (TFrame* f : AllFrames()) {
      f->Image->RestoreImage();
      ASSERT_EQ(f->Image->PixelFormat(), pf8bit);
      if (own) {
        EXPECT_LE(f->Image->Palette().size(), 4u);
      }
    }
    const TColor lime = PixelOf(*AllFrames()[2], 0, 0);
    EXPECT_TRUE(exact ? lime == clLime : near(lime, clLime)) << std::hex << lime;
    if (own) {
      EXPECT_NE(Rgb(AllFrames()[0]->Image->Palette()), Rgb(AllFrames()[2]->Image->Palette()));
      EXPECT_EQ(Scene().BackgroundPicture.PixelFormat(), pf24bit);
      continue;
    }
    // One palette of the scene's six colours.
    const std::vector<TColor> palette = Rgb(AllFrames()[0]->Image->Palette());
    for (TColor c : sceneColours)
      EXPECT_TRUE(std::any_of(palette.begin(), palette.end(),
                              [&](TColor p) { return exact ? p == c : near(p, c); }))
          << std::hex << c;
    EXPECT_EQ(Scene().BackgroundPicture.PixelFormat(), pf8bit);
  }
}

TEST_F(SceneImagesTest, RgbDepthsTurnEveryFrameAndTheBackgroundTo24Bits)
{
  MakeScene();
  Scene().BackgroundPicture.SetPixelFormat(pf8bit);
  const struct {
    int Tag;
    TPixelFormat Format;
  } cases[] = {{15, pf15bit}, {16, pf16bit}, {24, pf24bit}, {32, pf32bit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tag);
    Form->ConvertToRGB(c.Tag);
    for (TFrame* f : AllFrames()) {
      f->Image->RestoreImage();
      EXPECT_EQ(f->Image->PixelFormat(), c.Format);
    }
    EXPECT_EQ(Scene().BackgroundPicture.PixelFormat(), pf24bit);
    EXPECT_EQ(Form->Undo->Current.Caption, "Convert to RGB");
  }
  EXPECT_EQ(PixelOf(*AllFrames()[0], 5, 0), clBlue);
}

// Undo of a whole-scene change restores the scene byte for byte, from one entry.
TEST_F(SceneImagesTest, UndoRestoresTheWholeSceneFromOneEntry)
{
  MakeScene();
  const std::vector<uint8_t> before = Whole();
  for (const std::function<void()>& change : std::vector<std::function<void()>>{
           [this] { Form->ConvertSceneToPalette(pkStandardVGA, 256); },
           [this] { Form->ConvertSceneToPalette(pkDifferentAdaptive, 8); },
           [this] { Form->ConvertToRGB(15); }}) {
    change();
    EXPECT_NE(Whole(), before);
    EXPECT_TRUE(Form->Modified);
    Form->UndoButtonClick();
    EXPECT_TRUE(Form->Undo->IsEmpty());
    EXPECT_EQ(Whole(), before);
  }
}

// Escape during the loop stops after the sprite being converted: what is done stays done, and
// Undo restores all.
TEST_F(SceneImagesTest, EscapeStopsAfterTheCurrentSprite)
{
  const struct {
    const char* Name;
    std::function<void(TMainForm&)> Run;
    TPixelFormat Converted;
    int EscapeAfter; // the user presses Escape once this many sprites are converted
  } cases[] = {
      {"rgb", [](TMainForm& f) { f.ConvertToRGB(16); }, pf16bit, 1},
      {"256", [](TMainForm& f) { f.ConvertSceneToPalette(pkGrayscale, 256); }, pf8bit, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NewForm();
    MakeScene(3);
    const std::vector<uint8_t> before = Whole();
    auto converted = [&] {
      int n = 0;
      for (const auto& s : Scene().Sprites) {
        s->Frames()[1]->Image->RestoreImage();
        n += s->Frames()[1]->Image->PixelFormat() == c.Converted;
      }
      return n;
    };
    bool pressed = false;
    Form->OnProgress = [&](int) {
      if (!pressed && converted() == c.EscapeAfter) {
        pressed = true;
        QTest::keyClick(Form.get(), Qt::Key_Escape);
      }
    };
    CancelRequested = 1; // a stale Escape from before the command does not stop it
    c.Run(*Form);
    Form->OnProgress = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(converted(), c.EscapeAfter);
    EXPECT_EQ(CancelRequested, 0);
    Form->UndoButtonClick();
    EXPECT_EQ(Whole(), before);
  }
}

// Escape while the scene is being recorded for Undo: the command stops before any change and
// leaves no record behind, so the Undo of an earlier change still restores the whole scene.
TEST_F(SceneImagesTest, EscapeWhileTheSceneIsRecordedLeavesNoRecord)
{
  MakeScene(3);
  const std::vector<uint8_t> before = Whole();
  Form->ConvertToRGB(16);
  const std::vector<uint8_t> converted = Whole();
  ASSERT_NE(converted, before);
  bool pressed = false;
  Form->OnProgress = [&](int) {
    // The first report of the command is the snapshot's first sprite.
    if (!pressed) {
      pressed = true;
      QTest::keyClick(Form.get(), Qt::Key_Escape);
    }
  };
  Form->ConvertSceneToPalette(pkGrayscale, 256);
  Form->OnProgress = nullptr;
  EXPECT_TRUE(pressed);
  EXPECT_EQ(Whole(), converted);
  EXPECT_EQ(CancelRequested, 0);
  Form->UndoButtonClick();
  EXPECT_EQ(Whole(), before);
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

// Through the dialog: the choice goes back to the window, Cancel changes nothing.
TEST_F(SceneImagesTest, ConvertDialogChoiceIsKeptAndCancelChangesNothing)
{
  MakeScene();
  OnNextModal<TConvertToPalettedForm>([](TConvertToPalettedForm& d) {
    d.GrayscaleRadio->setChecked(true);
    d.CancelBtn->click();
  });
  Form->Convertallframesto256colorspalettedimages1Click();
  EXPECT_TRUE(Form->Undo->IsEmpty());
  EXPECT_FALSE(Form->Modified);

  OnNextModal<TConvertToPalettedForm>([](TConvertToPalettedForm& d) {
    d.StandardVGARadio->setChecked(true);
    d.OkBtn->click();
  });
  Form->ConvertAllTo256Item->trigger();
  EXPECT_EQ(Form->PaletteSettings.PaletteKind, pkStandardVGA);
  EXPECT_EQ(Rgb(AllFrames()[1]->Image->Palette()), Rgb(CreateStandardPalette(1)->Colors()));
  EXPECT_EQ(Form->Undo->Current.Caption, "Convert to 256 colors");
}

// The palette edit re-encodes every frame through a GIF even when nothing changed; an edited
// entry recolours its pixels in every frame and the background.
TEST_F(SceneImagesTest, PaletteEditReencodesEveryFrameInOneEntry)
{
  MakeScene();
  Form->ConvertSceneToPalette(pkStandardVGA, 256);
  Form->Undo->Clear();
  Form->RefreshCommands();
  ASSERT_TRUE(Form->EditPalette1->isEnabled());

  OnNextModal<TEditPaletteForm>([](TEditPaletteForm& d) {
    EXPECT_FALSE(d.SetToAllCheckBox->isVisible());
    d.OkBtn->click();
  });
  Form->EditPalette1->trigger();
  EXPECT_EQ(Form->Undo->Current.Caption, "Change Palette");
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(PixelOf(*AllFrames()[0], 0, 0), clRed);

  const std::vector<TColor> palette = TExportFrm::GetScenePalette(&Scene());
  std::vector<TColor> edited = palette;
  for (TColor& c : edited)
    if ((c & 0xFFFFFF) == clRed)
      c = RGB(1, 2, 3);
  Form->ApplyAnimationPalette(Rgb(edited));
  // The GIF builder numbers the colours itself: the red pixels take the colour of whatever
  // index they got, and red is gone from every frame.
  for (TFrame* f : AllFrames()) {
    f->Image->RestoreImage();
    EXPECT_EQ(f->Image->PixelFormat(), pf8bit);
  }
  EXPECT_NE(PixelOf(*AllFrames()[0], 0, 0), PixelOf(*AllFrames()[0], 5, 0));
}

// Copy To with "x.png" writes x.bmp, asking first when x.bmp exists; the scene's picture is
// the scene's size.
TEST_F(SceneImagesTest, CopyToWritesTheBmpNameAndAsksBeforeReplacingIt)
{
  MakeScene();
  ASSERT_TRUE(Form->SetSceneSize(40, 30));
  const QString png = QString::fromStdString(Path("x.png"));
  const QString bmp = QString::fromStdString(Path("x.bmp"));
  OnNextModal<TSaveFileDialog>([png](TSaveFileDialog& d) {
    EXPECT_EQ(vmtest::EnterNameAndAnswer(d, png, QMessageBox::No), QString());
  });
  Form->CopyTo1Click();
  ASSERT_TRUE(QFile::exists(bmp));
  EXPECT_FALSE(QFile::exists(png));
  TBitmap written;
  written.LoadFromFile(bmp.toStdString());
  EXPECT_EQ(written.Width(), 40);
  EXPECT_EQ(written.Height(), 30);

  // The background's picture over the existing x.bmp: No keeps the file, Yes replaces it.
  QString asked;
  OnNextModal<TSaveFileDialog>([png, &asked](TSaveFileDialog& d) {
    asked = vmtest::EnterNameAndAnswer(d, png, QMessageBox::No);
    d.reject();
  });
  Form->CopyBackgroundTo1Click();
  EXPECT_TRUE(asked.contains(QStringLiteral("x.bmp")));
  written.LoadFromFile(bmp.toStdString());
  EXPECT_EQ(written.Width(), 40);
  OnNextModal<TSaveFileDialog>(
      [png](TSaveFileDialog& d) { vmtest::EnterNameAndAnswer(d, png, QMessageBox::Yes); });
  Form->CopyBackgroundTo1Click();
  written.LoadFromFile(bmp.toStdString());
  EXPECT_EQ(written.Width(), 8);
  EXPECT_EQ(written.Pixel(7, 0) & 0xFFFFFF, clNavy);
}

TEST_F(SceneImagesTest, CopiesPutTheScenesAndTheBackgroundsPictureOnTheClipboard)
{
  MakeScene();
  ASSERT_TRUE(Form->SetSceneSize(40, 30));
  Form->Copy2Click();
  QImage image = QApplication::clipboard()->image();
  EXPECT_EQ(image.size(), QSize(40, 30));
  Form->CopyBackground1Click();
  image = QApplication::clipboard()->image();
  EXPECT_EQ(image.size(), QSize(8, 8));
  EXPECT_EQ(image.pixel(7, 0) & 0xFFFFFF, 0x000080u);
}

// The item of a menu path ("Flip Frames", "Horizontally") below a menu.
QAction* MenuItem(QMenu* menu, std::initializer_list<const char*> path)
{
  QAction* found = nullptr;
  for (const char* caption : path) {
    found = nullptr;
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
      if (a->text() == QString::fromUtf8(caption))
        found = a;
    if (!found)
      return nullptr;
    menu = found->menu();
  }
  return found;
}

// "Paste From..." loads a new background picture into the scene's background, keeping its
// placement and colours, as one undoable change; a cancelled choice changes nothing.
TEST_F(SceneImagesTest, PasteFromLoadsTheBackgroundPicture)
{
  MakeScene();
  const TColor fill1 = Scene().FillColor1, fill2 = Scene().FillColor2;
  const std::string old = Path("old.bmp");
  TwoColours(8, 8, clGreen, clNavy, pf24bit).SaveToFile(old);
  Scene().SetBackground(false, 2, nullptr, 2, fill2, fill1, old);
  Form->Undo->Clear();
  Form->SetModified(false);
  const std::string file = Path("garden.bmp");
  TwoColours(10, 6, clMaroon, clTeal, pf24bit).SaveToFile(file);
  QAction* paste = MenuItem(Form->EditMenu, {"Copy Background Picture", "Paste From..."});
  ASSERT_TRUE(paste);

  const std::vector<uint8_t> before = Whole();
  OnNextModal<TOpenGraphicDialog>([](TOpenGraphicDialog& d) { d.reject(); });
  paste->trigger();
  EXPECT_EQ(Whole(), before);
  EXPECT_TRUE(Form->Undo->IsEmpty());

  OnNextModal<TOpenGraphicDialog>(
      [&file](TOpenGraphicDialog& d) { vmtest::AcceptFile(d, QString::fromStdString(file)); });
  paste->trigger();
  EXPECT_EQ(Scene().BackgroundFile, file);
  EXPECT_EQ(Scene().PicturePlacement, 2);
  EXPECT_EQ(Scene().FillColor1, fill1);
  EXPECT_EQ(Scene().FillColor2, fill2);
  ASSERT_EQ(Scene().BackgroundPicture.Width(), 10);
  EXPECT_EQ(Scene().BackgroundPicture.Pixel(9, 0) & 0xFFFFFF, clTeal);
  EXPECT_EQ(Form->Undo->Current.Caption, "Change Animation Properties");
  EXPECT_TRUE(Form->Modified);
  Form->UndoButtonClick();
  EXPECT_EQ(Scene().BackgroundFile, old);
  // The old picture is back in view, not only its name.
  ASSERT_EQ(Scene().BackgroundPicture.Width(), 8);
  EXPECT_EQ(Scene().BackgroundPicture.Pixel(7, 0) & 0xFFFFFF, clNavy);
}

// The Sprite and Effects menus hand their frame commands to the sprite editor: "select first"
// commands act on the sprite chosen in the main list, the others on the editor's frame, and
// "open first" commands bring the editor up.
TEST_F(SceneImagesTest, FrameCommandsOfTheMenusReachTheSpriteEditor)
{
  MakeScene();
  TSprite* first = Scene().Sprites[0];
  TSprite* second = Scene().Sprites[1];
  ASSERT_EQ(Editor->Sprite, second);
  // Choose the first sprite in the main list: the editor still shows the second.
  Form->PicturesGrid->setCurrentCell(2, 0); // row r shows sprite n - r
  QAction* flip = MenuItem(Form->EffectsMenu, {"Flip Frames", "Horizontally"});
  ASSERT_TRUE(flip);
  flip->trigger();
  EXPECT_EQ(Editor->Sprite, first);
  EXPECT_EQ(PixelOf(*first->Frames()[0], 0, 0), clBlue);
  EXPECT_EQ(PixelOf(*first->Frames()[1], 0, 0), clRed);
  EXPECT_EQ(PixelOf(*second->Frames()[0], 0, 0), clLime);

  // A frame conversion works on the editor's current frame.
  SelectRow(2);
  QAction* rgb16 = MenuItem(Form->EffectsMenu, {"Convert Frame to RGB color", "16 bit"});
  ASSERT_TRUE(rgb16);
  rgb16->trigger();
  EXPECT_EQ(first->Frames()[1]->Image->PixelFormat(), pf16bit);
  EXPECT_EQ(first->Frames()[0]->Image->PixelFormat(), pf24bit);
  EXPECT_EQ(LastUndoCaption(), "Convert to RGB colors");

  // Editing a frame opens the hidden editor first, then its picture dialog (these frames were
  // made in memory: their kind is still the unfilled one, which is a picture).
  Editor->hide();
  QAction* edit = MenuItem(Form->SpriteMenu, {"Edit current &Frame..."});
  ASSERT_TRUE(edit);
  const int dialogs = Dialogs;
  edit->trigger();

  EXPECT_TRUE(Editor->isVisible());
  EXPECT_EQ(Dialogs, dialogs + 1);
}

} // namespace
} // namespace vm

namespace vm {
namespace {

struct TInfoTexts {
  std::string Memory, Saver, Changed, Colors, Size;
};

class SceneInfoTest : public SceneImagesTest {
protected:
  TInfoTexts RunInfo()
  {
    TInfoTexts t;
    OnNextModal<TInfoForm>([&t](TInfoForm& d) {
      t.Memory = d.SizeInMemoryLabel->text().toStdString();
      t.Saver = d.ScreenSaverSize_Label->text().toStdString();
      t.Changed = d.ChangedLabel->text().toStdString();
      t.Colors = d.ColorsLabel->text().toStdString();
      t.Size = d.WidthLabel->text().toStdString() + " x " + d.HeightLabel->text().toStdString();
      d.OkBtn->click();
    });
    Form->Info1->trigger();
    return t;
  }
};

TEST_F(SceneInfoTest, GroupedNumbers)
{
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-45000, "-45,000"}};
  for (const auto& [value, text] : cases)
    EXPECT_EQ(GroupedNumber(value), text);
}

// A changed document is measured anew; a missing stub is reported and counts 0.
TEST_F(SceneInfoTest, ChangedSceneIsMeasuredAndAMissingStubCountsNothing)
{
  MakeScene();
  ASSERT_TRUE(Form->SetSceneSize(1200, 30));
  Form->SetModified(true);
  Scene().BodySize = 5;
  TInfoTexts t = RunInfo();
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "The " + Path("program/Nimbrel.ovl") +
                                     " file is not found.\r\rYou need to reinstall Vistamor.");
  EXPECT_GT(Scene().BodySize, 1000);
  EXPECT_EQ(t.Memory, GroupedNumber(Scene().BodySize) + " bytes");
  EXPECT_EQ(t.Saver, t.Memory);
  EXPECT_EQ(t.Changed, "Animation has changed.");
  EXPECT_EQ(t.Colors, "16 million colors");
  EXPECT_EQ(t.Size, "1,200 pixels x 30 pixels");

  // A 100-byte stub is added; an unchanged document keeps its known size.
  QFile stub(QString::fromStdString(Path("program/Nimbrel.ovl")));
  ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
  stub.write(QByteArray(100, 'x'));
  stub.close();
  Form->ConvertSceneToPalette(pkStandardVGA, 256);
  Form->SetModified(false);
  Scene().BodySize = 5;
  t = RunInfo();
  EXPECT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(t.Memory, "5 bytes");
  EXPECT_EQ(t.Saver, "105 bytes");
  EXPECT_EQ(t.Changed, "Animation has not changed.");
  EXPECT_EQ(t.Colors, "256 colors");
}

} // namespace
} // namespace vm
