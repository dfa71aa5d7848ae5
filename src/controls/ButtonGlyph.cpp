/*
 * Turns a glyph strip into one image per button state, keeps the images in lists shared by size,
 * and lays out and draws glyph and caption. Draw goes through CalcButtonLayout to DrawButtonGlyph,
 * which has CreateButtonGlyph build a missing image on first use and store its slot in Indexes.
 * The images have the colours baked in, so Invalidate must run after a colour change; SetGlyph and
 * SetNumGlyphs run it themselves when they replace strip or count. Invalidate also hands an
 * emptied list back to the cache, and the destructor drops an empty cache.
 */
#include "controls/ButtonGlyph.h"

#include "controls/ControlColors.h"

#include <QFontMetrics>
#include <QPainter>

namespace vm {

namespace {

std::unique_ptr<TGlyphCache>& CacheSlot()
{
  static std::unique_ptr<TGlyphCache> cache;
  return cache;
}

// The slot can be null again after a TButtonGlyph destructor reset it, so code that needs a list
// comes through here.
TGlyphCache& UseCache()
{
  auto& cache = CacheSlot();
  if (!cache)
    cache = std::make_unique<TGlyphCache>();
  return *cache;
}

// Pixels of one colour replaced by another.
void ReplaceColor(QImage& image, QRgb from, QRgb to)
{
  // Alpha is left out of the comparison but written with the new value. The image must have 32
  // bits per pixel, since its lines are read as QRgb.
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] | 0xFF000000u) == (from | 0xFF000000u))
        line[x] = to;
  }
}

constexpr int TextCentered = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
constexpr int TextPlain = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;

} // namespace

// --- TGlyphList ---------------------------------------------------------------------------

int TGlyphList::AllocateIndex()
{
  // Takes the lowest free slot and grows only when none is free: with slots 0 and 2 in use, the
  // next index is 1. Indexes already handed out do not move.
  size_t i = 0;
  while (i < Used.size() && Used[i])
    ++i;
  if (i >= Used.size()) {
    Used.resize(i + 1, false);
    Images.resize(i + 1);
  }
  Used[i] = true;
  return static_cast<int>(i);
}

int TGlyphList::Add(const QImage& image)
{
  const int index = AllocateIndex();
  Images[static_cast<size_t>(index)] = image.convertToFormat(QImage::Format_ARGB32);
  ++UsedCount;
  return index;
}

int TGlyphList::AddMasked(const QImage& image, QRgb maskColor)
{
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  ReplaceColor(masked, maskColor, qRgba(0, 0, 0, 0));
  const int index = AllocateIndex();
  Images[static_cast<size_t>(index)] = masked;
  ++UsedCount;
  return index;
}

void TGlyphList::Delete(int index)
{
  if (index < 0 || static_cast<size_t>(index) >= Used.size() || !Used[static_cast<size_t>(index)])
    return;
  Used[static_cast<size_t>(index)] = false;
  Images[static_cast<size_t>(index)] = QImage();
  --UsedCount;
}

// --- TGlyphCache --------------------------------------------------------------------------

TGlyphList* TGlyphCache::GetList(int width, int height)
{
  for (auto it = Lists.rbegin(); it != Lists.rend(); ++it)
    if ((*it)->Width == width && (*it)->Height == height)
      return it->get();
  // Lists are held by pointer, so addresses handed out earlier survive the growth of the vector.
  Lists.push_back(std::make_unique<TGlyphList>(width, height));
  return Lists.back().get();
}

// An image of another button keeps the list alive. After an erase the caller's pointer is dead,
// which is why Invalidate clears List.
void TGlyphCache::ReturnList(TGlyphList* list)
{
  if (!list || list->Count() != 0)
    return;
  for (auto it = Lists.begin(); it != Lists.end(); ++it)
    if (it->get() == list) {
      Lists.erase(it);
      return;
    }
}

// --- TButtonGlyph -------------------------------------------------------------------------

TButtonGlyph::TButtonGlyph() : Transparent(qRgb(128, 128, 0))
{
  UseCache();
}

TButtonGlyph::~TButtonGlyph()
{
  // The images must go first, as only then can the list be returned and the cache be found empty.
  Invalidate();
  auto& cache = CacheSlot();
  if (cache && cache->Empty())
    cache.reset();
}

TGlyphCache* TButtonGlyph::Cache()
{
  return CacheSlot().get();
}

void TButtonGlyph::Invalidate()
{
  for (int& index : Indexes) {
    if (index != -1 && List)
      List->Delete(index);
    index = -1;
  }
  if (List && Cache())
    Cache()->ReturnList(List);
  List = nullptr;
}

void TButtonGlyph::SetGlyph(const QImage& strip)
{
  Invalidate();
  Original = strip.isNull() ? QImage() : strip.convertToFormat(QImage::Format_RGB32);
  if (!Original.isNull() && Original.height() > 0) {
    // The strip's own transparent colour: its bottom-left pixel.
    Transparent = Original.pixel(0, Original.height() - 1);
    if (Original.width() % Original.height() == 0) {
      // Square images are assumed: 64 by 16 gives 4, while 80 by 16 gives 5, more than there are
      // states, and counts as one image.
      const int n = Original.width() / Original.height();
      SetNumGlyphs(n < 5 ? n : 1);
    }
  }
  if (OnChange)
    OnChange();
}

void TButtonGlyph::SetNumGlyphs(int n)
{
  n = std::clamp(n, 1, 4);
  if (n == Count)
    return;
  Invalidate();
  Count = n;
  if (OnChange)
    OnChange();
}

int TButtonGlyph::CreateButtonGlyph(int state)
{
  if (state < bsUp || state > bsExclusive)
    return -1;
  // Strips without a down image share the up image and its slot; Indexes[bsDown] stays -1, so
  // Invalidate does not delete one slot twice.
  if (state == bsDown && Count < 3)
    state = bsUp;
  if (Indexes[static_cast<size_t>(state)] != -1)
    return Indexes[static_cast<size_t>(state)];
  if (Original.width() == 0 || Original.height() == 0)
    return -1;
  const int w = Original.width() / Count;
  const int h = Original.height();
  if (w == 0)
    return -1;
  // One list serves all states, as w and h change only through SetGlyph and SetNumGlyphs, which
  // drop the list first.
  if (!List)
    List = UseCache().GetList(w, h);

  const QRgb face = ControlColor(Colors.ButtonColor).rgb();
  // A state beyond the strip takes the first image: with Count 2, bsExclusive (3) copies from x =
  // 0, while bsDisabled (1) copies from x = w.
  const int source = state >= Count ? 0 : state;
  QImage image = Original.copy(source * w, 0, w, h);
  int index = -1;
  switch (state) {
  case bsUp:
  case bsDown:
    ReplaceColor(image, Transparent, face);
    index = List->Add(image);
    break;
  case bsExclusive:
    index = List->AddMasked(image, Transparent);
    break;
  case bsDisabled:
    if (Count < 2) {
      // Embossed from the glyph's black pixels: highlight one pixel right and down, then the
      // shadow in place.
      QImage emboss(w, h, QImage::Format_RGB32);
      emboss.fill(face);
      const QRgb light = ControlColor(Colors.ShadowLight).rgb();
      const QRgb dark = ControlColor(Colors.ShadowDark).rgb();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if ((image.pixel(x, y) & 0xFFFFFF) == 0 && x + 1 < w && y + 1 < h)
            emboss.setPixel(x + 1, y + 1, light);
      // A second pass, so that shadow wins over highlight: with black at (3, 3) and (4, 4), the
      // first pass lights (4, 4) and this one darkens it.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if ((image.pixel(x, y) & 0xFFFFFF) == 0)
            emboss.setPixel(x, y, dark);
      index = List->Add(emboss);
    } else {
      // The strip's own disabled image keeps its highlight and shadow pixels; only its
      // transparent pixels take the face colour.
      ReplaceColor(image, Transparent, face);
      index = List->Add(image);
    }
    break;
  }
  Indexes[static_cast<size_t>(state)] = index;
  return index;
}

QImage TButtonGlyph::StateImage(int state)
{
  const int index = CreateButtonGlyph(state);
  return index < 0 || !List ? QImage() : List->Image(index);
}

TGlyphLayout TButtonGlyph::CalcButtonLayout(const QRect& client, const QString& caption,
                                            const QFont& font, TButtonLayout layout, int margin,
                                            int spacing) const
{
  const int gw = Original.isNull() ? 0 : Original.width() / Count;
  const int gh = Original.isNull() ? 0 : Original.height();
  int tw = 0, th = 0;
  if (!caption.isEmpty()) {
    const QFontMetrics fm(font);
    const QRect r = fm.boundingRect(QRect(0, 0, client.width(), 0), TextPlain, caption);
    tw = r.width();
    th = r.height();
  }
  const int cw = client.width();
  const int ch = client.height();
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;

  QPoint glyph, text;
  if (horizontal) {
    glyph.setY((ch - gh + 1) / 2);
    text.setY((ch - th + 1) / 2);
  } else {
    glyph.setX((cw - gw + 1) / 2);
    text.setX((cw - tw + 1) / 2);
  }

  int s = spacing;
  int m = margin;
  // With only one part present there is no gap to keep, and s = 0 also bypasses the computed
  // spacing below.
  if (tw == 0 || gw == 0)
    s = 0;
  const int total = horizontal ? cw : ch;
  const int g = horizontal ? gw : gh;
  const int t = horizontal ? tw : th;
  // -1 means computed. For a total of 100, glyph 16 and text 40: spacing 4 gives m = 41 / 2 = 20;
  // both -1 give m = s = 44 / 3 = 14; margin 10 with spacing -1 gives s = 34 / 2 = 17, half the
  // room left.
  if (m == -1) {
    if (s == -1) {
      m = (total - (g + t)) / 3;
      s = m;
    } else {
      m = (total - (g + s + t) + 1) / 2;
    }
  } else if (s == -1) {
    s = (total - m - g - t) / 2;
  }

  switch (layout) {
  case blGlyphLeft:
    glyph.setX(m);
    text.setX(m + gw + s);
    break;
  case blGlyphRight:
    glyph.setX(cw - m - gw);
    text.setX(glyph.x() - s - tw);
    break;
  case blGlyphTop:
    glyph.setY(m);
    text.setY(m + gh + s);
    break;
  case blGlyphBottom:
    glyph.setY(ch - m - gh);
    text.setY(glyph.y() - s - th);
    break;
  }
  TGlyphLayout out;
  out.GlyphPos = glyph + client.topLeft();
  out.TextBounds = QRect(text + client.topLeft(), QSize(tw, th));
  return out;
}

void TButtonGlyph::DrawButtonGlyph(QPainter& p, const QPoint& at, int state)
{
  if (Original.width() == 0 || Original.height() == 0)
    return;
  const QImage image = StateImage(state);
  if (image.isNull())
    return;
  // Gives the masked bsExclusive image its ground; the others already carry the face colour.
  p.fillRect(QRect(at, image.size()), ControlColor(Colors.ButtonColor));
  p.drawImage(at, image);
}

void TButtonGlyph::DrawButtonText(QPainter& p, const QString& caption, QRect bounds, int state)
{
  if (caption.isEmpty())
    return;
  const int shift = Colors.TextShadowShift;
  // Disabled text is embossed, light copy first so that the dark one lies on top; TextColor and
  // TextShadowColor play no part.
  if (state == bsDisabled) {
    p.setPen(ControlColor(Colors.ShadowLight));
    p.drawText(bounds.translated(shift, shift), TextPlain, caption);
    p.setPen(ControlColor(Colors.ShadowDark));
    p.drawText(bounds, TextPlain, caption);
    return;
  }
  if (shift != 0) {
    p.setPen(ControlColor(Colors.TextShadowColor));
    p.drawText(bounds.translated(shift, shift), TextCentered, caption);
  }
  p.setPen(ControlColor(Colors.TextColor));
  p.drawText(bounds, TextCentered, caption);
}

void TButtonGlyph::Draw(QPainter& p, const QRect& client, const QString& caption,
                        TButtonLayout layout, int margin, int spacing, int state)
{
  // The layout measures with the painter's font, so the caller sets that font before Draw.
  const TGlyphLayout at = CalcButtonLayout(client, caption, p.font(), layout, margin, spacing);
  DrawButtonGlyph(p, at.GlyphPos, state);
  DrawButtonText(p, caption, at.TextBounds, state);
}

} // namespace vm
