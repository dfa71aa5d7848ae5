/*
 * Draws on small bitmaps through their canvas and checks the pixels that come out. Several tests
 * turn the bitmap into text with Picture and Key and compare it with literal rows, where each
 * character is one pixel; the others read single pixels or raw palette indices. A canvas keeps its
 * pen, brush, pen position and clip region between calls, so the order of the statements in a test
 * matters. The tests share only the constant Key, and the expected pictures rely on a new 24-bit
 * bitmap being white.
 */
#include "platform/Graphics.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <set>

using namespace vm;

namespace {

// The picture as text, one character per pixel from a colour key; '?' for other colours.
std::string Picture(TBitmap& b, const std::vector<std::pair<TColor, char>>& key)
{
  std::string out;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      char ch = '?';
      // The loop runs on after a match, so of two entries with the same colour the later one would
      // win.
      for (const auto& [c, k] : key)
        if (b.Pixel(x, y) == c)
          ch = k;
      out += ch;
    }
    out += '\n';
  }
  return out;
}

const std::vector<std::pair<TColor, char>> Key = {{clWhite, '.'}, {clRed, 'R'}, {clBlue, 'B'}};

} // namespace

TEST(Canvas, RectanglesAndLinesLeaveOutTheirEnd)
{
  TBitmap b(5, 4, pf24bit);
  TCanvas& c = b.Canvas();
  c.Brush.Color = clRed;
  // Covers columns 1 and 2 of rows 1 and 2; the right and bottom edges at 3 stay out.
  c.FillRect(Rect(1, 1, 3, 3));
  c.Pen.Color = clBlue;
  c.MoveTo(0, 0);
  // Paints x = 0 to 3. The next line comes up the right edge and also ends at (4, 0), so that
  // corner stays white.
  c.LineTo(4, 0);
  c.MoveTo(4, 3);
  c.LineTo(4, 0);
  EXPECT_EQ(Picture(b, Key), "BBBB.\n"
                             ".RR.B\n"
                             ".RR.B\n"
                             "....B\n");
  // The pen rests on the end point although that pixel was not painted.
  EXPECT_EQ(c.PenPos, (TPoint{4, 0}));
  EXPECT_TRUE(b.Modified);

  TBitmap r(4, 3, pf24bit);
  r.Canvas().Pen.Color = clBlue;
  r.Canvas().Brush.Color = clRed;
  r.Canvas().Rectangle(0, 0, 4, 3);
  EXPECT_EQ(Picture(r, Key), "BBBB\n"
                             "BRRB\n"
                             "BBBB\n");
  r.Canvas().Brush.Color = clWhite;
  // The frame takes its colour from the brush, not the pen. Columns 1 to 3 of rows 0 to 2 leave
  // one inner pixel, (2, 1), which keeps its red.
  r.Canvas().FrameRect(Rect(1, 0, 4, 3));
  EXPECT_EQ(Picture(r, Key), "B...\n"
                             "B.R.\n"
                             "B...\n");
}

TEST(Canvas, ClipRegionStaysSelected)
{
  TBitmap b(4, 3, pf24bit);
  TCanvas& c = b.Canvas();
  // Lets through columns 1 and 2 of rows 0 and 1. The fill, the line and the single pixel below
  // must all respect it.
  const TRegion region = TRegion::Rect(1, 0, 3, 2);
  c.SelectClipRegion(&region);
  c.Brush.Color = clRed;
  c.FillRect(Rect(0, 0, 4, 3));
  c.Pen.Color = clBlue;
  c.MoveTo(0, 1);
  c.LineTo(4, 1);
  c.SetPixel(0, 0, clBlue);
  EXPECT_EQ(Picture(b, Key), ".RR.\n"
                             ".BB.\n"
                             "....\n");
  // Without a region the same SetPixel call that had no effect before now lands.
  c.SelectClipRegion(nullptr);
  c.SetPixel(0, 0, clBlue);
  EXPECT_EQ(b.Pixel(0, 0), clBlue);
}

TEST(Canvas, EllipseAndRoundRectAreSymmetric)
{
  // Odd and even sizes differ in their middle: width 9 has one centre column, width 10 has the
  // pair 4 and 5.
  for (auto [w, h] : {std::pair{9, 7}, std::pair{10, 6}, std::pair{15, 15}}) {
    TBitmap b(w, h, pf24bit);
    b.Canvas().Pen.Color = clBlue;
    b.Canvas().Brush.Color = clRed;
    b.Canvas().Ellipse(0, 0, w, h);
    TBitmap rr(w, h, pf24bit);
    rr.Canvas().Pen.Color = clBlue;
    rr.Canvas().Brush.Color = clRed;
    rr.Canvas().RoundRect(0, 0, w, h, 6, 6);
    for (TBitmap* p : {&b, &rr})
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          EXPECT_EQ(p->Pixel(x, y), p->Pixel(w - 1 - x, y)) << x << "," << y;
          EXPECT_EQ(p->Pixel(x, y), p->Pixel(x, h - 1 - y)) << x << "," << y;
        }
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    EXPECT_EQ(b.Pixel(w / 2, 0), clBlue);
    EXPECT_EQ(b.Pixel(w / 2, h / 2), clRed);
    EXPECT_EQ(rr.Pixel(0, 0), clWhite);
    EXPECT_EQ(rr.Pixel(w / 2, 0), clBlue);
  }
}

TEST(Canvas, DrawingOnAPalettedBitmapKeepsIndices)
{
  TBitmap b(4, 1, pf8bit);
  // Entry 3 repeats entry 1: untouched pixels must keep index 3.
  b.SetPalette({clBlack, clWhite, clRed, clWhite});
  std::fill_n(b.ScanLine(0), 4, uint8_t{3});
  // Not in the palette; the nearest entry is red, so the fill stores index 2.
  b.Canvas().Brush.Color = RGB(250, 5, 5);
  b.Canvas().FillRect(Rect(0, 0, 2, 1));
  const uint8_t* row = b.ScanLine(0);
  EXPECT_EQ(row[0], 2);
  EXPECT_EQ(row[1], 2);
  EXPECT_EQ(row[2], 3);
  EXPECT_EQ(row[3], 3);
}

TEST(Canvas, DrawHonoursTransparencyAndStretchDrawScales)
{
  TBitmap src(2, 2, pf24bit);
  src.SetPixel(0, 0, clRed);
  src.SetPixel(1, 0, clBlue);
  src.SetPixel(0, 1, clFuchsia); // the automatic transparent colour
  src.SetPixel(1, 1, clFuchsia);
  src.Transparent = true;
  TBitmap dst(3, 2, pf24bit);
  // The top row lands at x = 1 and 2; the fuchsia bottom row is skipped and leaves the white
  // below.
  dst.Canvas().Draw(1, 0, src);
  EXPECT_EQ(Picture(dst, Key), ".RB\n"
                               "...\n");
  src.Transparent = false;
  TBitmap big(4, 4, pf32bit);
  // Each source pixel becomes a 2 x 2 block, so (1, 1) comes from (0, 0) and (2, 0) from (1, 0).
  big.Canvas().StretchDraw(Rect(0, 0, 4, 4), src);
  EXPECT_EQ(big.Pixel(1, 1), clRed);
  EXPECT_EQ(big.Pixel(2, 0), clBlue);
  EXPECT_EQ(big.Pixel(3, 3), clFuchsia);

  TBitmap copy(2, 1, pf24bit);
  copy.Canvas().CopyRect(Rect(0, 0, 1, 1), big.Canvas(), Rect(3, 0, 4, 1));
  EXPECT_EQ(copy.Pixel(0, 0), clBlue);
}

TEST(Canvas, FloodFillAndPixels)
{
  TBitmap b(5, 3, pf24bit);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clBlue;
  c.MoveTo(2, 0);
  // The end lies one row below the picture, so the blue column has no gap through which a fill
  // could leak.
  c.LineTo(2, 3);
  c.Brush.Color = clRed;
  // With true the fill spreads over pixels of the given colour; with false, further down, it
  // spreads until it meets that colour.
  c.FloodFill(0, 0, clWhite, true);
  EXPECT_EQ(Picture(b, Key), "RRB..\n"
                             "RRB..\n"
                             "RRB..\n");
  c.Brush.Color = clBlue;
  c.FloodFill(4, 1, clBlue, false); // up to the blue border
  EXPECT_EQ(c.Pixel(3, 2), clBlue);
  EXPECT_EQ(c.Pixel(0, 2), clRed);
  // Reading outside the picture gives this value instead of a colour.
  EXPECT_EQ(c.Pixel(9, 9), 0xFFFFFFFFu);
}

TEST(Canvas, TextUsesFontAndBrush)
{
  TBitmap b(60, 20, pf24bit);
  TCanvas& c = b.Canvas();
  c.Font.Name = "Arial";
  c.Font.Height = -13;
  c.Font.Color = clBlue;
  c.Brush.Color = clRed;
  const TPoint ext = c.TextExtent("Hi");
  EXPECT_GT(ext.X, 4);
  EXPECT_GE(ext.Y, 13);
  EXPECT_LT(c.TextWidth("i"), c.TextWidth("WW"));
  c.TextOut(2, 1, "Hi");
  std::set<TColor> colours;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      colours.insert(b.Pixel(x, y));
  // No antialiasing: only the text, its brush and the untouched background.
  EXPECT_EQ(colours, (std::set<TColor>{clWhite, clRed, clBlue}));
  // The first column right of the text's box is untouched, so the brush fills exactly the measured
  // width.
  EXPECT_EQ(b.Pixel(2 + ext.X, 1), clWhite);
  EXPECT_EQ(c.PenPos.X, 2 + ext.X);

  // The system's UI fonts are substituted by an installed family of similar metrics.
  for (const char* name : {"MS Sans Serif", "Tahoma", "Arial"}) {
    TFont ui;
    ui.Name = name;
    // QFontInfo tells which font was really matched, so the Liberation fonts have to be installed
    // for this test.
    EXPECT_EQ(QFontInfo(ui.ToQFont()).family(), "Liberation Sans") << name;
  }
  TFont mono;
  mono.Name = "Courier New";
  EXPECT_EQ(QFontInfo(mono.ToQFont()).family(), "Liberation Mono");

  TFont f;
  f.SetSize(8);
  // 8 points are 8 * 96 / 72 = 10.67 pixels at 96 dots per inch, rounded to 11 and stored as a
  // negative height.
  EXPECT_EQ(f.Height, -11);
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.ToQFont().pixelSize(), 11);
}
