/*
 * Checks the frame lists that GenerateEffectFrames builds from a source frame, an optional next
 * frame and the settings. Geometric effects run on a solid red picture over blue, so a frame is
 * fully described by a predicate telling which pixels are background; RunCases generates each list
 * and Shows compares it pixel by pixel. Rotation instead uses a picture with numbered pixels,
 * blending compares single colours and dissolving counts pixels. The remaining tests cover the
 * rules of the list itself: its contents are replaced on each call, and it is left empty when a
 * run is refused, fails or has nothing to make.
 */
#include "engine/imaging/EffectFrames.h"

#include "Imaging_support.h"
#include "engine/imaging/RotateBitmap.h"
#include "engine/imaging/VeltFade.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace vm;
using namespace vmtest;

namespace {

// Two different full-strength colours let Shows compare exactly: a blended or misplaced pixel
// equals neither or the wrong one.
constexpr TColor Picture = clRed;
constexpr TColor Back = clBlue;

using Covered = std::function<bool(int x, int y)>;

std::unique_ptr<TFrame> MakeFrame(TBitmap picture, int32_t duration = 4)
{
  auto f = std::make_unique<TFrame>();
  f->SetPicture(picture, 0, clBlack, 0, 0);
  f->Duration = duration;
  return f;
}

std::unique_ptr<TFrame> SolidFrame(int w, int h, TColor c = Picture)
{
  TBitmap b(w, h, pf24bit);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return MakeFrame(b);
}

// Other fields keep the defaults of TEffectSettings. Cases with a null Set depend on those
// defaults for their mode.
TEffectSettings Settings(int32_t n)
{
  TEffectSettings s;
  s.NumberOfFrames = n;
  s.BackgroundColor = Back;
  return s;
}

// Every pixel of the frame shows the background where covered says so, the picture elsewhere.
::testing::AssertionResult Shows(const TFrame& frame, const Covered& covered)
{
  const TBitmap& image = *frame.Image;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const TColor want = covered(x, y) ? Back : Picture;
      // Stops at the first wrong pixel, scanning row by row, so a failure names one position
      // instead of flooding the log.
      if (image.Pixel(x, y) != want)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << std::hex << image.Pixel(x, y);
    }
  return ::testing::AssertionSuccess();
}

// The right and bottom edges are excluded, as with FillRect: Inside(12, 10, 88, 70) covers columns
// 12 to 87 and rows 10 to 69. An empty or reversed rectangle therefore covers nothing.
Covered Inside(int l, int t, int r, int b)
{
  return [=](int x, int y) { return x >= l && x < r && y >= t && y < b; };
}
Covered Outside(int l, int t, int r, int b)
{
  return [=](int x, int y) { return !(x >= l && x < r && y >= t && y < b); };
}
const Covered All = [](int, int) { return true; };
const Covered None = [](int, int) { return false; };

// One run of an effect. Frames holds one predicate for each expected frame, so its length is also
// the expected count; N is only the number asked for. Set may be null.
struct Case {
  std::string Name;
  int Effect;
  std::function<void(TEffectSettings&)> Set;
  int W, H, N;
  std::vector<Covered> Frames; // in list order
};

// Generates and checks each case with no next frame, so it suits only effects that draw on the
// source alone.
void RunCases(const std::vector<Case>& cases)
{
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new source for each case, because generating can change the frame it is given: grow, for
    // one, switches its transparency off.
    auto source = SolidFrame(c.W, c.H);
    TEffectSettings s = Settings(c.N);
    if (c.Set)
      c.Set(s);
    EffectFrameCollection frames;
    GenerateEffectFrames(c.Effect, source.get(), nullptr, s, frames);
    // Must be an ASSERT: the loop below indexes c.Frames by the generated count, and a longer list
    // would read past its end.
    ASSERT_EQ(frames.Count(), static_cast<int>(c.Frames.size()));
    for (int i = 0; i < frames.Count(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_TRUE(Shows(*frames[i], c.Frames[static_cast<std::size_t>(i)]));
    }
  }
}

} // namespace

// Edges lie at a rounded share of half the size. For 100 x 80 in four frames the columns are 12,
// 25, 38 and 50 and the rows 10, 20, 30 and 40. The cross on 20 x 10 has steps of 5 columns and
// 2.5 rows, the latter rounding to 2, which leaves only the four corners covered. On the odd
// width, 7 / 2 = 3.5 rounds to 4, and 7 - 4 = 3 puts the right edge left of the left one.
TEST(EffectFrames, ApertureCrossAndWipeCoverRectanglesFromRoundedHalves)
{
  RunCases({
      // 12.5 rounds to 12, 37.5 to 38; the last rectangle is empty.
      {"aperture in",
       efAperture,
       nullptr,
       100,
       80,
       4,
       {Inside(12, 10, 88, 70), Inside(25, 20, 75, 60), Inside(38, 30, 62, 50), None}},
      {"aperture out",
       efAperture,
       [](TEffectSettings& s) { s.Aperture = 1; },
       100,
       80,
       4,
       {All, Outside(38, 30, 62, 50), Outside(25, 20, 75, 60), Outside(12, 10, 88, 70)}},
      // Appearance lists the frames from fully covered to uncovered.
      {"cross appearance",
       efCross,
       nullptr,
       20,
       10,
       2,
       {All, [](int x, int y) { return (x < 5 || x >= 15) && (y < 2 || y >= 8); }}},
      {"cross disappearance",
       efCross,
       [](TEffectSettings& s) { s.Cross = 1; },
       20,
       10,
       2,
       {[](int x, int y) { return (x < 5 || x >= 15) && (y < 2 || y >= 8); }, All}},
      {"wipe to center", efWipe, nullptr, 20, 10, 2, {Inside(5, 0, 15, 10), None}},
      {"wipe to edges",
       efWipe,
       [](TEffectSettings& s) { s.Wipe = 1; },
       20,
       10,
       2,
       {All, Outside(5, 0, 15, 10)}},
      // On an odd width the last rounded half passes the middle: the reversed rectangle
      // (4, 0, 3, 10) is filled as (3, 0, 4, 10).
      {"wipe odd width", efWipe, nullptr, 7, 10, 1, {Inside(3, 0, 4, 10)}},
  });
}

TEST(EffectFrames, TransitionFramesTakeTheDialogsTransparencyColourAndDuration)
{
  auto source = SolidFrame(10, 10);
  // Differs from StepsPerFrame below, so a duration of 5 in the result can only come from the
  // settings.
  source->Duration = 9;
  // With 10 columns and three frames the first edge is 5 / 3 = 1.67, rounded to 2. Frame 0 thus
  // has background in columns 2 to 7, and the search down the columns meets it first at (2, 0).
  TEffectSettings s = Settings(3);
  s.StepsPerFrame = 5;
  s.Transparent = true;
  EffectFrameCollection frames;
  GenerateEffectFrames(efWipe, source.get(), nullptr, s, frames);
  ASSERT_EQ(frames.Count(), 3);
  for (const auto& f : frames) {
    EXPECT_EQ(f->Duration, 5);
    EXPECT_EQ(f->Transparent, 1);
    EXPECT_EQ(f->TransparentColor, Back);
  }
  // The first background pixel (column by column) is the transparent point.
  EXPECT_EQ(frames[0]->TransparentPoint, (TPoint{2, 0}));
}

TEST(EffectFrames, BlindsCoverEachStripByItsShare)
{
  // Directions 0 to 3 are right, left, top and bottom and name the way the edge travels. Mode 1
  // (disappearance) covers more with each frame; mode 0 (appearance) starts fully covered and
  // uncovers.
  auto set = [](int direction, int mode, int strips) {
    return [=](TEffectSettings& s) {
      s.Direction = direction;
      s.Blind = mode;
      s.StripCount = strips;
    };
  };
  // Strips are 10 wide in these cases, so after one frame of two each has 5 lines covered.
  // Disappearing to the right covers the near half first; appearing to the right uncovers the near
  // half, which leaves the far one.
  const Covered nearHalfColumns = [](int x, int) { return x % 10 < 5; };
  const Covered farHalfColumns = [](int x, int) { return x % 10 >= 5; };
  const Covered nearHalfRows = [](int, int y) { return y % 10 < 5; };
  const Covered farHalfRows = [](int, int y) { return y % 10 >= 5; };
  RunCases({
      // 95 / 10 = 9.5 rounds to strips of 10; the last strip lies partly outside.
      {"95 wide, right, disappearance", efBlind, set(0, 1, 10), 95, 4, 2, {nearHalfColumns, All}},
      {"right, appearance", efBlind, set(0, 0, 2), 20, 20, 2, {All, farHalfColumns}},
      {"left, disappearance", efBlind, set(1, 1, 2), 20, 20, 2, {farHalfColumns, All}},
      {"left, appearance", efBlind, set(1, 0, 2), 20, 20, 2, {All, nearHalfColumns}},
      {"top, disappearance", efBlind, set(2, 1, 2), 20, 20, 2, {farHalfRows, All}},
      {"top, appearance", efBlind, set(2, 0, 2), 20, 20, 2, {All, nearHalfRows}},
      {"bottom, disappearance", efBlind, set(3, 1, 2), 20, 20, 2, {nearHalfRows, All}},
      {"bottom, appearance", efBlind, set(3, 0, 2), 20, 20, 2, {All, farHalfRows}},
      // A direction left by another effect's radio group counts as Right.
      {"direction 5", efBlind, set(5, 1, 2), 20, 20, 2, {nearHalfColumns, All}},
      // Fade is one blind over the whole picture, whatever the blind count says.
      {"fade", efFade, set(2, 1, 7), 20, 20, 2, {Inside(0, 10, 20, 20), All}},
  });
}

TEST(EffectFrames, FingersFillFirstHalvesThenSecondHalves)
{
  // The finger count is fixed at 2 because the band positions in the predicates below are worked
  // out for it.
  auto set = [](int direction, int mode) {
    return [=](TEffectSettings& s) {
      s.Direction = direction;
      s.Fingers = mode;
      s.FingerCount = 2;
    };
  };
  // 20 x 20 with two fingers: bands of 11, first halves 5 long. N = 5 gives H2 = 2: frame 1
  // reaches 8 pixels into the first halves, frames 2..5 cover them and reach 0, 8, 16, 24
  // pixels into the second halves.
  const Covered rows = [](int, int y) { return y < 5 || (y >= 11 && y < 16); };
  const Covered columns = [](int x, int) { return x < 5 || (x >= 11 && x < 16); };
  using Reach = std::function<bool(int x, int y, int d)>;
  // Builds the five expected frames from a set of first halves and an edge to reach from. Frame 1
  // is the overlap of both, frame 2 the halves alone, and frames 3 and 4 add everything within 8
  // and 16 pixels. In frame 5 the reach of 24 exceeds the 20 pixels, so all is covered.
  auto frames = [](Covered half, Reach reach) {
    return std::vector<Covered>{[=](int x, int y) { return half(x, y) && reach(x, y, 8); }, half,
                                [=](int x, int y) { return half(x, y) || reach(x, y, 8); },
                                [=](int x, int y) { return half(x, y) || reach(x, y, 16); }, All};
  };
  const Reach fromLeft = [](int x, int, int d) { return x < d; };
  const Reach fromRight = [](int x, int, int d) { return x >= 20 - d; };
  // Top and bottom name the direction of travel, so the case called top starts from the bottom
  // edge and the other way round.
  const Reach fromTop = [](int, int y, int d) { return y < d; };
  const Reach fromBottom = [](int, int y, int d) { return y >= 20 - d; };
  // Appearance to the right is disappearance to the left played backwards, so its list starts
  // fully covered.
  std::vector<Covered> rightAppearance = frames(rows, fromRight);
  std::reverse(rightAppearance.begin(), rightAppearance.end());
  RunCases({
      {"right, disappearance", efFingers, set(0, 1), 20, 20, 5, frames(rows, fromLeft)},
      {"left, disappearance", efFingers, set(1, 1), 20, 20, 5, frames(rows, fromRight)},
      {"top, disappearance", efFingers, set(2, 1), 20, 20, 5, frames(columns, fromBottom)},
      {"bottom, disappearance", efFingers, set(3, 1), 20, 20, 5, frames(columns, fromTop)},
      // Appearance swaps right and left and lists the frames backwards.
      {"right, appearance", efFingers, set(0, 0), 20, 20, 5, rightAppearance},
      // With one frame, 1 is not below 1 div 2 = 0: the second-half rule covers everything.
      {"one frame", efFingers, set(0, 1), 20, 20, 1, {All}},
      {"other direction", efFingers, set(6, 1), 20, 20, 2, {None, None}},
  });
}

// With two frames on 20 x 10, the first stands halfway, at column 10 or row 5, and the second is
// the end state. Directions again name the travel: appearing to the right fills the left half
// first, so the right half is still background. For a direction outside 0 to 3, grow leaves only
// background while sweep leaves the whole picture.
TEST(EffectFrames, GrowAndSweepMoveThePictureOverTheBackground)
{
  auto grow = [](int direction, int mode) {
    return [=](TEffectSettings& s) {
      s.Direction = direction;
      s.Grow = mode;
    };
  };
  auto sweep = [](int direction, int mode) {
    return [=](TEffectSettings& s) {
      s.Direction = direction;
      s.Sweep = mode;
    };
  };
  const Covered right = [](int x, int) { return x >= 10; };
  const Covered left = [](int x, int) { return x < 10; };
  const Covered bottom = [](int, int y) { return y >= 5; };
  const Covered top = [](int, int y) { return y < 5; };
  RunCases({
      {"grow right, appearance", efGrow, grow(0, 0), 20, 10, 2, {right, None}},
      {"grow right, disappearance", efGrow, grow(0, 1), 20, 10, 2, {left, All}},
      {"grow left, appearance", efGrow, grow(1, 0), 20, 10, 2, {left, None}},
      {"grow top, appearance", efGrow, grow(2, 0), 20, 10, 2, {top, None}},
      {"grow bottom, disappearance", efGrow, grow(3, 1), 20, 10, 2, {top, All}},
      {"grow other direction", efGrow, grow(9, 0), 20, 10, 2, {All, All}},
      {"sweep right, appearance", efSweep, sweep(0, 0), 20, 10, 2, {right, None}},
      {"sweep right, disappearance", efSweep, sweep(0, 1), 20, 10, 2, {left, All}},
      // Every direction ends in place (appearance) or entirely gone (disappearance).
      {"sweep left, appearance", efSweep, sweep(1, 0), 20, 10, 2, {left, None}},
      {"sweep left, disappearance", efSweep, sweep(1, 1), 20, 10, 2, {right, All}},
      {"sweep top, appearance", efSweep, sweep(2, 0), 20, 10, 2, {top, None}},
      {"sweep bottom, appearance", efSweep, sweep(3, 0), 20, 10, 2, {bottom, None}},
      {"sweep other direction", efSweep, sweep(4, 0), 20, 10, 2, {None, None}},
  });
}

TEST(EffectFrames, GrowDrawsWithTheTransparencyTheFrameHadAndSwitchesItOffAfterwards)
{
  // A green square in the red picture is the frame's transparent colour.
  TBitmap b(10, 10, pf24bit);
  b.Canvas().Brush.Color = Picture;
  b.Canvas().FillRect(Rect(0, 0, 10, 10));
  b.Canvas().Brush.Color = clLime;
  b.Canvas().FillRect(Rect(0, 0, 3, 3));
  auto source = MakeFrame(b);
  source->SetTransparentPoint(clLime, 0, 0);
  // With a single frame the picture is already at full size, so the green square keeps its place
  // and can be checked at (0, 0) to (3, 3).
  TEffectSettings s = Settings(1);
  s.SourceWasTransparent = true;
  EffectFrameCollection frames;
  GenerateEffectFrames(efGrow, source.get(), nullptr, s, frames);
  ASSERT_EQ(frames.Count(), 1);
  EXPECT_TRUE(Shows(*frames[0], Inside(0, 0, 3, 3)));
  // Generating writes to the source frame, so a caller cannot expect its transparency flag to
  // survive.
  EXPECT_EQ(source->Transparent, 0);
}

TEST(EffectFrames, RotationTurnsBetweenTheAnglesIntoSquareFrames)
{
  // Each pixel's value tells its source position, so a single lookup shows which way the picture
  // was turned. The side of 8 comes from the 45 degree bounding box, (6 + 4) / sqrt(2) = 7.07, cut
  // to 7 plus 1, and is shared by every frame whatever its angle.
  TBitmap picture = MakeNumbered(6, 4);
  auto source = MakeFrame(picture);
  // Side Trunc(sqrt(18) + sqrt(8)) + 1 = 8; the turned picture sits centred.
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    const double sign = direction == 0 ? 1.0 : -1.0;
    // The angles stay at their defaults, which run from 0 to 180 degrees: five frames have four
    // gaps, so each step is 45.
    TEffectSettings s = Settings(5);
    s.RotationDirection = direction;
    EffectFrameCollection frames;
    GenerateEffectFrames(efRotation, source.get(), nullptr, s, frames);
    ASSERT_EQ(frames.Count(), 5);
    for (const auto& f : frames) {
      EXPECT_EQ(f->Width, 8);
      EXPECT_EQ(f->Height, 8);
    }
    // 0 degrees: the 6 x 4 picture at (1, 2), background around it.
    EXPECT_EQ(frames[0]->Image->Pixel(1, 2), Numbered(0, 0));
    // Centring puts the corner at (8 - 6) / 2 = 1 and (8 - 4) / 2 = 2, which leaves (0, 0) outside
    // the picture.
    EXPECT_EQ(frames[0]->Image->Pixel(0, 0), Back);
    // 90 degrees: 4 x 6 at (2, 1); clockwise its top-left is the source's bottom-left,
    // counter-clockwise the source's top-right.
    EXPECT_EQ(frames[2]->Image->Pixel(2, 1), direction == 0 ? Numbered(0, 3) : Numbered(5, 0));
    // 180 degrees: mirrored both ways.
    EXPECT_EQ(frames[4]->Image->Pixel(1, 2), Numbered(5, 3));
    // 45 and 135 degrees.
    for (int k : {1, 3}) {
      TBitmap r;
      // Slanted angles have no simple expected pixels, so RotateBitmap itself is the reference.
      // What is checked here is the angle, its sign and the centring.
      RotateBitmap(picture, r, Back, sign * 45.0 * k);
      const int ox = (8 - r.Width()) / 2, oy = (8 - r.Height()) / 2;
      for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
          ASSERT_EQ(frames[k]->Image->Pixel(ox + x, oy + y), r.Pixel(x, y)) << k;
    }
  }
  // One frame shows the start angle.
  TEffectSettings s = Settings(1);
  s.StartAngle = 90;
  // Different from the start angle, so the pixel below shows which of the two a lone frame uses.
  s.FinishAngle = 0;
  EffectFrameCollection frames;
  GenerateEffectFrames(efRotation, source.get(), nullptr, s, frames);
  ASSERT_EQ(frames.Count(), 1);
  EXPECT_EQ(frames[0]->Image->Pixel(2, 1), Numbered(0, 3));
}

TEST(EffectFrames, BlendRunsFromThePictureToTheColourOrTheNextFrame)
{
  auto source = SolidFrame(4, 4, clBlack);
  auto next = SolidFrame(4, 4, clLime);
  TEffectSettings s = Settings(2);
  s.BlendColor = clWhite;
  EffectFrameCollection frames;
  GenerateEffectFrames(efBlend, source.get(), next.get(), s, frames);
  // Blend makes one frame more than asked for: the untouched picture, then N steps towards the
  // target. Step 1 of 2 from black to white is 127.5, stored as 128.
  ASSERT_EQ(frames.Count(), 3);
  EXPECT_EQ(frames[0]->Image->Pixel(2, 2), clBlack);
  EXPECT_EQ(frames[1]->Image->Pixel(2, 2), RGB(128, 128, 128));
  EXPECT_EQ(frames[2]->Image->Pixel(2, 2), clWhite);

  // Appearance lists them backwards; the next frame is the target when asked for.
  s.BlendInOut = 1;
  // The target is now the lime next frame, and BlendColor stays white. The last call below passes
  // no next frame, and white in frame 0 shows the fallback.
  s.BlendTarget = 1;
  GenerateEffectFrames(efBlend, source.get(), next.get(), s, frames);
  ASSERT_EQ(frames.Count(), 3);
  EXPECT_EQ(frames[0]->Image->Pixel(0, 0), clLime);
  EXPECT_EQ(frames[2]->Image->Pixel(0, 0), clBlack);

  // Without a next frame the colour stays the target.
  GenerateEffectFrames(efBlend, source.get(), nullptr, s, frames);
  EXPECT_EQ(frames[0]->Image->Pixel(0, 0), clWhite);
}

TEST(EffectFrames, DissolveCopiesAnEqualShareOfPixelsPerFrame)
{
  auto source = SolidFrame(10, 10);
  auto next = SolidFrame(10, 10, clLime);
  // Counts pixels of one colour instead of checking positions, since only the share per frame is
  // laid down here.
  auto count = [](const TFrame& f, TColor c) {
    int n = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        n += f.Image->Pixel(x, y) == c;
    return n;
  };
  TEffectSettings s = Settings(4);
  EffectFrameCollection frames;
  GenerateEffectFrames(efDissolve, source.get(), next.get(), s, frames);
  ASSERT_EQ(frames.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    // Each frame turns 100 / 4 = 25 more pixels: 25, 50, 75, 100. The two counts add up to 100, so
    // no pixel holds a third, mixed colour.
    EXPECT_EQ(count(*frames[i], Back), 25 * (i + 1));
    EXPECT_EQ(count(*frames[i], Picture), 100 - 25 * (i + 1));
  }

  s.DissolveTarget = 1;
  // The blend switch also governs dissolve: the list runs backwards, from all 100 pixels of the
  // next frame down to 25.
  s.BlendInOut = 1;
  GenerateEffectFrames(efDissolve, source.get(), next.get(), s, frames);
  ASSERT_EQ(frames.Count(), 4);
  EXPECT_EQ(count(*frames[0], clLime), 100);
  EXPECT_EQ(count(*frames[3], clLime), 25);
}

TEST(EffectFrames, AFadeErrorReachesTheCallerWithAnEmptiedList)
{
  // A 2 x 2 picture has fewer pixels than the 5 frames asked for.
  auto source = SolidFrame(2, 2);
  EffectFrameCollection frames;
  // Fills the list first, so that the count of 0 after the exception proves the old frames were
  // removed.
  GenerateEffectFrames(efWipe, source.get(), nullptr, Settings(3), frames);
  ASSERT_EQ(frames.Count(), 3);
  EXPECT_THROW(GenerateEffectFrames(efDissolve, source.get(), nullptr, Settings(5), frames),
               EVeltFade);
  EXPECT_EQ(frames.Count(), 0);
}

TEST(EffectFrames, AFilterMakesOneOpaqueFrameThatKeepsTheSourceDuration)
{
  auto source = SolidFrame(20, 20);
  source->Duration = 7;
  // Ten frames, a duration of 3 and transparency are all asked for, and a filter ignores all
  // three; only the background colour still reaches the frame's TransparentColor.
  TEffectSettings s = Settings(10);
  s.StepsPerFrame = 3;
  s.Transparent = true;
  EffectFrameCollection frames;
  GenerateEffectFrames(efInvert, source.get(), nullptr, s, frames);
  ASSERT_EQ(frames.Count(), 1);
  EXPECT_EQ(frames[0]->Duration, 7);
  EXPECT_EQ(frames[0]->Transparent, 0);
  EXPECT_EQ(frames[0]->TransparentColor, Back);
  // Red (255, 0, 0) inverted is (0, 255, 255).
  EXPECT_EQ(frames[0]->Image->Pixel(5, 5), clAqua);

  // The two extremes push red from 255 to 0 and green from 0 to 255, while blue keeps its default
  // and stays 0. Red therefore becomes lime.
  s.GammaRed = -100;
  s.GammaGreen = 100;
  GenerateEffectFrames(efGammaCorrection, source.get(), nullptr, s, frames);
  ASSERT_EQ(frames.Count(), 1);
  EXPECT_EQ(frames[0]->Image->Pixel(5, 5), clLime);
}

TEST(EffectFrames, NothingIsMadeForUnknownIndicesNoFramesOrNoSource)
{
  auto source = SolidFrame(8, 8);
  EffectFrameCollection frames;
  for (int index : {0, -1, 21}) {
    // Refills the list before each index, so an unknown index must clear it and not merely add
    // nothing.
    GenerateEffectFrames(efWipe, source.get(), nullptr, Settings(2), frames);
    GenerateEffectFrames(index, source.get(), nullptr, Settings(2), frames);
    EXPECT_EQ(frames.Count(), 0) << index;
  }
  GenerateEffectFrames(efAperture, source.get(), nullptr, Settings(0), frames);
  EXPECT_EQ(frames.Count(), 0);
  GenerateEffectFrames(efAperture, nullptr, nullptr, Settings(2), frames);
  EXPECT_EQ(frames.Count(), 0);
}

TEST(EffectFrames, ARunThatWouldNotFitInMemoryIsRefusedBeforeAnyFrame)
{
  // Rotation frames of this picture have sides of 70.71 + 56.57 = 127.28, cut to 127 plus 1 = 128.
  // A thousand of them hold about 16.4 million pixels, twice as many as at 100 x 80.
  auto source = SolidFrame(100, 80);
  EffectFrameCollection frames;
  GenerateEffectFrames(efWipe, source.get(), nullptr, Settings(2), frames);
  // The destructor sets the figure back to 0 however the test ends, so the 64 MB used here does
  // not carry over to other tests.
  struct MemoryGuard {
    MemoryGuard() { SetPhysicalMemoryForTests(64ull << 20); }
    ~MemoryGuard() { SetPhysicalMemoryForTests(0); }
  } memory;
  // 100,000 frames of 100 x 80 would need about 6 GB.
  EXPECT_THROW(GenerateEffectFrames(efAperture, source.get(), nullptr, Settings(100000), frames),
               EEffectFrames);
  EXPECT_EQ(frames.Count(), 0);
  // Rotation frames are larger than the picture; a filter makes one frame whatever N says.
  EXPECT_THROW(GenerateEffectFrames(efRotation, source.get(), nullptr, Settings(1000), frames),
               EEffectFrames);
  // The same count that was refused for aperture passes here, since the memory check goes by the
  // frames really made.
  GenerateEffectFrames(efInvert, source.get(), nullptr, Settings(100000), frames);
  EXPECT_EQ(frames.Count(), 1);
}

TEST(EffectFrames, APalettedPictureKeepsItsFormatAndColours)
{
  TBitmap b(6, 6, pf8bit);
  std::vector<TColor> palette(256, clBlack);
  // The background colour needs an entry of its own, or an 8-bit frame could not show it exactly.
  // The other entries are black, so a wrong index would be noticed.
  palette[1] = Picture;
  palette[2] = Back;
  b.SetPalette(palette);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      b.ScanLine(y)[x] = 1;
  auto source = MakeFrame(b);
  TEffectSettings s = Settings(1);
  // Wiping to the edges, the second of two frames has its edge at 6 / 2 / 2 = 1.5, rounded to 2.
  // That leaves the picture in columns 2 and 3 only.
  s.Wipe = 1;
  s.NumberOfFrames = 2;
  EffectFrameCollection frames;
  GenerateEffectFrames(efWipe, source.get(), nullptr, s, frames);
  ASSERT_EQ(frames.Count(), 2);
  EXPECT_EQ(frames[1]->Image->PixelFormat(), pf8bit);
  EXPECT_TRUE(Shows(*frames[1], Outside(2, 0, 4, 6)));
}
