/*
 * Paints gradients, bordered shapes, straight lines and text straight into a bitmap through its
 * canvas. A shape is built from the outside in: the outline colour first, then the border inset by
 * the outline width, then the fill inset by both, each layer painted over the middle of the one
 * before. The layers are cut to form by the canvas's clip region, which is state that outlasts a
 * call, so the order of selecting and filling matters. Line and text drawing size their own
 * bitmap, while gradients and shapes fill the size it already has.
 */
#include "engine/DrawingRoutines.h"

#include "platform/Exceptions.h"
#include "platform/PictureBudget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace vm {

namespace {

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Round(double v)
{
  return static_cast<int>(std::nearbyint(v));
}

double TanDeg(double degrees)
{
  return std::tan(degrees * std::numbers::pi / 180.0);
}

// Needs last above 0 and g within 0 to last; the result then stays between c1 and c2 and fits a
// byte. From 0 to 255 at step 50 of 100 it is 127.5, rounded to 128.
uint8_t Blend(int c1, int c2, int g, int last)
{
  return static_cast<uint8_t>(Round(static_cast<double>(c2 - c1) * g / last + c1));
}

// Fills through whatever clip is selected, so under a round or elliptical region just that form is
// coloured. The brush is put back because DrawShape later sets its colour without setting its
// style.
void FillWhole(TBitmap& bitmap, TColor colour)
{
  TCanvas& c = bitmap.Canvas();
  const TColor saved = c.Brush.Color;
  const TBrushStyle savedStyle = c.Brush.Style;
  c.Brush.Color = colour;
  c.Brush.Style = bsSolid;
  c.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
  c.Brush.Color = saved;
  c.Brush.Style = savedStyle;
}

} // namespace

// Sweeps parallel lines across the bitmap, one per step g, each in its own colour. The steps span
// the whole bitmap even when a region cuts the result to a part of it. The region stays selected
// on return, and a null one keeps the clip already in force.
void GradientFill(TBitmap& bitmap, int style, int angle, TColor colour1, TColor colour2,
                  const TRegion* region)
{
  // Angle 180 becomes 0 and runs left to right, 90 runs top to bottom, 0 becomes 180 and runs
  // right to left, and 270 becomes -90 and runs bottom to top.
  const int a = std::clamp(180 - angle, -180, 180);
  TCanvas& canvas = bitmap.Canvas();
  if (region)
    canvas.SelectClipRegion(region);
  canvas.Pen.Width = 1;
  const int W = bitmap.Width(), H = bitmap.Height();

  // d is how far a line slants between two opposite sides, and L the number of steps that carry it
  // over the whole bitmap. Each range measures from its nearest axis, so the tangent is taken of
  // at most 45 degrees and d never outgrows the side it is scaled from. For 100 by 50 at angle
  // 135, a is 45, d is 50 and L is 150.
  int d = 0, L = W;
  if (a == 0) {
    d = 0;
    L = W;
  } else if (a >= 1 && a <= 45) {
    d = Round(TanDeg(a) * H);
    L = W + d;
  } else if (a >= 46 && a <= 90) {
    d = Round(TanDeg(90 - a) * W);
    L = H + d;
  } else if (a >= 91 && a <= 135) {
    d = Round(TanDeg(a - 90) * W);
    L = H + d;
  } else if (a >= 136) {
    d = Round(TanDeg(180 - a) * H);
    L = W + d;
  } else if (a >= -45) {
    d = Round(TanDeg(-a) * H);
    L = W + d;
  } else if (a >= -90) {
    d = Round(TanDeg(90 + a) * W);
    L = H + d;
  } else if (a >= -135) {
    d = Round(TanDeg(-90 - a) * W);
    L = H + d;
  } else {
    d = Round(TanDeg(a - 180) * H);
    L = W + d;
  }

  const TColor c1 = ColorToRGB(colour1), c2 = ColorToRGB(colour2);
  for (int g = 0; g <= L; ++g) {
    if (style == 0) {
      // A single line (L = 0) takes the first colour.
      canvas.Pen.Color = L == 0 ? c1
                                : RGB(Blend(GetRValue(c1), GetRValue(c2), g, L),
                                      Blend(GetGValue(c1), GetGValue(c2), g, L),
                                      Blend(GetBValue(c1), GetBValue(c2), g, L));
    } else if (style == 1) {
      // Odd steps take the first colour and even ones the second, giving stripes. A style other
      // than 0 or 1 leaves the pen colour as it was.
      canvas.Pen.Color = (g % 2) ? c1 : c2;
    }
    // The first and last lines pass through opposite corners, so no corner is left bare. In the
    // example above they run from (0, 0) to (-50, 50) and from (150, 0) to (100, 50). Ends lie at
    // W, H or -1, just outside the bitmap, so the edge pixels are covered even if a line's end
    // point is not drawn.
    TPoint from, to;
    if (a >= -45 && a <= 0) {
      from = {g - d, 0};
      to = {g, H};
    } else if (a >= 1 && a <= 45) {
      from = {g, 0};
      to = {g - d, H};
    } else if (a >= 46 && a <= 90) {
      from = {0, g};
      to = {W, g - d};
    } else if (a >= 91 && a <= 135) {
      from = {W, g};
      to = {-1, g - d};
    } else if (a >= 136) {
      from = {W - g + d, H};
      to = {W - g, -1};
    } else if (a <= -136) {
      from = {W - g + d, -1};
      to = {W - g, H};
    } else if (a <= -91) {
      from = {-1, H + d - g};
      to = {W, H - g};
    } else {
      from = {W, H + d - g};
      to = {-1, H - g};
    }
    canvas.MoveTo(from.X, from.Y);
    canvas.LineTo(to.X, to.Y);
  }
}

// Holds a value to twice the longer side plus one, in either direction: for 100 by 40 the range is
// -202 to 202. Negative values stay negative.
int ClampShapeValue(int64_t value, int width, int height)
{
  const int64_t limit = 2 * (std::max<int64_t>({width, height, 0}) + 1);
  return static_cast<int>(std::clamp<int64_t>(value, -limit, limit));
}

void DrawShape(int kind, TBitmap& bitmap, int fillStyle, TColor fillColor1, TColor fillColor2,
               int fillAngle, int borderKind, int borderWidth, TColor borderColor1,
               TColor borderColor2, int outlineWidth, TColor outlineColor, int cornerRadius)
{
  try {
    // Worked out in 64 bits from values held to the picture's size, then narrowed: every
    // coordinate below lies within a few picture sides of the picture.
    const int64_t W = bitmap.Width(), H = bitmap.Height();
    const int64_t c = ClampShapeValue(outlineWidth, bitmap.Width(), bitmap.Height());
    const int64_t d = ClampShapeValue(borderWidth, bitmap.Width(), bitmap.Height());
    const int64_t r = ClampShapeValue(cornerRadius, bitmap.Width(), bitmap.Height());
    // The inset of the fill from the bitmap's edge.
    const int64_t m = c + d;
    const auto n = [](int64_t v) {
      return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    };
    const auto pt = [&n](int64_t x, int64_t y) { return TPoint{n(x), n(y)}; };
    TCanvas& canvas = bitmap.Canvas();
    // The shape covers the whole bitmap: a clip left selected by an earlier drawing must not
    // cut it.
    canvas.SelectClipRegion(nullptr);
    TRegion inner;
    bool haveInner = true;

    // A corner radius of 0 or less falls through to the square-cornered branch.
    if (kind == 4 && r > 0) {
      const TRegion outline = TRegion::RoundRect(0, 0, n(W + 1), n(H + 1), n(r), n(r));
      canvas.SelectClipRegion(&outline);
      FillWhole(bitmap, outlineColor);
      if (d > 0) {
        const TRegion border =
            TRegion::RoundRect(n(c), n(c), n(W - c + 1), n(H - c + 1), n(r - 2 * c), n(r - 2 * c));
        if (borderKind == 0) {
          canvas.SelectClipRegion(&border);
          canvas.Brush.Color = borderColor1;
          canvas.FillRect(Rect(n(c), n(c), n(W - c), n(H - c)));
          // The second colour takes the lower right half, split along 45-degree lines from the top
          // right and bottom left corners. With W 100, H 60 and c 0, s is 30 and the points are
          // (99, 0), (70, 30), (30, 30), (0, 59) and (99, 59). The middle is hidden by the fill
          // later.
          const int64_t s = H < W ? H / 2 : W / 2;
          canvas.Brush.Color = borderColor2;
          canvas.Pen.Color = borderColor2;
          canvas.Pen.Width = 1;
          canvas.Polygon({pt(W - c - 1, c), pt(W - c - s, c + s), pt(c + s, H - c - s),
                          pt(c, H - c - 1), pt(W - c - 1, H - c - 1)});
        } else if (borderKind == 1) {
          GradientFill(bitmap, fillStyle, fillAngle, borderColor1, borderColor2, &border);
        }
      }
      inner = TRegion::RoundRect(n(m), n(m), n(W - m + 1), n(H - m + 1), n(r - d - 2 * c),
                                 n(r - d - 2 * c));
    } else if (kind == 4) {
      FillWhole(bitmap, outlineColor);
      if (d > 0) {
        if (borderKind == 0) {
          canvas.Brush.Color = borderColor1;
          canvas.FillRect(Rect(n(c), n(c), n(W - c), n(H - c)));
          canvas.Brush.Color = borderColor2;
          canvas.Pen.Color = borderColor2;
          canvas.Pen.Width = 1;
          // Covers the right and bottom bands with mitred ends. With W 100, H 60, c 2 and d 3, the
          // inner edge turns at (95, 5), (95, 55) and (5, 55).
          canvas.Polygon({pt(W - c - 1, c), pt(W - m, m), pt(W - m, H - m), pt(m, H - m),
                          pt(c, H - c - 1), pt(W - c - 1, H - c - 1)});
        } else if (borderKind == 1) {
          const TRegion border = TRegion::Rect(n(c), n(c), n(W - c), n(H - c));
          GradientFill(bitmap, fillStyle, fillAngle, borderColor1, borderColor2, &border);
        }
      }
      inner = TRegion::Rect(n(m), n(m), n(W - m), n(H - m));
    } else if (kind == 5) {
      const TRegion outline = TRegion::Ellipse(0, 0, n(W), n(H));
      canvas.SelectClipRegion(&outline);
      FillWhole(bitmap, outlineColor);
      const TRegion border = TRegion::Ellipse(n(c), n(c), n(W - c), n(H - c));
      // Drawn whatever borderKind is; with a border width of 0 the fill covers the same ellipse.
      GradientFill(bitmap, fillStyle, fillAngle, borderColor1, borderColor2, &border);
      inner = TRegion::Ellipse(n(m), n(m), n(W - m), n(H - m));
    } else {
      haveInner = false;
    }
    // Comes last because it covers the middle of the earlier layers. Other kinds have no inner
    // region and fill the whole bitmap.
    GradientFill(bitmap, fillStyle, fillAngle, fillColor1, fillColor2,
                 haveInner ? &inner : nullptr);
  } catch (...) {
    // A shape that cannot be drawn leaves what was drawn so far.
  }
}

void LineBitmapSize(TPoint start, TPoint end, int penWidth, int64_t& width, int64_t& height)
{
  const int64_t w = std::max(penWidth, 0);
  width = std::max(std::abs(int64_t{start.X} - end.X) + w, w + 1);
  height = std::max(std::abs(int64_t{start.Y} - end.Y) + w, w + 1);
}

void DrawLineBitmap(TBitmap& bitmap, TPoint start, TPoint end, TColor background, int penWidth,
                    TColor lineColor)
{
  int64_t width = 0, height = 0;
  LineBitmapSize(start, end, penWidth, width, height);
  // Checked before SetSize, so a refused line leaves the bitmap untouched.
  if (!PictureSizeAllowed(width, height))
    throw Exception("The line is too large to draw");
  const int w = std::max(penWidth, 0);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = background;
  canvas.Brush.Style = bsSolid;
  bitmap.SetSize(static_cast<int>(width), static_cast<int>(height));
  canvas.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
  canvas.Pen.Width = w;
  canvas.Pen.Color = lineColor;
  canvas.Pen.Style = psSolid;
  // Points beyond any picture's reach come from damaged files: such a line is drawn from the
  // picture's corner, so that the arithmetic stays within int.
  constexpr int64_t Far = int64_t{1} << 30;
  const auto originOf = [](int64_t a, int64_t b) {
    return std::min(a, b) < -Far || std::max(a, b) > Far ? std::min(a, b) : 0;
  };
  // Each axis is decided separately. X values 2,000,000,000 and 2,000,000,100 with pen 4 give an
  // origin of 2,000,000,000 and are drawn at 2 and 102; nearer points keep their coordinates,
  // moved by half the pen width.
  const int64_t left = originOf(start.X, end.X);
  const int64_t top = originOf(start.Y, end.Y);
  const auto at = [&](int64_t v, int64_t origin) { return static_cast<int>(v - origin + w / 2); };
  canvas.MoveTo(at(start.X, left), at(start.Y, top));
  canvas.LineTo(at(end.X, left), at(end.Y, top));
}

void RenderTextBitmap(TBitmap& bitmap, const std::string& text, int charset, TColor textColor,
                      int fontHeight, const std::string& fontName, TFontPitch pitch, unsigned style,
                      TColor background)
{
  bitmap.SetSize(0, 0);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = background;
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Color = background;
  // The font must be complete before the text is measured below, since the bitmap's size comes
  // from it.
  canvas.Font.Charset = charset;
  canvas.Font.Color = textColor;
  canvas.Font.Height = fontHeight;
  canvas.Font.Name = fontName;
  canvas.Font.Pitch = pitch;
  canvas.Font.Style = style;
  // The extra digit leaves room at the right and gives an empty text a size too.
  const TPoint size = canvas.TextExtent(text + "0");
  bitmap.SetHeight(size.Y);
  bitmap.SetWidth(size.X);
  canvas.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
  canvas.TextOut(1, (bitmap.Height() - canvas.TextHeight(text)) / 2, text);
}

} // namespace vm
