// Drawing on a bitmap. Filled shapes and thin lines are rasterised here rather than by the
// painter, so that pictures come out pixel for pixel as the system draws them (no last pixel
// on lines, shapes symmetric, right and bottom edges left out); text, wide or styled lines,
// polygons and image drawing go through QPainter with antialiasing off.
#include "platform/Graphics.h"

#include "platform/GraphicsImpl.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <deque>

namespace vm {

namespace {

QRect ToQRect(const TRect& r)
{
  // QRect takes a width and height, not the right and bottom edges. Reversed edges become a
  // negative extent, which StretchDraw reads as a request to mirror.
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

QRgb ToQRgb(TColor c)
{
  // qRgb sets the alpha byte to 0xFF, so code that compares colours masks the top byte off on both
  // sides.
  const TColor rgb = ColorToRGB(c);
  return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

Qt::PenStyle ToQtPenStyle(TPenStyle s)
{
  switch (s) {
  case psDash:
    return Qt::DashLine;
  case psDot:
    return Qt::DotLine;
  case psDashDot:
    return Qt::DashDotLine;
  case psDashDotDot:
    return Qt::DashDotDotLine;
  case psClear:
    return Qt::NoPen;
  default:
    return Qt::SolidLine;
  }
}

// A copy of a source bitmap for drawing, with its transparent colour keyed out when asked.
QImage SourceImage(const TBitmap& source, bool honourTransparency)
{
  QImage img = source.ToImage();
  if (img.isNull() || !honourTransparency || !source.Transparent)
    return img;
  const QRgb key = ToQRgb(source.TransparentColor()) & 0x00FFFFFFu;
  // The format needs an alpha channel, because a keyed pixel is set to 0, fully transparent, and
  // then leaves the destination untouched when drawn. The key is compared without alpha.
  img = CheckedImage(img.convertToFormat(QImage::Format_ARGB32));
  for (int y = 0; y < img.height(); ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((px[x] & 0x00FFFFFFu) == key)
        px[x] = 0;
  }
  return img;
}

} // namespace

// Tells whether a pixel may be written: it must lie on the bitmap and, when a clip is selected,
// inside that clip. The region is expanded into one byte per pixel on the first query, so the
// per-pixel loops of PlotLine and FloodFill pay only for a lookup.
bool TCanvas::Inside(int x, int y)
{
  auto& d = *Owner->D;
  if (x < 0 || y < 0 || x >= d.W || y >= d.H)
    return false;
  if (!Clip)
    return true;
  // The mask is rebuilt only when its size differs from the bitmap's. A changed region of the same
  // size goes unnoticed here, which is why SelectClipRegion has to reset the sizes.
  if (MaskW != d.W || MaskH != d.H) {
    ClipMask.assign(static_cast<std::size_t>(d.W) * d.H, 0);
    for (const QRect& r : *Clip) {
      // Cutting the rectangle to the bitmap keeps the fill within the mask. One wholly outside
      // becomes empty and its row loop does not run.
      const QRect c = r.intersected(QRect(0, 0, d.W, d.H));
      for (int yy = c.top(); yy <= c.bottom(); ++yy)
        std::fill_n(ClipMask.begin() + static_cast<std::ptrdiff_t>(yy) * d.W + c.left(), c.width(),
                    uint8_t{1});
    }
    MaskW = d.W;
    MaskH = d.H;
  }
  return ClipMask[static_cast<std::size_t>(y) * d.W + x] != 0;
}

void TCanvas::SelectClipRegion(const TRegion* region)
{
  if (region)
    Clip = region->Region;
  else
    Clip.reset();
  // No bitmap has a size of -1, so the next Inside call with a clip builds a new mask.
  MaskW = MaskH = -1;
  ClipMask.clear();
}

// Thin solid line without its last pixel (Bresenham).
void TCanvas::PlotLine(int x0, int y0, int x1, int y1, TColor c)
{
  auto& d = *Owner->D;
  d.BeginPaint(*this);
  const QRgb v = ToQRgb(c);
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // One pixel is plotted per step along the longer axis, and the end point is never reached. From
  // (0,0) to (4,2) the four steps plot (0,0), (1,0), (2,1) and (3,1). Equal end points plot
  // nothing.
  const int steps = std::max(dx, dy);
  int err = (dx > dy ? dx : -dy) / 2;
  int x = x0, y = y0;
  for (int i = 0; i < steps; ++i) {
    if (Inside(x, y))
      reinterpret_cast<QRgb*>(d.Work.scanLine(y))[x] = v;
    // Both tests must use the error from before this step, since the first one changes err. When
    // both pass, the line moves diagonally.
    const int e = err;
    if (e > -dx) {
      err -= dy;
      x += sx;
    }
    if (e < dy) {
      err += dx;
      y += sy;
    }
  }
  Owner->Modified = true;
}

void TCanvas::FillShape(const QRegion& shape, TColor c)
{
  QPainter& p = Owner->D->BeginPaint(*this);
  // The shape itself is the clip, narrowed by the selected clip if there is one, so filling the
  // region's rectangles cannot touch pixels outside either.
  p.setClipRegion(shape, Clip ? Qt::IntersectClip : Qt::ReplaceClip);
  for (const QRect& r : shape)
    p.fillRect(r, ToQColor(c));
  Owner->D->BeginPaint(*this); // back to the selected clip
  Owner->Modified = true;
}

void TCanvas::FillRect(const TRect& r)
{
  if (Brush.Style == bsClear || r.IsEmpty())
    return;
  QPainter& p = Owner->D->BeginPaint(*this);
  p.fillRect(ToQRect(r), ToQColor(Brush.Color));
  Owner->Modified = true;
}

void TCanvas::FrameRect(const TRect& r)
{
  if (r.IsEmpty())
    return;
  QRegion frame(ToQRect(r));
  // For a rectangle one or two pixels wide or high the inner part is empty, so nothing is
  // subtracted and the whole of it is filled.
  frame -= QRegion(ToQRect(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}));
  FillShape(frame, Brush.Color);
}

namespace {

// Thickness of the outline the shape methods draw inside their bounds: 0 for a clear pen,
// otherwise at least 1, so a pen of width 0 still draws.
int PenInset(const TPen& pen)
{
  return pen.Style == psClear ? 0 : std::max(pen.Width, 1);
}

} // namespace

void TCanvas::Rectangle(int l, int t, int r, int b)
{
  const int w = PenInset(Pen);
  if (w == 0) {
    // Without a pen the system leaves out one more row and column.
    if (Brush.Style != bsClear)
      FillShape(TRegion::Rect(l, t, r - 1, b - 1).Region, Brush.Color);
    return;
  }
  const QRegion outer = TRegion::Rect(l, t, r, b).Region;
  // The outline lies wholly inside the bounds. With a pen of width 2, bounds of 0,0,10,10 leave
  // 2,2,8,8 for the brush. Outline and inside are separate regions, so neither paints over the
  // other.
  const QRegion inner = TRegion::Rect(l + w, t + w, r - w, b - w).Region;
  FillShape(outer - inner, Pen.Color);
  if (Brush.Style != bsClear)
    FillShape(inner, Brush.Color);
}

void TCanvas::RoundRect(int l, int t, int r, int b, int cw, int ch)
{
  const int w = PenInset(Pen);
  const QRegion outer = TRegion::RoundRect(l, t, r, b, cw, ch).Region;
  // Moving each side in by w shrinks the corner's width and height by 2 * w, which keeps the inner
  // curve parallel to the outer one. Without a pen the brush gets the full shape.
  const QRegion inner =
      w ? TRegion::RoundRect(l + w, t + w, r - w, b - w, cw - 2 * w, ch - 2 * w).Region : outer;
  if (w)
    FillShape(outer - inner, Pen.Color);
  if (Brush.Style != bsClear)
    FillShape(inner, Brush.Color);
}

void TCanvas::Ellipse(int l, int t, int r, int b)
{
  const int w = PenInset(Pen);
  const QRegion outer = TRegion::Ellipse(l, t, r, b).Region;
  const QRegion inner = w ? TRegion::Ellipse(l + w, t + w, r - w, b - w).Region : outer;
  if (w)
    FillShape(outer - inner, Pen.Color);
  if (Brush.Style != bsClear)
    FillShape(inner, Brush.Color);
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
  if (points.empty())
    return;
  QPolygon poly;
  for (const auto& pt : points)
    poly << QPoint(pt.X, pt.Y);
  QPainter& p = Owner->D->BeginPaint(*this);
  if (Pen.Style == psClear)
    p.setPen(Qt::NoPen);
  else
    p.setPen(QPen(ToQColor(Pen.Color), Pen.Width <= 1 ? 0 : Pen.Width, ToQtPenStyle(Pen.Style)));
  if (Brush.Style == bsClear)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(ToQColor(Brush.Color));
  // With the odd-even rule, areas that the outline encloses twice stay unfilled.
  p.drawPolygon(poly, Qt::OddEvenFill);
  Owner->Modified = true;
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
  if (points.empty())
    return;
  // The segments go through LineTo, so the pen position ends at the last point. A thin segment
  // omits its end pixel, which the next one plots as its start. A single point only moves the pen.
  MoveTo(points[0].X, points[0].Y);
  for (std::size_t i = 1; i < points.size(); ++i)
    LineTo(points[i].X, points[i].Y);
}

void TCanvas::MoveTo(int x, int y)
{
  PenPos = TPoint{x, y};
}

void TCanvas::LineTo(int x, int y)
{
  const TPoint from = PenPos;
  // The position moves even when a clear pen draws nothing, so the next LineTo starts from the
  // right place.
  PenPos = TPoint{x, y};
  if (Pen.Style == psClear)
    return;
  if (Pen.Width <= 1 && (Pen.Style == psSolid || Pen.Style == psInsideFrame)) {
    PlotLine(from.X, from.Y, x, y, Pen.Color);
    return;
  }
  QPainter& p = Owner->D->BeginPaint(*this);
  QPen pen(ToQColor(Pen.Color), Pen.Width <= 1 ? 0 : Pen.Width, ToQtPenStyle(Pen.Style),
           Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(from.X, from.Y, x, y);
  Owner->Modified = true;
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
  const QFont font = Font.ToQFont();
  const QFontMetrics fm(font);
  const QString s = QString::fromStdString(text);
  const int w = fm.horizontalAdvance(s);
  QPainter& p = Owner->D->BeginPaint(*this);
  if (Brush.Style != bsClear)
    p.fillRect(QRect(x, y, w, fm.height()), ToQColor(Brush.Color));
  p.setFont(font);
  p.setPen(ToQColor(Font.Color));
  // drawText expects the baseline, while y is the top of the text, hence the added ascent: a top
  // of 10 and an ascent of 12 give a baseline of 22.
  p.drawText(x, y + fm.ascent(), s);
  // The pen moves to the end of the text, so a following TextOut at PenPos continues the line.
  // TextRect leaves the pen where it is.
  PenPos = TPoint{x + w, y};
  Owner->Modified = true;
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text)
{
  const QFont font = Font.ToQFont();
  const QFontMetrics fm(font);
  QPainter& p = Owner->D->BeginPaint(*this);
  // Text and background are limited to r within the selected clip. The BeginPaint call at the end
  // takes this temporary clip off again.
  p.setClipRect(ToQRect(r), Clip ? Qt::IntersectClip : Qt::ReplaceClip);
  if (Brush.Style != bsClear)
    p.fillRect(ToQRect(r), ToQColor(Brush.Color));
  p.setFont(font);
  p.setPen(ToQColor(Font.Color));
  p.drawText(x, y + fm.ascent(), QString::fromStdString(text));
  Owner->D->BeginPaint(*this);
  Owner->Modified = true;
}

TPoint TCanvas::TextExtent(const std::string& text)
{
  const QFontMetrics fm(Font.ToQFont());
  return TPoint{fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

void TCanvas::Draw(int x, int y, TBitmap& source)
{
  const QImage img = SourceImage(source, true); // before painting: source may be our bitmap
  if (img.isNull())
    return;
  QPainter& p = Owner->D->BeginPaint(*this);
  p.drawImage(x, y, img);
  Owner->Modified = true;
}

void TCanvas::StretchDraw(const TRect& dest, TBitmap& source)
{
  QImage img = SourceImage(source, true);
  // Only zero extents are refused. IsEmpty is not used, because negative extents are valid here
  // and mean mirroring.
  if (img.isNull() || dest.Left == dest.Right || dest.Top == dest.Bottom)
    return;
  QRect target = ToQRect(dest);
  // Reversed extents mirror the picture.
  const bool flipX = target.width() < 0, flipY = target.height() < 0;
  if (flipX || flipY) {
    img = CheckedImage(img.mirrored(flipX, flipY));
    target = target.normalized();
    if (flipX)
      target.adjust(1, 0, 1, 0);
    if (flipY)
      target.adjust(0, 1, 0, 1);
  }
  QPainter& p = Owner->D->BeginPaint(*this);
  p.drawImage(target, img);
  Owner->Modified = true;
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
  const QImage img = SourceImage(*source.Owner, false);
  if (img.isNull() || dest.IsEmpty() || sourceRect.IsEmpty())
    return;
  QPainter& p = Owner->D->BeginPaint(*this);
  // Source mode replaces the destination pixels instead of blending with them. The painter
  // outlives this call, so the usual mode has to be put back afterwards.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(ToQRect(dest), img, ToQRect(sourceRect));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Owner->Modified = true;
}

// Spreads breadth-first from (x, y) through the four direct neighbours, so the fill does not leak
// through diagonal gaps. Inside stops it at the bitmap's edges and at the selected clip. Nothing
// happens with a clear brush or when the start pixel itself does not qualify.
void TCanvas::FloodFill(int x, int y, TColor color, bool surface)
{
  auto& d = *Owner->D;
  if (Brush.Style == bsClear || !Inside(x, y))
    return;
  d.BeginPaint(*this);
  const QRgb target = ToQRgb(color) & 0x00FFFFFFu;
  const QRgb fill = ToQRgb(Brush.Color);
  auto at = [&](int px, int py) -> QRgb& {
    return reinterpret_cast<QRgb*>(d.Work.scanLine(py))[px];
  };
  // Pixels to fill: the surface of the given colour, or all up to a border of that colour.
  auto fillable = [&](int px, int py) {
    const bool same = (at(px, py) & 0x00FFFFFFu) == target;
    return surface ? same : !same;
  };
  if (!fillable(x, y))
    return;
  // Pixels are marked when queued, so none is queued twice. The colour alone could not stop the
  // loop: when filling up to a border, a filled pixel still differs from the border colour and
  // would qualify again.
  std::vector<uint8_t> seen(static_cast<std::size_t>(d.W) * d.H, 0);
  std::deque<QPoint> queue{QPoint(x, y)};
  seen[static_cast<std::size_t>(y) * d.W + x] = 1;
  while (!queue.empty()) {
    const QPoint pt = queue.front();
    queue.pop_front();
    at(pt.x(), pt.y()) = fill;
    const QPoint next[] = {
        {pt.x() + 1, pt.y()}, {pt.x() - 1, pt.y()}, {pt.x(), pt.y() + 1}, {pt.x(), pt.y() - 1}};
    for (const QPoint& n : next) {
      if (!Inside(n.x(), n.y()))
        continue;
      auto& s = seen[static_cast<std::size_t>(n.y()) * d.W + n.x()];
      if (s || !fillable(n.x(), n.y()))
        continue;
      s = 1;
      queue.push_back(n);
    }
  }
  Owner->Modified = true;
}

TColor TCanvas::Pixel(int x, int y)
{
  auto& d = *Owner->D;
  // Reading ignores the clip, unlike SetPixel; only positions off the bitmap give the 0xFFFFFFFF
  // result.
  if (x < 0 || y < 0 || x >= d.W || y >= d.H)
    return 0xFFFFFFFFu;
  // While painting is under way the pixels are read from Work, where the drawing methods write.
  if (d.Painting)
    return FromQRgb(reinterpret_cast<const QRgb*>(d.Work.constScanLine(y))[x]);
  return d.Get(x, y);
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
  if (!Inside(x, y))
    return;
  auto& d = *Owner->D;
  d.BeginPaint(*this);
  reinterpret_cast<QRgb*>(d.Work.scanLine(y))[x] = ToQRgb(c);
  Owner->Modified = true;
}

} // namespace vm
