/*
 * Drives the sprite editor's commands for flipping, rotating, resizing and converting frames, and
 * checks the pixels they leave and, for most of them, the undo entry they make. Many source
 * pictures give each position its own colour, so one result pixel shows which original pixel
 * landed there. A test sets Answer before a command that opens a dialog; the callback fills in the
 * form and returns the dialog result. After an undo the tests fetch the sprite from the scene
 * again before looking at its frames.
 */
#include "editor/sprite/Frames_support.h"

#include "controls/BitmapButton.h"
#include "dialogs/ConvertToPalettedForm.h"
#include "dialogs/EffectsForm.h"
#include "dialogs/RotationForm.h"
#include "dialogs/StretchForm.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace vm {
namespace {

using vmtest::Picture;
using vmtest::Solid;

// Every pixel tells its place.
TColor At(int x, int y)
{
  // Red rises by 40 per column and green by 50 per row, so At(2, 1) is RGB(90, 70, 90). The
  // largest original here is 4 x 2, whose highest red is 130, so the casts cut nothing off.
  return RGB(static_cast<uint8_t>(10 + 40 * x), static_cast<uint8_t>(20 + 50 * y), 90);
}

TBitmap Placed(int w, int h)
{
  return Picture(w, h, At);
}

class ImageOpsTest : public FramesTest {
protected:
  static TColor ImagePixel(const TFrame& f, int x, int y) { return PixelOf(f, x, y); }
  static TColor DisplayPixel(const TFrame& f, int x, int y)
  {
    // The display image is restored before it is read. The mask keeps the low 24 bits, so that the
    // value compares directly with an RGB colour.
    f.Display->RestoreImage();
    return f.Display->Pixel(x, y) & 0xFFFFFF;
  }
  // Checks every pixel of the frame against where it came from in a w x h original.
  static void ExpectMapped(const TFrame& f, int w, int h,
                           const std::function<TPoint(int x, int y)>& source)
  {
    // Here w and h are the size the frame must have now, and source maps a position in it back to
    // the original. Size comes first so that the loops stay inside the picture. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(f.Width, w);
    ASSERT_EQ(f.Height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TPoint p = source(x, y);
        ASSERT_EQ(ImagePixel(f, x, y), At(p.X, p.Y)) << x << "," << y;
        ASSERT_EQ(DisplayPixel(f, x, y), At(p.X, p.Y)) << "display " << x << "," << y;
      }
  }
};

// Command is a plain function pointer, so its lambdas can't capture anything. Source works
// backwards, from a result pixel to the original pixel it shows.
struct TOpCase {
  const char* Name;
  void (*Command)(TEditPictureFrm&);
  const char* Caption;
  int W, H; // result size for a 3 x 2 original
  std::function<TPoint(int x, int y)> Source;
};

TEST_F(ImageOpsTest, FlipsAndRightAngleRotationsMoveEveryPixelAndAreUndoneWhole)
{
  const TOpCase cases[] = {
      {"flip horizontally", [](TEditPictureFrm& e) { e.Horizontally1Click(); }, "Flip Horizontally",
       3, 2,
       [](int x, int y) {
         return TPoint{2 - x, y};
       }},
      {"flip vertically", [](TEditPictureFrm& e) { e.Vertically1Click(); }, "Flip Vertically", 3, 2,
       [](int x, int y) {
         return TPoint{x, 1 - y};
       }},
      {"90 clockwise", [](TEditPictureFrm& e) { e.N90Clockwise1Click(); }, "Rotation", 2, 3,
       [](int x, int y) {
         // The result is 2 wide and 3 high. Its top left pixel comes from (0, 1), the original's
         // bottom left, and its top right from (0, 0).
         return TPoint{y, 1 - x};
       }},
      {"90 counter-clockwise", [](TEditPictureFrm& e) { e.N90counterclockwise1Click(); },
       "Rotation", 2, 3,
       [](int x, int y) {
         // The top left result pixel comes from (2, 0), the original's top right.
         return TPoint{2 - y, x};
       }},
      {"180", [](TEditPictureFrm& e) { e.N1801Click(); }, "Rotation", 3, 2,
       [](int x, int y) {
         return TPoint{2 - x, 1 - y};
       }},
  };
  TSprite* s = SpriteWith({Placed(3, 2), Placed(3, 2)});
  SelectRow(1);
  for (const TOpCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case, so that the count checked below belongs to this command alone.
    Form->Progress.clear();
    c.Command(*Editor);
    for (int i = 0; i < 2; ++i)
      ExpectMapped(*s->Frames()[i], c.W, c.H, c.Source);
    EXPECT_EQ(LastUndoCaption(), c.Caption);
    EXPECT_EQ(Form->Undo->Current.Action, int32_t(uaReadSprite));
    EXPECT_EQ(Form->Undo->Current.ObjectId, s->Id);
    EXPECT_GE(Form->Progress.size(), 2u);
    Form->UndoButtonClick();
    // The next case starts from the frames this undo brought back, so they must match the
    // originals in full.
    s = Scene().Sprites[0];
    for (int i = 0; i < 2; ++i)
      ExpectMapped(*s->Frames()[i], 3, 2, [](int x, int y) { return TPoint{x, y}; });
  }
}

TEST_F(ImageOpsTest, ResizeGivesEveryFrameTheSizeChosenForTheFirstAndIsUndoneWhole)
{
  // The widths differ on purpose: both frames must end at one size, and undo must give each its
  // own width back.
  TSprite* s = SpriteWith({Placed(4, 2), Placed(2, 2)});
  SelectRow(1);
  Form->TypeOfResize = 0;
  Answer = [](QDialog& d) {
    auto& r = dynamic_cast<TStretchForm&>(d);
    // isHidden() tells whether the widget itself was hidden, whatever the state of the dialog
    // around it.
    EXPECT_FALSE(r.TypeOfResizeRadio->isHidden());
    EXPECT_EQ(r.TypeOfResizeIndex(), 0); // the setting
    EXPECT_EQ(r.ResultWidth, 4);         // the first frame's size
    EXPECT_EQ(r.ResultHeight, 2);
    EXPECT_EQ(r.BaseWidth, 4);
    r.MaintainRatio->setChecked(false);
    r.WidthPixels->setValue(8);
    r.HeightPixels->setValue(4);
    r.StretchTruncateRadio->setChecked(true);
    return int(QDialog::Accepted);
  };
  Form->Progress.clear();
  Editor->Stretchframes1Click();
  EXPECT_EQ(Form->TypeOfResize, 1); // kept for the next resize
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s->Frames()[i]->Width, 8) << i;
    EXPECT_EQ(s->Frames()[i]->Height, 4) << i;
  }
  // From 4 x 2 to 8 x 4 each pixel doubles, so (7, 3) comes from (7 / 2, 3 / 2) = (3, 1). The
  // second frame grows fourfold in width, so there x is 7 / 4 = 1.
  EXPECT_EQ(ImagePixel(*s->Frames()[0], 7, 3), At(3, 1));
  EXPECT_EQ(DisplayPixel(*s->Frames()[0], 7, 3), At(3, 1));
  EXPECT_EQ(ImagePixel(*s->Frames()[1], 7, 3), At(1, 1));
  EXPECT_EQ(ImagePixel(*s->Frames()[1], 0, 0), At(0, 0));
  EXPECT_EQ(LastUndoCaption(), "Resize Frames");
  EXPECT_EQ(Form->Undo->Current.Action, int32_t(uaReadSprite));
  EXPECT_GE(Form->Progress.size(), 2u);
  Form->UndoButtonClick();
  s = Scene().Sprites[0];
  EXPECT_EQ(s->Frames()[0]->Width, 4);
  EXPECT_EQ(s->Frames()[1]->Width, 2);
  EXPECT_EQ(ImagePixel(*s->Frames()[0], 3, 1), At(3, 1));

  // Cancelled: nothing changes and no undo entry is made.
  Answer = [](QDialog&) { return int(QDialog::Rejected); };
  Editor->Stretchframes1Click();
  EXPECT_EQ(s->Frames()[0]->Width, 4);
  // The undo above took the resize entry away, so this caption could only return if the cancelled
  // command had recorded something.
  EXPECT_NE(LastUndoCaption(), "Resize Frames");
}

TEST_F(ImageOpsTest, RotationsTurnTheFramePictureAndFillCornersWithItsTransparentColour)
{
  TSprite* s = SpriteWith({Solid(40, 20, clRed)});
  // This reference is used across both rotations, so the test relies on the commands changing the
  // frame object in place.
  TFrame& f = *s->Frames()[0];
  const TColor paper = RGB(0, 200, 100);
  f.SetTransparentColor(paper);
  f.SetTransparent(1);
  SelectRow(1);
  Editor->N90Clockwise1Click();
  EXPECT_EQ(f.Width, 20);
  EXPECT_EQ(f.Height, 40);

  Answer = [](QDialog& d) {
    auto& r = dynamic_cast<TRotationForm&>(d);
    r.SpinAngle->setValue(45);
    return int(QDialog::Accepted);
  };
  Editor->Custom1Click();
  // A 20 x 40 picture turned by 45 degrees needs (20 + 40) * 0.707, about 42 pixels each way. The
  // corners of that larger box lie outside the turned picture.
  ASSERT_GT(f.Width, 40);
  for (TPoint p : {TPoint{0, 0}, TPoint{f.Width - 1, 0}, TPoint{0, f.Height - 1},
                   TPoint{f.Width - 1, f.Height - 1}})
    EXPECT_EQ(ImagePixel(f, p.X, p.Y), paper) << p.X << "," << p.Y;
  EXPECT_EQ(ImagePixel(f, f.Width / 2, f.Height / 2), clRed);
}

TEST_F(ImageOpsTest, CustomRotationOfOnlyTheCurrentFrameStillRecordsTheWholeSprite)
{
  TSprite* s = SpriteWith({Solid(40, 20, clRed), Solid(40, 20, clBlue)});
  // Row 2 stands for Frames()[1], the only frame that may change below.
  SelectRow(2);
  std::string topic;
  Help::SetTopicOpener([&topic](const std::string& t) {
    topic = t;
    return true;
  });
  Answer = [](QDialog& d) {
    auto& r = dynamic_cast<TRotationForm&>(d);
    EXPECT_EQ(r.windowTitle(), QStringLiteral("Custom Rotate"));
    EXPECT_EQ(r.ButtonPaperColor->ButtonColor(), clWhite); // the frame's transparent colour
    r.HelpBtn->click();
    r.SpinAngle->setValue(90);
    r.RadioDirection->SetItemIndex(1);
    r.CheckBoxOnlyCurrentFrame->setChecked(true);
    return int(QDialog::Accepted);
  };
  Editor->Custom1Click();
  // The opener holds a reference to the local topic, so it must be removed before this test
  // returns.
  Help::SetTopicOpener(nullptr);
  EXPECT_EQ(topic, "Rotating");
  EXPECT_EQ(s->Frames()[0]->Width, 40);
  EXPECT_EQ(s->Frames()[1]->Width, 20);
  EXPECT_EQ(s->Frames()[1]->Height, 40);
  EXPECT_EQ(LastUndoCaption(), "Rotation");
  Form->UndoButtonClick();
  s = Scene().Sprites[0];
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(s->Frames()[i]->Width, 40) << i;
}

TEST_F(ImageOpsTest, ALoopOverFramesStopsAfterTheFrameDuringWhichTheUserCancelled)
{
  TSprite* s = SpriteWith({Placed(3, 2), Placed(3, 2), Placed(3, 2)});
  SelectRow(1);
  // The command has to clear this old request when it starts, or frame 1 would stay unflipped.
  CancelRequested = 1; // left from an earlier job
  // The request arrives while frame 1 is being handled. That frame is still finished, and frame 2
  // keeps its original pixels.
  Form->OnProgress = [](int index) {
    if (index == 1)
      CancelRequested = 1;
  };
  Editor->Horizontally1Click();
  EXPECT_EQ(ImagePixel(*s->Frames()[0], 0, 0), At(2, 0));
  EXPECT_EQ(ImagePixel(*s->Frames()[1], 0, 0), At(2, 0));
  EXPECT_EQ(ImagePixel(*s->Frames()[2], 0, 0), At(0, 0));
}

TEST_F(ImageOpsTest, RgbConversionChangesTheDepthShowsItAtOnceAndIsUndone)
{
  // 15 bit colour keeps five bits per channel, and each of these values has low bits that get
  // lost. A pure red would come through unchanged and prove nothing.
  const TColor odd = RGB(0x13, 0x57, 0x9B);
  TSprite* s = SpriteWith({Solid(4, 4, clRed), Solid(4, 4, odd)});
  SelectRow(2);
  Editor->ConvertToRGBItems[0]->trigger(); // "15 bit"
  TFrame* f = s->Frames()[1];
  EXPECT_EQ(f->Image->PixelFormat(), pf15bit);
  EXPECT_NE(Hint().find("Format: 32K colors, (15 bit)"), std::string::npos) << Hint();
  // The display copy shows the converted colours, not the old ones.
  EXPECT_NE(ImagePixel(*f, 1, 1), odd);
  EXPECT_EQ(DisplayPixel(*f, 1, 1), ImagePixel(*f, 1, 1));
  EXPECT_EQ(LastUndoCaption(), "Convert to RGB colors");
  // Conversion touches one frame, so the entry is for a frame and not the whole sprite; Index
  // counts from 0, so row 2 gives 1.
  EXPECT_EQ(Form->Undo->Current.Action, int32_t(uaRestoreFrame));
  EXPECT_EQ(Form->Undo->Current.Index, 1);
  Form->UndoButtonClick();
  f = Scene().Sprites[0]->Frames()[1];
  // The lost low bits can't be worked out from the 15 bit picture, so an exact match means the
  // saved frame came back.
  EXPECT_EQ(ImagePixel(*f, 1, 1), odd);
  EXPECT_NE(f->Image->PixelFormat(), pf15bit);
}

TEST_F(ImageOpsTest, GrayscaleConversionGivesAnEightBitGreyFrameAndUndoBringsTheColoursBack)
{
  TSprite* s = SpriteWith({Solid(4, 4, clRed), Placed(3, 2)});
  SelectRow(2);
  Answer = [](QDialog& d) {
    auto& c = dynamic_cast<TConvertToPalettedForm&>(d);
    EXPECT_TRUE(c.DifferentOptimizedRadio->isHidden());
    EXPECT_TRUE(c.DifferentAdaptiveRadio->isHidden());
    c.GrayscaleRadio->setChecked(true);
    // The form's own accept() runs here, before the result is returned to the command.
    c.accept();
    return int(QDialog::Accepted);
  };
  Editor->Convertto256colorspalettedimage1->trigger();
  EXPECT_EQ(Form->PaletteSettings.PaletteKind, pkGrayscale);
  TFrame* f = s->Frames()[1];
  EXPECT_EQ(f->Image->PixelFormat(), pf8bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const TColor c = ImagePixel(*f, x, y);
      EXPECT_EQ(GetRValue(c), GetGValue(c)) << x << "," << y;
      EXPECT_EQ(GetGValue(c), GetBValue(c)) << x << "," << y;
    }
  EXPECT_EQ(LastUndoCaption(), "Convert to 256 colors");
  EXPECT_EQ(Form->Undo->Current.Action, int32_t(uaRestoreFrame));
  Form->UndoButtonClick();
  f = Scene().Sprites[0]->Frames()[1];
  EXPECT_NE(f->Image->PixelFormat(), pf8bit);
  // At(2, 1) has unequal channels, so it can't have come from the grey picture.
  EXPECT_EQ(ImagePixel(*f, 2, 1), At(2, 1));
}

} // namespace
} // namespace vm
