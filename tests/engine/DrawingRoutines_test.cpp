#include "engine/DrawingRoutines.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

using namespace vm;

namespace {

constexpr TColor A = RGB(0, 0, 0), B = RGB(10, 100, 40);

std::set<TColor> Colours(TBitmap& b, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
  std::set<TColor> out;
  for (int y = y0; y < (y1 < 0 ? b.Height() : y1); ++y)
    for (int x = x0; x < (x1 < 0 ? b.Width() : x1); ++x)
      out.insert(b.Pixel(x, y));
  return out;
}

bool SamePixels(TBitmap& a, TBitmap& b)
{
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y))
        return false;
  return true;
}

} // namespace

TEST(GradientFill, HorizontalLinesRoundHalvesToEven)
{
  // Angle 90: lines y = 0..4 (L = H = 4), channel = Round((c2 - c1) * g / 4 + c1):
  // red 0, 2.5 -> 2, 5, 7.5 -> 8; green 0, 25, 50, 75; blue 0, 10, 20, 30.
  TBitmap b(10, 4, pf24bit);
  GradientFill(b, 0, 90, A, B, nullptr);
  const TColor rows[] = {RGB(0, 0, 0), RGB(2, 25, 10), RGB(5, 50, 20), RGB(8, 75, 30)};
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(Colours(b, 0, y, 10, y + 1), std::set<TColor>{rows[y]}) << y;
}

TEST(GradientFill, DirectionsAndStripes)
{
  // Angle 180: vertical stripes from the left, colour2 on the even line 0.
  TBitmap s(5, 3, pf24bit);
  GradientFill(s, 1, 180, clRed, clBlue, nullptr);
  for (int x = 0; x < 5; ++x)
    EXPECT_EQ(Colours(s, x, 0, x + 1, 3), std::set<TColor>{x % 2 ? clRed : clBlue}) << x;

  // Angle 0 runs from colour1 at the right edge (line 0 is x = W, outside) to colour2 at x = 0.
  TBitmap r(4, 2, pf24bit);
  GradientFill(r, 0, 0, RGB(0, 0, 0), RGB(200, 0, 0), nullptr);
  EXPECT_EQ(r.Pixel(0, 1), RGB(200, 0, 0));
  EXPECT_EQ(r.Pixel(3, 0), RGB(50, 0, 0));

  // Angle 135 (a = 45, d = 4, L = 8 on 4 x 4): line g covers (g - y, y), so stripes follow x + y.
  TBitmap diag(4, 4, pf24bit);
  GradientFill(diag, 1, 135, clRed, clBlue, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(diag.Pixel(x, y), (x + y) % 2 ? clRed : clBlue) << x << "," << y;

  // Other styles draw with the pen's colour.
  TBitmap p(3, 3, pf24bit);
  p.Canvas().Pen.Color = clLime;
  GradientFill(p, 7, 30, clRed, clBlue, nullptr);
  EXPECT_EQ(Colours(p), std::set<TColor>{clLime});
}

TEST(GradientFill, AnglesBeyondTheRangeAreLimited)
{
  auto fill = [](int angle) {
    TBitmap b(7, 5, pf24bit);
    GradientFill(b, 0, angle, clRed, clBlue, nullptr);
    return b;
  };
  TBitmap a400 = fill(400), a360 = fill(360), m100 = fill(-100), a0 = fill(0), a30 = fill(30);
  EXPECT_TRUE(SamePixels(a400, a360));
  EXPECT_TRUE(SamePixels(m100, a0));
  EXPECT_FALSE(SamePixels(a30, a0));
  // Every angle covers the whole bitmap.
  for (int angle = -200; angle <= 400; angle += 17) {
    TBitmap b(9, 6, pf24bit);
    GradientFill(b, 1, angle, clRed, clBlue, nullptr);
    EXPECT_EQ(Colours(b).count(clWhite), 0u) << angle;
  }
}

TEST(GradientFill, RegionClipsAndStaysSelected)
{
  TBitmap b(4, 4, pf24bit);
  const TRegion region = TRegion::Rect(1, 1, 3, 3);
  GradientFill(b, 1, 90, clRed, clRed, &region);
  EXPECT_EQ(Colours(b, 1, 1, 3, 3), std::set<TColor>{clRed});
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
  EXPECT_EQ(b.Pixel(3, 3), clWhite);
  EXPECT_TRUE(b.Canvas().HasClipRegion());
  TBitmap empty(0, 3, pf24bit);
  GradientFill(empty, 0, 0, clRed, clBlue, nullptr); // L = 0: no division by zero
}

TEST(DrawShape, SquareOutlineAndBevel)
{
  // Outline 2, no border: a 2-pixel frame around the fill (vertical stripes, angle 180).
  TBitmap f(8, 6, pf24bit);
  DrawShape(4, f, 1, clRed, clBlue, 180, 0, 0, clNone, clNone, 2, clBlack, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 4;
      EXPECT_EQ(f.Pixel(x, y), inside ? (x % 2 ? clRed : clBlue) : clBlack) << x << "," << y;
    }

  // Outline 2, bevel border 3 on 16 x 14: inner area x 5..10, y 5..8; the right (x 11..13) and
  // bottom (y 9..11) bands have border colour 2, the left and top bands border colour 1.
  TBitmap b(16, 14, pf24bit);
  DrawShape(4, b, 1, clYellow, clYellow, 90, 0, 3, clLime, clFuchsia, 2, clBlack, 0);
  for (int y = 5; y < 9; ++y) {
    EXPECT_EQ(Colours(b, 0, y, 2, y + 1), std::set<TColor>{clBlack});
    EXPECT_EQ(Colours(b, 2, y, 5, y + 1), std::set<TColor>{clLime}) << y;
    EXPECT_EQ(Colours(b, 5, y, 11, y + 1), std::set<TColor>{clYellow}) << y;
    EXPECT_EQ(Colours(b, 11, y, 14, y + 1), std::set<TColor>{clFuchsia}) << y;
    EXPECT_EQ(Colours(b, 14, y, 16, y + 1), std::set<TColor>{clBlack});
  }
  for (int x = 5; x < 11; ++x) {
    EXPECT_EQ(Colours(b, x, 2, x + 1, 5), std::set<TColor>{clLime}) << x;
    EXPECT_EQ(Colours(b, x, 9, x + 1, 12), std::set<TColor>{clFuchsia}) << x;
  }
}

TEST(DrawShape, RoundedEllipseAndPlainKinds)
{
  TBitmap e(21, 15, pf24bit);
  DrawShape(5, e, 1, clRed, clRed, 90, 0, 2, clBlue, clBlue, 1, clBlack, 0);
  EXPECT_EQ(e.Pixel(0, 0), clWhite); // outside the ellipse, untouched
  EXPECT_EQ(e.Pixel(10, 0), clBlack);
  EXPECT_EQ(e.Pixel(10, 1), clBlue);
  EXPECT_EQ(e.Pixel(10, 7), clRed);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 21; ++x)
      EXPECT_EQ(e.Pixel(x, y), e.Pixel(20 - x, 14 - y)) << x << "," << y;

  TBitmap r(20, 12, pf24bit);
  const TRegion stale = TRegion::Rect(5, 5, 6, 6);
  r.Canvas().SelectClipRegion(&stale);
  DrawShape(4, r, 1, clRed, clRed, 90, 1, 2, clBlue, clBlue, 1, clBlack, 8);
  EXPECT_EQ(r.Pixel(0, 0), clWhite); // rounded corner
  EXPECT_EQ(r.Pixel(10, 0), clBlack);
  EXPECT_EQ(r.Pixel(10, 1), clBlue);
  EXPECT_EQ(r.Pixel(10, 6), clRed);
  EXPECT_EQ(Colours(r), (std::set<TColor>{clWhite, clBlack, clBlue, clRed}));

  TBitmap plain(5, 5, pf24bit);
  DrawShape(6, plain, 1, clRed, clRed, 90, 0, 2, clBlue, clBlue, 1, clBlack, 0);
  EXPECT_EQ(Colours(plain), std::set<TColor>{clRed});
}

TEST(DrawLineBitmap, SizesAndLine)
{
  TBitmap dot;
  DrawLineBitmap(dot, {3, 3}, {3, 3}, clWhite, 1, clRed);
  EXPECT_EQ(dot.Width(), 2);
  EXPECT_EQ(dot.Height(), 2);

  TBitmap h;
  DrawLineBitmap(h, {0, 0}, {3, 0}, clYellow, 1, clRed);
  ASSERT_EQ(h.Width(), 4);
  ASSERT_EQ(h.Height(), 2);
  // The line leaves out its last pixel.
  EXPECT_EQ(Colours(h, 0, 0, 3, 1), std::set<TColor>{clRed});
  EXPECT_EQ(h.Pixel(3, 0), clYellow);
  EXPECT_EQ(Colours(h, 0, 1, 4, 2), std::set<TColor>{clYellow});

  TBitmap wide;
  DrawLineBitmap(wide, {0, 10}, {10, 0}, clYellow, 3, clBlue);
  EXPECT_EQ(wide.Width(), 13);
  EXPECT_EQ(wide.Height(), 13);
  EXPECT_EQ(wide.Pixel(6, 6), clBlue);
  EXPECT_EQ(wide.Pixel(1, 1), clYellow);
  EXPECT_EQ(Colours(wide), (std::set<TColor>{clYellow, clBlue}));
}

TEST(DrawLineBitmap, AnyPointsGiveAPictureWithinTheLimit)
{
  // Points far from the origin: the line still lands in its picture.
  TBitmap far;
  DrawLineBitmap(far, {INT_MAX - 10, INT_MIN}, {INT_MAX, INT_MIN + 10}, clYellow, 1, clRed);
  ASSERT_EQ(far.Width(), 11);
  ASSERT_EQ(far.Height(), 11);
  EXPECT_EQ(far.Pixel(0, 0), clRed);
  EXPECT_EQ(far.Pixel(5, 5), clRed);
  EXPECT_EQ(far.Pixel(10, 0), clYellow);

  // A picture past the limit of any picture, or one whose sides pass 32 bits, is refused and
  // the bitmap keeps what it had.
  const struct {
    TPoint Start, End;
    int Pen;
  } refused[] = {
      {{0, 0}, {15000, 15000}, 1},
      {{INT_MIN, 0}, {INT_MAX, 0}, 1},
      {{0, INT_MAX}, {3, INT_MIN}, 1},
      {{0, 0}, {2, 2}, INT_MAX},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.End.X);
    TBitmap kept(3, 2);
    EXPECT_THROW(DrawLineBitmap(kept, c.Start, c.End, clWhite, c.Pen, clRed), Exception);
    EXPECT_EQ(kept.Width(), 3);
    EXPECT_EQ(kept.Height(), 2);
  }
}

TEST(RenderTextBitmap, SizedToTheTextAndADigit)
{
  TBitmap b;
  RenderTextBitmap(b, "Hello", 0, clBlue, -16, "Arial", fpDefault, fsBold, clYellow);
  TCanvas& c = b.Canvas();
  EXPECT_EQ(b.Width(), c.TextWidth("Hello0"));
  EXPECT_EQ(b.Height(), c.TextHeight("Hello0"));
  EXPECT_EQ(c.Font.Style, unsigned{fsBold});
  EXPECT_EQ(Colours(b), (std::set<TColor>{clYellow, clBlue}));
  // The digit's margin on the right stays background.
  EXPECT_EQ(Colours(b, 1 + c.TextWidth("Hello"), 0), std::set<TColor>{clYellow});

  TBitmap again(50, 50, pf24bit); // a previous picture is replaced, not kept
  again.Canvas().Brush.Color = clRed;
  again.Canvas().FillRect(Rect(0, 0, 50, 50));
  RenderTextBitmap(again, "", 0, clBlue, -12, "Tahoma", fpDefault, 0, clWhite);
  EXPECT_EQ(again.Width(), again.Canvas().TextWidth("0"));
  EXPECT_EQ(Colours(again), std::set<TColor>{clWhite});
}

TEST(DrawShape, ValuesFarBeyondThePictureAreHeldToIt)
{
  // Outline, border and corner values from a damaged file: drawn with the values held to the
  // picture (twice its larger side plus 2: 42 here), never overflowing on the way.
  EXPECT_EQ(ClampShapeValue(INT32_MAX, 20, 12), 42);
  EXPECT_EQ(ClampShapeValue(INT32_MIN, 12, 20), -42);
  EXPECT_EQ(ClampShapeValue(int64_t{1} << 40, 0, 0), 2);
  EXPECT_EQ(ClampShapeValue(7, 20, 12), 7);
  const int extremes[] = {INT32_MIN, -1, INT32_MAX};
  for (int kind : {4, 5})
    for (int borderKind : {0, 1})
      for (int value : extremes) {
        SCOPED_TRACE(::testing::Message() << kind << " " << borderKind << " " << value);
        TBitmap drawn(20, 12, pf24bit), held(20, 12, pf24bit);
        for (TBitmap* b : {&drawn, &held}) {
          const int v = b == &drawn ? value : ClampShapeValue(value, 20, 12);
          b->Canvas().Brush.Color = clWhite;
          DrawShape(kind, *b, 0, clRed, clBlue, 90, borderKind, v, clLime, clGreen, v, clBlack, v);
        }
        EXPECT_TRUE(SamePixels(drawn, held));
      }
}
