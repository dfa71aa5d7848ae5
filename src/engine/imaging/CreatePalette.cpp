/*
 * Reduces a list of bitmaps to 8 bits per pixel, choosing or building the palette first, and reads
 * and writes palettes as text. ConvertImagesToPalette drives the work: colours are counted in a
 * histogram, CreateOptimizedPalette cuts that down to the wanted number, and MapToPalette replaces
 * each pixel by a palette index. The histogram takes two forms that must not be mixed: fixed
 * buckets, whose colours InitColorBuckets sets before counting, or a list of exact colours whose
 * length the caller carries in count from call to call. Building the palette uses the histogram
 * up, so it has to be filled anew for another palette.
 */
#include "engine/imaging/CreatePalette.h"

#include "engine/codecs/Cancel.h"
#include "engine/utils/Utils.h"
#include "platform/Streams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <unordered_map>

namespace vm {

namespace {

// Under the default rounding mode ties go to the even neighbour: 1.5 gives 2, and 2.5 gives 2 as
// well.
int RoundHalfEven(double v)
{
  return static_cast<int>(std::nearbyint(v));
}

// Red sits in the lowest byte, the same layout as RGB(). Channels must lie in 0..255, since
// nothing is masked and a larger value would spill into the next channel.
uint32_t PackRgb(int r, int g, int b)
{
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
         (static_cast<uint32_t>(b) << 16);
}

int R(uint32_t c)
{
  return static_cast<int>(c & 0xFF);
}
int G(uint32_t c)
{
  return static_cast<int>((c >> 8) & 0xFF);
}
int B(uint32_t c)
{
  return static_cast<int>((c >> 16) & 0xFF);
}

// Appends to the palette; the 256th and later colours land in entry 255, outside the count.
void Append(TLogPalette& p, TColor c)
{
  // NumEntries stops at 255, so each further colour overwrites the one before it in entry 255.
  if (p.NumEntries < 255)
    p.Entries[static_cast<std::size_t>(p.NumEntries++)] = c;
  else
    p.Entries[255] = c;
}

// Merging compares an entry with every other one. The table holds the live entries' weighted
// channels (30 R, 59 G, 11 B, each fits 16 bits) and counts, padded to whole blocks of four, so
// that the distances (30 dr)^2 + (59 dg)^2 + (11 db)^2 are worked out four at a time with
// 16-bit multiply-adds where the machine has them; the choice is made afterwards.
constexpr int32_t kNoCandidate = std::numeric_limits<int32_t>::max();

class TMergeTable {
public:
  // Five entries give Padded = 8. The padding keeps count 0, which Scan rejects, so it never turns
  // up as a candidate.
  explicit TMergeTable(std::size_t n)
      : Padded((n + 3) / 4 * 4), Rg(2 * Padded, 0), B0(2 * Padded, 0), Counts(Padded, 0),
        Dist(Padded, kNoCandidate)
  {
  }
  void Set(std::size_t k, uint32_t color, int32_t count)
  {
    // The largest weighted channel is 59 x 255 = 15045, so values and their differences both fit
    // int16_t. The largest distance, 292,742,550, stays below kNoCandidate, so a real distance is
    // never taken for a missing one.
    Rg[2 * k] = static_cast<int16_t>(30 * R(color));
    Rg[2 * k + 1] = static_cast<int16_t>(59 * G(color));
    // The odd half of each B0 pair stays 0, so the multiply-add yields the blue square alone.
    B0[2 * k] = static_cast<int16_t>(11 * B(color));
    Counts[k] = count;
  }
  void Remove(std::size_t k) { Counts[k] = 0; }
  const std::vector<int32_t>& Distances() const { return Dist; }

  // Distances from entry self to every other entry whose count is above 0 and not above
  // self's; kNoCandidate for the others. Returns the smallest.
  int32_t Scan(std::size_t self)
  {
    // With its own count at 0 the entry is no candidate for itself; otherwise it would win at
    // distance 0. The count is put back before returning.
    const int32_t count = Counts[self];
    Counts[self] = 0;
    int32_t least = kNoCandidate;
#if defined(__SSE2__)
    // Red goes in the low half and green in the high half, matching the order of the pairs in Rg
    // as loaded from memory.
    const __m128i rg = _mm_set1_epi32(static_cast<int32_t>(
        (uint32_t(uint16_t(Rg[2 * self + 1])) << 16) | uint16_t(Rg[2 * self])));
    const __m128i b0 = _mm_set1_epi32(uint16_t(B0[2 * self]));
    const __m128i most = _mm_set1_epi32(count);
    const __m128i zero = _mm_setzero_si128();
    const __m128i none = _mm_set1_epi32(kNoCandidate);
    __m128i m = none;
    for (std::size_t k = 0; k < Padded; k += 4) {
      const __m128i drg =
          _mm_sub_epi16(rg, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Rg[2 * k])));
      const __m128i db =
          _mm_sub_epi16(b0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&B0[2 * k])));
      const __m128i d = _mm_add_epi32(_mm_madd_epi16(drg, drg), _mm_madd_epi16(db, db));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Counts[k]));
      // A lane is set where 0 < c <= most. There is no direct "not above" compare here, so the
      // "above" mask is inverted by the andnot.
      const __m128i ok = _mm_andnot_si128(_mm_cmpgt_epi32(c, most), _mm_cmpgt_epi32(c, zero));
      const __m128i out = _mm_or_si128(_mm_and_si128(ok, d), _mm_andnot_si128(ok, none));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&Dist[k]), out);
      // Keeps a separate minimum for each of the four lanes; they are joined after the loop.
      const __m128i lt = _mm_cmplt_epi32(out, m);
      m = _mm_or_si128(_mm_and_si128(lt, out), _mm_andnot_si128(lt, m));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
    for (int32_t v : lanes)
      least = std::min(least, v);
#else
    for (std::size_t k = 0; k < Padded; ++k) {
      const int32_t dr = Rg[2 * self] - Rg[2 * k], dg = Rg[2 * self + 1] - Rg[2 * k + 1];
      const int32_t db = B0[2 * self] - B0[2 * k];
      const bool ok = Counts[k] > 0 && Counts[k] <= count;
      Dist[k] = ok ? dr * dr + dg * dg + db * db : kNoCandidate;
      least = std::min(least, Dist[k]);
    }
#endif
    Counts[self] = count;
    return least;
  }

private:
  // Must stay declared before the vectors: members are initialised in declaration order, and the
  // vector sizes are computed from Padded.
  std::size_t Padded;
  std::vector<int16_t> Rg, B0;
  std::vector<int32_t> Counts, Dist;
};

// The candidate the merge's scan picks: scanning in order, a candidate becomes the best when it
// is nearer than the best so far or when the best so far is at distance 0. So after the last
// candidate at distance 0 the next candidate is taken whatever its distance, and from there the
// first of the nearest wins. -1 when there is no candidate.
std::ptrdiff_t NearestOfScan(const std::vector<int32_t>& dist, int32_t least)
{
  // For distances 5, 0, 9, 4, 4 the search starts at index 2, the least there is 4, and the result
  // is 3. For 5, 0 nothing follows the zero, so the result is 1.
  if (least == kNoCandidate)
    return -1;
  std::size_t from = 0;
  if (least == 0) {
    std::size_t z = dist.size();
    // Needs no lower bound, because least == 0 means that a zero is in the table.
    while (dist[z - 1] != 0)
      --z;
    from = z; // just past the last candidate at distance 0
    least = kNoCandidate;
    for (std::size_t k = from; k < dist.size(); ++k)
      least = std::min(least, dist[k]);
    if (least == kNoCandidate)
      return static_cast<std::ptrdiff_t>(z - 1);
  }
  // Needs no end test: least was taken from this very range, so it is found.
  for (std::size_t k = from;; ++k)
    if (dist[k] == least)
      return static_cast<std::ptrdiff_t>(k);
}

bool InUse(const TLogPalette& p, TColor c)
{
  for (int i = 0; i < p.NumEntries; ++i)
    if (p.Entries[static_cast<std::size_t>(i)] == c)
      return true;
  return false;
}

} // namespace

TSetOfBitmapsItem::TSetOfBitmapsItem() : Bitmap(std::make_unique<TMinGDIBitmap>()) {}

void TSetOfBitmapsItem::SetInterlaced(bool flag)
{
  // For a height of 8 or less the call changes nothing, so it does not clear a flag set earlier
  // either.
  if (Bitmap && Bitmap->Height() > 8)
    Interlaced = flag ? 1 : 0;
}

TColorHistogram NewColorHistogram()
{
  return TColorHistogram(HistogramSize);
}

// Returns null for a kind other than 0, 1 and 3. NumEntries is 256 in each palette returned, and
// slots not filled below stay 0.
std::unique_ptr<TLogPalette> CreateStandardPalette(int kind)
{
  auto p = std::make_unique<TLogPalette>();
  p->NumEntries = 256;
  p->Entries.fill(0);
  switch (kind) {
  case 0: {
    std::size_t i = 0;
    // 7 x 6 x 6 = 252 colours, leaving the last four entries at 0. Red climbs in steps of 42 to
    // 252, green and blue in steps of 51 to 255.
    for (int l = 0; l <= 6; ++l)
      for (int m = 0; m <= 5; ++m)
        for (int a = 0; a <= 5; ++a)
          p->Entries[i++] = RGB(static_cast<uint8_t>(l * 42), static_cast<uint8_t>(m * 51),
                                static_cast<uint8_t>(a * 51));
    break;
  }
  case 1: {
    const TColor vga[16] = {clBlack,          RGB(128, 0, 0),     RGB(0, 128, 0),
                            RGB(128, 128, 0), RGB(0, 0, 128),     RGB(128, 0, 128),
                            RGB(0, 128, 128), RGB(128, 128, 128), RGB(192, 192, 192),
                            RGB(255, 0, 0),   RGB(0, 255, 0),     RGB(255, 255, 0),
                            RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),
                            clWhite};
    std::copy(std::begin(vga), std::end(vga), p->Entries.begin());
    break;
  }
  case 3:
    for (int i = 0; i < 256; ++i)
      p->Entries[static_cast<std::size_t>(i)] =
          RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    break;
  default:
    return nullptr;
  }
  return p;
}

void InitColorBuckets(TColorHistogram& histogram)
{
  histogram.assign(HistogramSize, THistogramEntry{});
  for (int i = 0; i < 32768; ++i) {
    // The index is r5 x 1024 + g5 x 32 + b5, and BuildColorHistogram must use the same formula.
    // Index 1091 is 1, 2, 3 and gets the colour (8, 16, 24).
    const int r5 = i / 1024, g5 = (i / 32) % 32, b5 = i % 32;
    histogram[static_cast<std::size_t>(i)].Color = PackRgb(r5 * 8, g5 * 8, b5 * 8);
  }
}

void BuildColorHistogram(TBitmap& picture, TColorHistogram& histogram, int& count, bool exact)
{
  if (histogram.size() < HistogramSize)
    histogram.resize(HistogramSize);
  // Each picture is scaled to 100 x 100, so it adds 10,000 samples whatever its size and all
  // pictures weigh the same in a shared histogram.
  TBitmap small(100, 100, pf24bit);
  small.Canvas().StretchDraw(Rect(0, 0, 100, 100), picture);
  // The exact list is searched from its start, so a colour's first entry is the one found: a
  // map from colour to that entry finds the same one without the walk.
  std::unordered_map<uint32_t, int> first;
  if (exact) {
    // On entry count is the number of colours already listed by earlier calls; the clamp keeps it
    // within the slots used below.
    count = std::clamp(count, 0, 32767);
    // One call can add at most 10,000 new colours, one per sample, so the map need not rehash.
    first.reserve(static_cast<std::size_t>(count) + 10000);
    for (int i = 0; i < count; ++i)
      first.emplace(histogram[static_cast<std::size_t>(i)].Color, i);
  }
  std::array<int, 256> level{};
  // 12 / 8 = 1.5 goes to level 2, while 255 / 8 rounds to 32 and is held at 31, the last level.
  for (int v = 0; v < 256; ++v)
    level[static_cast<std::size_t>(v)] = std::min(RoundHalfEven(v / 8.0), 31);
  for (int y = 0; y < 100; ++y) {
    const uint8_t* row = small.ScanLine(y);
    for (int x = 0; x < 100; ++x) {
      // The bytes of a 24-bit pixel are read in the order blue, green, red.
      const int b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
      if (exact) {
        const uint32_t c = PackRgb(r, g, b);
        const auto it = first.find(c);
        if (it != first.end()) {
          ++histogram[static_cast<std::size_t>(it->second)].Count;
        } else if (count < 32767) {
          histogram[static_cast<std::size_t>(count)] = {c, 1};
          first.emplace(c, count);
          ++count;
        } else {
          // Once the list is full, an unlisted colour replaces whatever is in the last slot, with
          // a count of 1; neither count nor the map changes.
          histogram[32767] = {c, 1};
        }
      } else {
        auto& e = histogram[static_cast<std::size_t>(level[static_cast<std::size_t>(r)] * 1024 +
                                                     level[static_cast<std::size_t>(g)] * 32 +
                                                     level[static_cast<std::size_t>(b)])];
        // The count stops at the maximum instead of overflowing.
        if (e.Count < std::numeric_limits<int32_t>::max())
          ++e.Count;
      }
    }
  }
}

// Reduces the histogram in place to target colours, by merging near ones or by dropping rare ones,
// then adds the kept colours, black and white as far as there is room. Counts and, when merging,
// colours in the histogram are changed.
std::unique_ptr<TLogPalette> CreateOptimizedPalette(TColorHistogram& histogram, int target,
                                                    const std::vector<TColor>& keptColors,
                                                    bool merge)
{
  if (histogram.size() < HistogramSize)
    histogram.resize(HistogramSize);
  // The entries still in play, in index order; scanning only these gives the same order as
  // scanning all 32,768.
  std::vector<int> live;
  for (int i = 0; i < 32768; ++i)
    if (histogram[static_cast<std::size_t>(i)].Count > 0)
      live.push_back(i);
  int used = static_cast<int>(live.size());

  if (merge) {
    while (target < used) {
      const int before = used;
      const std::size_t n = live.size();
      // Rebuilt for each pass, because table positions are positions in live, which shrinks only
      // between passes.
      TMergeTable table(n);
      for (std::size_t k = 0; k < n; ++k) {
        const auto& e = histogram[static_cast<std::size_t>(live[k])];
        table.Set(k, e.Color, e.Count);
      }
      for (std::size_t li = 0; li < n && target < used; ++li) {
        auto& ei = histogram[static_cast<std::size_t>(live[li])];
        // The entry was merged into another one earlier in this pass.
        if (ei.Count <= 0)
          continue;
        const int32_t least = table.Scan(li);
        const std::ptrdiff_t k = NearestOfScan(table.Distances(), least);
        if (k >= 0) {
          auto& en = histogram[static_cast<std::size_t>(live[static_cast<std::size_t>(k)])];
          // Equal counts meet halfway: channels 10 and 13 average 11.5 and become 12. Otherwise
          // the partner is the rarer one and simply vanishes. Either way ei keeps its own count;
          // the partner's is not added.
          if (en.Count == ei.Count) {
            ei.Color = PackRgb(RoundHalfEven((R(ei.Color) + R(en.Color)) * 0.5),
                               RoundHalfEven((G(ei.Color) + G(en.Color)) * 0.5),
                               RoundHalfEven((B(ei.Color) + B(en.Color)) * 0.5));
            // Later scans of this pass must measure from the new colour, so the table's copy
            // follows the histogram.
            table.Set(li, ei.Color, ei.Count);
          }
          en.Count = 0;
          table.Remove(static_cast<std::size_t>(k));
          --used;
        }
      }
      std::erase_if(live, [&](int i) { return histogram[static_cast<std::size_t>(i)].Count <= 0; });
      // With two or more live entries, the one with the highest count has a candidate, so a pass
      // without a merge means that at most one is left. This ends the loop for a target below 1.
      if (used == before)
        break; // nothing left to merge (every colour is alone in its count class)
    }
  } else {
    while (target < used) {
      // Each round takes one from every live count, so the rarest colours go first. Counts 3, 1, 2
      // with target 1: the second goes in round one, the third in round two, and the first
      // remains.
      for (int i : live) {
        // Tested before each entry, so a round stops as soon as the target is met; among equal
        // counts the lower index is dropped first.
        if (used <= target)
          break;
        auto& e = histogram[static_cast<std::size_t>(i)];
        if (e.Count > 0 && --e.Count == 0)
          --used;
      }
      std::erase_if(live, [&](int i) { return histogram[static_cast<std::size_t>(i)].Count <= 0; });
    }
  }

  auto p = std::make_unique<TLogPalette>();
  p->Entries.fill(0);
  for (int i : live)
    if (histogram[static_cast<std::size_t>(i)].Count > 0)
      Append(*p, histogram[static_cast<std::size_t>(i)].Color);

  std::vector<TColor> kept;
  for (TColor c : keptColors)
    if (std::find(kept.begin(), kept.end(), c) == kept.end())
      kept.push_back(c);
  for (TColor c : kept) {
    // Taken before the append: with 255 entries counted, one kept colour still goes to entry 255,
    // and the loop ends there so that the next does not overwrite it.
    const bool full = p->NumEntries >= 255;
    Append(*p, c);
    if (full)
      break;
  }
  if (p->NumEntries < 255 && !InUse(*p, clBlack))
    Append(*p, clBlack);
  if (p->NumEntries < 255 && !InUse(*p, clWhite))
    Append(*p, clWhite);
  return p;
}

void MapToPalette(TBitmap& source, TBitmap& destination, const std::vector<TColor>& palette)
{
  const int w = source.Width(), h = source.Height();
  TBitmap src;
  src.Assign(source);
  src.SetPixelFormat(pf24bit);
  destination.Clear();
  destination.SetPixelFormat(pf8bit);
  destination.SetPalette(palette.empty() ? std::vector<TColor>{clBlack} : palette);
  destination.SetSize(w, h);
  // Neighbouring pixels often share a colour: the answers of the search are kept in a table
  // indexed by a hash of the colour, each slot holding its colour and palette index.
  constexpr int kCacheBits = 16;
  // All bits set marks an empty slot. A used slot has the colour in its low 24 bits and the
  // palette index in its top byte.
  std::vector<uint32_t> cache(std::size_t{1} << kCacheBits, 0xFFFFFFFFu);
  const TNearestColorSearch search(palette);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = src.ScanLine(y);
    uint8_t* out = destination.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int b = in[x * 3], g = in[x * 3 + 1], r = in[x * 3 + 2];
      const uint32_t key = PackRgb(r, g, b);
      // The product wraps at 32 bits and its top 16 bits are the slot number, so the index stays
      // within the 65,536 slots. Colours that share a slot evict each other.
      uint32_t& slot = cache[(key * 2654435761u) >> (32 - kCacheBits)];
      // The second test is for white, whose key equals the low 24 bits of an empty slot. White at
      // index 255 looks empty too and is just searched again.
      if ((slot & 0xFFFFFFu) != key || slot == 0xFFFFFFFFu) {
        const int best = search.Find(
            RGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
        slot = key | (static_cast<uint32_t>(best & 0xFF) << 24);
      }
      out[x] = static_cast<uint8_t>(slot >> 24);
    }
  }
  destination.Modified = true;
}

// Converts the pictures one by one, replacing each item's bitmap. The palette is shared by the
// whole list, except for the two pkDifferent kinds, which build one per picture.
void ConvertImagesToPalette(int kind, TSetOfBitmaps& list, int colorCount,
                            const TLogPalette* customPalette,
                            const std::function<void(int done, int count)>& progress)
{
  std::unique_ptr<TLogPalette> shared;
  switch (kind) {
  case pkAnimation:
  case pkBrowser:
    shared = CreateStandardPalette(0);
    break;
  case pkStandardVGA:
    shared = CreateStandardPalette(1);
    break;
  case pkGrayscale:
    shared = CreateStandardPalette(3);
    break;
  case pkCustom:
    // With no custom palette given, shared stays null and the fallback colours are used. Otherwise
    // all 256 entries count, whatever number the caller's palette states.
    if (customPalette) {
      shared = std::make_unique<TLogPalette>(*customPalette);
      shared->Version = 0x300;
      shared->NumEntries = 256;
    }
    break;
  case pkOptimized:
  case pkAdaptive: {
    TColorHistogram h = NewColorHistogram();
    if (kind == pkOptimized)
      InitColorBuckets(h);
    // The histogram and count live outside the loop, so the samples of all pictures add up to one
    // palette.
    int count = 0;
    std::vector<TColor> kept;
    for (const auto& item : list) {
      BuildColorHistogram(*item->Bitmap, h, count, kind == pkAdaptive);
      if (item->Transparent)
        kept.push_back(ColorToRGB(item->Bitmap->TransparentColor()));
    }
    shared = CreateOptimizedPalette(h, colorCount, kept, kind == pkAdaptive);
    break;
  }
  default:
    break;
  }
  // Without a palette the pictures get the system's default colours.
  const std::vector<TColor> fallback = CreateStandardPalette(1)->Colors();

  int done = 0;
  for (const auto& item : list) {
    TBitmap& picture = *item->Bitmap;
    std::unique_ptr<TLogPalette> own;
    if (kind == pkDifferentOptimized || kind == pkDifferentAdaptive) {
      TColorHistogram h = NewColorHistogram();
      if (kind == pkDifferentOptimized)
        InitColorBuckets(h);
      int count = 0;
      BuildColorHistogram(picture, h, count, kind == pkDifferentAdaptive);
      std::vector<TColor> kept;
      if (item->Transparent)
        kept.push_back(ColorToRGB(picture.TransparentColor()));
      own = CreateOptimizedPalette(h, colorCount, kept, kind == pkDifferentAdaptive);
    }
    const TLogPalette* pal = own ? own.get() : shared.get();
    auto converted = std::make_unique<TMinGDIBitmap>();
    MapToPalette(picture, *converted, pal ? pal->Colors() : fallback);
    if (item->Transparent) {
      const TColor tc = ColorToRGB(picture.TransparentColor());
      bool found = false;
      // Finds the first transparent pixel, column by column, in the unconverted picture. Mapping
      // may have changed its colour, so the new transparent colour is read from the converted
      // bitmap at the same place. If no pixel matches, the item's coordinates keep their old
      // values.
      for (int x = 0; x < picture.Width() && !found; ++x)
        for (int y = 0; y < picture.Height() && !found; ++y)
          if ((picture.Pixel(x, y) & 0xFFFFFF) == tc) {
            converted->SetTransparentColor(converted->Pixel(x, y));
            item->TransparentX = x;
            item->TransparentY = y;
            found = true;
          }
    }
    converted->Transparent = picture.Transparent;
    converted->Modified = true;
    converted->StoreAndRelease();
    // This releases the bitmap that picture refers to, so picture must not be used after this
    // line.
    item->Bitmap = std::move(converted);
    ++done;
    if (progress)
      progress(done, list.Count());
    // Tested after a picture is finished: those done so far stay converted and the rest keep their
    // old bitmaps.
    if (CancelRequested)
      break;
  }
}

// Takes the first three runs of digits on a line as red, green and blue; any other character just
// separates them. Reading stops after 256 colours.
void ReadPaletteFile(TStream& stream, TLogPalette& palette)
{
  stream.SetPosition(0);
  const std::vector<uint8_t> data = stream.ReadBytes(stream.Size());
  palette.NumEntries = 0;
  palette.Entries.fill(0);
  int index = 0;
  const int length = static_cast<int>(data.size());
  while (index < length && palette.NumEntries < 256) {
    const std::string line = ReadBufferLine(data.data(), index, length);
    int values[3] = {0, 0, 0};
    int runs = 0;
    bool inRun = false;
    for (char ch : line) {
      if (ch >= '0' && ch <= '9') {
        if (!inRun) {
          if (runs == 3) {
            break; // a fourth number ends the line
          }
          inRun = true;
          ++runs;
        }
        // Reducing at each digit keeps long numbers from overflowing and gives the value modulo
        // 256: 300 goes 3, 30, 44.
        values[runs - 1] = (values[runs - 1] * 10 + (ch - '0')) % 256;
      } else {
        inRun = false;
      }
    }
    // Lines with fewer than three numbers, such as titles or a lone count, add no entry.
    if (runs >= 3)
      palette.Entries[static_cast<std::size_t>(palette.NumEntries++)] =
          RGB(static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
              static_cast<uint8_t>(values[2]));
  }
}

// Writes one line per colour, such as "255 0 128", with no header, in a form that ReadPaletteFile
// reads back.
void WritePaletteFile(TStream& stream, const std::vector<TColor>& colors)
{
  for (TColor c : colors) {
    const std::string line = std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) +
                             " " + std::to_string(GetBValue(c)) + "\r\n";
    stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
  }
}

} // namespace vm
