#include "engine/Frame.h"

#include "engine/Blit.h"

#include "SceneFixtures_support.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/JpgImg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using namespace vm;
using namespace vmtest;

namespace {

std::unique_ptr<TGifFile> ThreeImageGif(int delay)
{
  auto gif = std::make_unique<TGifFile>();
  const TColor colours[] = {clRed, clLime, clBlue};
  for (TColor c : colours) {
    TBitmap b = Solid(4, 4, c);
    gif->AddGraphic(b);
  }
  for (const auto& image : gif->Frames)
    image->SetDelay(delay);
  return gif;
}

} // namespace

TEST(Frame, SetPictureKeepsOrDropsTheKeptSource)
{
  TBitmap picture = Solid(8, 8, clRed);
  TBitmap other = Solid(5, 5, clBlue);
  {
    // JPEG bytes are another form of the same picture: a new picture drops them, the frame's
    // own image keeps them.
    TJPEGImage jpeg;
    jpeg.Picture.Assign(picture);
    TFrame f;
    f.SetPictureSource(&jpeg, 0, 0, 0, 0);
    ASSERT_EQ(f.HasSource, 1);
    EXPECT_GT(f.SourceBytes.Size(), 0);
    f.SetPicture(*f.Image, 0, 0, 0, 0);
    EXPECT_EQ(f.HasSource, 1);
    f.SetPicture(other, 0, 0, 0, 0);
    EXPECT_EQ(f.HasSource, 0);
    EXPECT_EQ(f.SourceBytes.Size(), 0);
    EXPECT_EQ(f.Width, 5);
    EXPECT_EQ(f.Display->Width(), 5);
  }
  {
    TFrame f;
    f.SetPictureSource(std::make_unique<TGifFrameSource>(ThreeImageGif(10)), 0, 0, 0, 0);
    ASSERT_EQ(f.HasSource, 1);
    EXPECT_EQ(f.SourceKind, skGif);
    EXPECT_EQ(f.Image->Pixel(1, 1), clRed); // the first image is shown
    f.SetPicture(other, 0, 0, 0, 0);
    EXPECT_EQ(f.HasSource, 1);
    EXPECT_NE(f.GifSource(), nullptr);
  }
}

TEST(Frame, TransparentPointSearchRunsColumnByColumn)
{
  // The colour occurs at (2, 0) and (1, 2): the column search finds (1, 2) first.
  TBitmap b = Picture(4, 3, [](int x, int y) {
    return (x == 2 && y == 0) || (x == 1 && y == 2) ? clLime : clWhite;
  });
  TFrame f;
  f.SetPicture(b, 1, clLime, -1, -1);
  EXPECT_EQ(f.TransparentPoint, (TPoint{1, 2}));
  EXPECT_EQ(f.KeyColorValid, 0);

  // A colour that does not occur keeps the point but is stored.
  f.SetTransparentPoint(clNavy | 0x5A000000, -1, -1);
  EXPECT_EQ(f.TransparentPoint, (TPoint{1, 2}));
  EXPECT_EQ(f.TransparentColor, clNavy);

  // A given point takes its colour from the picture.
  f.SetTransparentPoint(clNavy, 3, 1);
  EXPECT_EQ(f.TransparentPoint, (TPoint{3, 1}));
  EXPECT_EQ(f.TransparentColor, clWhite);
}

TEST(Frame, GifSourcePlaysInStepWithTheScene)
{
  // At 20 steps per second: delay 0 counts as 5 (one image per step), delay 20 (5 images a
  // second) gives one image every 4 steps, delay 2 is also raised to 5.
  struct Case {
    int Delay;
    std::vector<int> Expected; // ImageChanged over 8 steps
  };
  const Case cases[] = {
      {0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {2, {1, 1, 1, 1, 1, 1, 1, 1}},
      {20, {0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Delay);
    TVistamorScene scene;
    scene.Timer.SetInterval(50);
    int32_t index = 0;
    TSprite* sprite = scene.AddSprite(index);
    TFrame* f = sprite->AddFrame();
    f->SetPictureSource(std::make_unique<TGifFrameSource>(ThreeImageGif(c.Delay)), 0, 0, 0, 0);
    std::vector<int> changed;
    for (int i = 0; i < 8; ++i) {
      f->AdvanceSource(-1);
      changed.push_back(f->ImageChanged);
    }
    EXPECT_EQ(changed, c.Expected);
  }
}

TEST(Frame, DrawToClipsWithTheDrawnSize)
{
  // A 10-pixel-wide frame: at x = -10 nothing shows, at x = -5 its right half; scaled by 2 it
  // is still partly on screen at x = -15.
  struct Case {
    int X;
    double Scale;
    int DrawnColumns; // columns 0.. of the target that get the frame's colour
  };
  const Case cases[] = {{-10, 1.0, 0}, {-5, 1.0, 5}, {-15, 2.0, 5}, {-20, 2.0, 0}, {15, 1.0, -1}};
  TBitmap picture = Solid(10, 4, clRed);
  TFrame f;
  f.SetPicture(picture, 0, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.X);
    TBitmap target = Solid(20, 10, clWhite);
    f.DrawTo(target, c.X, 0, c.Scale, c.Scale, 20, 10);
    if (c.DrawnColumns < 0) {
      EXPECT_EQ(target.Pixel(15, 0), clRed);
      EXPECT_EQ(target.Pixel(14, 0), clWhite);
      continue;
    }
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(target.Pixel(x, 0), x < c.DrawnColumns ? clRed : clWhite) << x;
  }
}

TEST(Frame, TransparentFramesKeyOutTheirColourScaledOrNot)
{
  // A 20 x 20 frame with a key-coloured left half.
  TBitmap picture = Picture(20, 20, [](int x, int) { return x < 10 ? clLime : clRed; });
  for (uint8_t transparent : {uint8_t{0}, uint8_t{1}}) {
    TFrame f;
    f.SetPicture(picture, transparent, clLime, 0, 0);
    struct Case {
      double Scale;
      int Width; // drawn width
    };
    for (const Case& c : {Case{1.0, 20}, Case{1.01, 20}, Case{1.5, 30}}) {
      SCOPED_TRACE(testing::Message() << int(transparent) << " " << c.Scale);
      TBitmap target = Solid(40, 40, clWhite);
      f.DrawTo(target, 0, 0, c.Scale, c.Scale, 40, 40);
      // Left half: the key colour is left out only when transparent.
      EXPECT_EQ(target.Pixel(2, 2), transparent ? clWhite : clLime);
      EXPECT_EQ(target.Pixel(c.Width - 1, 2), clRed);
      EXPECT_EQ(target.Pixel(c.Width, 2), clWhite);
    }
  }
}

TEST(Frame, KeyColourIsTakenFromTheDisplayCopyOnce)
{
  TBitmap picture = Picture(4, 4, [](int x, int) { return x == 0 ? clLime : clRed; });
  TFrame f;
  f.SetPicture(picture, 1, clLime, 0, 0);
  TBitmap target = Solid(4, 4, clWhite);
  f.DrawTo(target, 0, 0, 1.0, 1.0, 4, 4);
  EXPECT_EQ(f.KeyColorValid, 1);
  EXPECT_EQ(f.KeyColor, clLime);
  EXPECT_EQ(target.Pixel(0, 0), clWhite);
  f.SetTransparentColor(clRed);
  EXPECT_EQ(f.KeyColorValid, 0);
}

TEST(StartAndFinish, SettersKeepStartBeforeEnd)
{
  struct Case {
    bool Start; // SetStartStep, else SetEndStep
    int32_t N;
    int32_t ExpectedStart;
    int32_t ExpectedEnd;
  };
  const Case cases[] = {
      {false, 1, 1, 2}, {false, 0, 0, 2}, {true, 5, 5, 5}, {true, -1, 1, 3}, {false, 7, 1, 7},
  };
  for (const Case& c : cases) {
    TStartAndFinish a;
    if (c.Start)
      a.SetStartStep(c.N);
    else
      a.SetEndStep(c.N);
    EXPECT_EQ(a.StartStep, c.ExpectedStart) << c.N;
    EXPECT_EQ(a.EndStep, c.ExpectedEnd) << c.N;
  }
}

TEST(Frame, DisplayCopyIsThePictureDrawnOntoABlankDeviceBitmap)
{
  // Every picture format, keyed or not: the display copy holds exactly what drawing the
  // picture onto a blank (white) device bitmap gives, fourth bytes included.
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    for (bool keyed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " keyed " << keyed);
      TBitmap picture = Picture(9, 5, [](int x, int y) {
        const TColor colours[] = {clRed, clLime, clBlue, clBlack, clYellow};
        return colours[(x + 2 * y) % 5];
      });
      picture.SetPixelFormat(format);
      if (format == pf32bit)
        picture.ScanLine(2)[4 * 3 + 3] = 0x7F;
      picture.Transparent = keyed;
      picture.SetTransparentColor(picture.Pixel(1, 0));

      TFrame f;
      f.SetPicture(picture, 0, 0, 0, 0);
      TBitmap expected(9, 5, pfDevice);
      DrawKeyed(expected, 0, 0, picture, keyed, picture.TransparentColor());
      ASSERT_EQ(f.Display->PixelFormat(), pfDevice);
      ASSERT_EQ(f.Display->Width(), 9);
      ASSERT_EQ(f.Display->Height(), 5);
      EXPECT_FALSE(f.Display->Transparent);
      EXPECT_TRUE(f.Display->Palette().empty());
      for (int y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(f.Display->ScanLine(y), expected.ScanLine(y), 9 * 4), 0) << y;
    }
  }
}

TEST(Frame, PicturesThatDrawAsTheyAreKeepNoDisplayCopy)
{
  const auto picture = [](TPixelFormat format, bool ownTransparency) {
    TBitmap b = Picture(11, 7, [](int x, int y) {
      const TColor colours[] = {clRed, clLime, clBlue, clBlack, clYellow, clTeal};
      return colours[(x + 3 * y) % 6];
    });
    b.SetPixelFormat(format);
    b.Transparent = ownTransparency;
    return b;
  };
  // Which pictures need a copy of their own to be drawn.
  struct TCase {
    TPixelFormat Format;
    bool OwnTransparency, Palette, CopyMade;
  } cases[] =
      {
          {pf24bit, false, false, false}, {pf32bit, false, false, false},
          {pf8bit, false, false, true},   {pf16bit, false, false, true},
          {pf24bit, true, false, true}, // its transparent colour is shown white
          {pf24bit, false, true, true}, // a 256-colour display
      };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.Format << " own transparency "
                                    << c.OwnTransparency << " palette " << c.Palette);
    const bool palette = std::exchange(PaletteDisplay, c.Palette);
    TBitmap b = picture(c.Format, c.OwnTransparency);
    TFrame f;
    f.SetPicture(b, 1, clBlue, 2, 0);
    EXPECT_EQ(f.Display.Made() != nullptr, c.CopyMade);
    EXPECT_EQ(f.TransparentColor, clBlue);
    // Drawn whole, scaled and inside a clip, the pixels are those of the copy.
    TFrame g;
    g.SetPicture(b, 1, clBlue, 2, 0);
    ASSERT_EQ(g.Display->Width(), 11); // asking for the copy makes it
    ASSERT_NE(g.Display.Made(), nullptr);
    for (TPixelFormat format : {pf32bit, pf24bit}) {
      TBitmap drawn(40, 30, format), expected(40, 30, format);
      for (TFrame* frame : {&f, &g}) {
        TBitmap& target = frame == &f ? drawn : expected;
        frame->DrawTo(target, 3, 2, 1.0, 1.0, 40, 30);
        frame->DrawTo(target, 20, 5, 2.0, 1.5, 40, 30);
        frame->DrawTo(target, -4, 18, 1.0, 1.0, Rect(0, 20, 5, 24));
      }
      for (int y = 0; y < 30; ++y)
        ASSERT_EQ(std::memcmp(drawn.ScanLine(y), expected.ScanLine(y),
                              static_cast<std::size_t>(drawn.BytesPerLine())),
                  0)
            << "row " << y;
    }
    EXPECT_EQ(f.Display.Made() != nullptr, c.CopyMade);
    PaletteDisplay = palette;
  }
}
