#include "engine/Blit.h"

#include "engine/utils/SimdIntrinsics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace vm {

namespace {

int FastBytes(const TBitmap& b)
{
  if (b.Empty())
    return 0;
  const int bpp = BitsPerPixel(b.PixelFormat());
  return (bpp == 24 || bpp == 32) ? bpp / 8 : 0;
}

// A 32-bit copy of a bitmap in another format.
TBitmap Converted(const TBitmap& source)
{
  TBitmap copy(source);
  copy.Transparent = false;
  copy.SetPixelFormat(pf32bit);
  return copy;
}

struct TKey {
  uint8_t B, G, R;
  bool Matches(const uint8_t* p) const { return p[0] == B && p[1] == G && p[2] == R; }
  // The key as the low three bytes of a 32-bit pixel read from memory.
  uint32_t RowValue() const { return uint32_t{B} | (uint32_t{G} << 8) | (uint32_t{R} << 16); }
};

TKey KeyOf(TColor c)
{
  return {GetBValue(c), GetGValue(c), GetRValue(c)};
}

void PutPixel(uint8_t* d, int dBytes, const uint8_t* s)
{
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
  if (dBytes == 4)
    d[3] = 0;
}

// One row of a keyed copy between 32-bit bitmaps: what PutPixel does for every pixel whose
// colour is not the key (TKey::RowValue); key pixels leave the target as it is.
void KeyedRowPlain(uint8_t* d, const uint8_t* s, int count, uint32_t key)
{
  for (int i = 0; i < count; ++i) {
    uint32_t p;
    std::memcpy(&p, s + 4 * i, 4);
    p &= 0x00FFFFFF;
    if (p != key)
      std::memcpy(d + 4 * i, &p, 4);
  }
}

#if defined(__SSE2__)
// Four pixels at a time, key pixels written back with the target's own value: without branches,
// which the edges of a sprite's shape would make hard to foresee.
void KeyedRowSse2(uint8_t* d, const uint8_t* s, int count, uint32_t key)
{
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i src =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)), colour);
    const __m128i keyed = _mm_cmpeq_epi32(src, keys);
    __m128i* at = reinterpret_cast<__m128i*>(d + 4 * i);
    _mm_storeu_si128(
        at, _mm_or_si128(_mm_and_si128(keyed, _mm_loadu_si128(at)), _mm_andnot_si128(keyed, src)));
  }
  if (i < count)
    KeyedRowPlain(d + 4 * i, s + 4 * i, count - i, key);
}
#endif

#if defined(__SSE2__) && defined(VM_RUNTIME_AVX2)
// The same, eight pixels at a time.
__attribute__((target("avx2"), always_inline)) inline void
KeyedRowAvx2(uint8_t* d, const uint8_t* s, int count, uint32_t key)
{
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i src =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i)), colour);
    const __m256i keyed = _mm256_cmpeq_epi32(src, keys);
    __m256i* at = reinterpret_cast<__m256i*>(d + 4 * i);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(src, _mm256_loadu_si256(at), keyed));
  }
  if (i < count)
    KeyedRowSse2(d + 4 * i, s + 4 * i, count - i, key);
}
#endif

// One row of 24-bit pixels into a 32-bit target: what PutPixel does, for every pixel when not
// keyed, else for those whose colour is not the key.
template <bool Keyed> void Row24Plain(uint8_t* d, const uint8_t* s, int count, uint32_t key)
{
  for (int i = 0; i < count; ++i, s += 3, d += 4) {
    const uint32_t p = uint32_t{s[0]} | (uint32_t{s[1]} << 8) | (uint32_t{s[2]} << 16);
    if (!Keyed || p != key)
      std::memcpy(d, &p, 4);
  }
}

#if defined(__SSE2__) && defined(VM_RUNTIME_AVX2)
// Eight pixels from the bytes at lo (four) and hi (the four in its last 12 bytes when late),
// put as PutPixel puts them, key pixels leaving the target as it is.
template <bool Keyed>
__attribute__((target("avx2"), always_inline)) inline void
Put24x8(uint8_t* d, const uint8_t* lo, const uint8_t* hi, __m256i spread, __m256i keys)
{
  const __m256i src =
      _mm256_shuffle_epi8(_mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                          spread);
  __m256i* at = reinterpret_cast<__m256i*>(d);
  if (Keyed)
    _mm256_storeu_si256(
        at, _mm256_blendv_epi8(src, _mm256_loadu_si256(at), _mm256_cmpeq_epi32(src, keys)));
  else
    _mm256_storeu_si256(at, src);
}

// The same as Row24Plain, eight pixels at a time spread to 32 bits by a byte shuffle. A load
// reads 16 bytes for 12, so none may start in the last 16 bytes of the row: the last eight
// pixels are done again as a group that ends exactly there (putting a pixel twice leaves it
// as putting it once).
template <bool Keyed>
__attribute__((target("avx2"), always_inline)) inline void Row24Avx2(uint8_t* d, const uint8_t* s,
                                                                     int count, uint32_t key)
{
  if (count < 8) {
    Row24Plain<Keyed>(d, s, count, key);
    return;
  }
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int i = 0;
  for (; i + 10 <= count; i += 8)
    Put24x8<Keyed>(d + 4 * i, s + 3 * i, s + 3 * i + 12, spread, keys);
  const int last = count - 8;
  if (i < last) // at most one pixel before the last eight
    Row24Plain<Keyed>(d + 4 * i, s + 3 * i, last - i, key);
  if (i < count) {
    const __m256i late = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                          4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    Put24x8<Keyed>(d + 4 * last, s + 3 * last, s + 3 * count - 16, late, keys);
  }
}
#endif

// A rectangle of 24-bit rows into 32-bit ones by one way.
using TRows24Proc = void (*)(uint8_t* d, std::ptrdiff_t dStride, const uint8_t* s,
                             std::ptrdiff_t sStride, int count, int rows, uint32_t key, bool keyed);

void Rows24Plain(uint8_t* d, std::ptrdiff_t dStride, const uint8_t* s, std::ptrdiff_t sStride,
                 int count, int rows, uint32_t key, bool keyed)
{
  for (; rows > 0; --rows, d += dStride, s += sStride)
    if (keyed)
      Row24Plain<true>(d, s, count, key);
    else
      Row24Plain<false>(d, s, count, key);
}

#if defined(__SSE2__) && defined(VM_RUNTIME_AVX2)
__attribute__((target("avx2"))) void Rows24Avx2(uint8_t* d, std::ptrdiff_t dStride,
                                                const uint8_t* s, std::ptrdiff_t sStride, int count,
                                                int rows, uint32_t key, bool keyed)
{
  for (; rows > 0; --rows, d += dStride, s += sStride)
    if (keyed)
      Row24Avx2<true>(d, s, count, key);
    else
      Row24Avx2<false>(d, s, count, key);
}
#endif

TRows24Proc Rows24Proc(TBlitPath path)
{
  switch (path) {
  case TBlitPath::Plain:
  case TBlitPath::Sse2: // no byte shuffle before SSSE3: the plain way
    return Rows24Plain;
#if defined(__SSE2__) && defined(VM_RUNTIME_AVX2)
  case TBlitPath::Avx2:
    return CpuHasAvx2() ? Rows24Avx2 : nullptr;
#endif
  default:
    return nullptr;
  }
}

TRows24Proc BestRows24()
{
  static const TRows24Proc best = BestSimdProc(Rows24Proc);
  return best;
}

using TKeyedRowProc = void (*)(uint8_t*, const uint8_t*, int, uint32_t);

// A rectangle of keyed rows by one way, its row copy inlined into the loop.
using TKeyedRowsProc = void (*)(uint8_t* d, std::ptrdiff_t dStride, const uint8_t* s,
                                std::ptrdiff_t sStride, int count, int rows, uint32_t key);

template <TKeyedRowProc Row>
void KeyedRows(uint8_t* d, std::ptrdiff_t dStride, const uint8_t* s, std::ptrdiff_t sStride,
               int count, int rows, uint32_t key)
{
  for (; rows > 0; --rows, d += dStride, s += sStride)
    Row(d, s, count, key);
}

#if defined(__SSE2__) && defined(VM_RUNTIME_AVX2)
__attribute__((target("avx2"))) void KeyedRowsAvx2(uint8_t* d, std::ptrdiff_t dStride,
                                                   const uint8_t* s, std::ptrdiff_t sStride,
                                                   int count, int rows, uint32_t key)
{
  for (; rows > 0; --rows, d += dStride, s += sStride)
    KeyedRowAvx2(d, s, count, key);
}
#endif

TKeyedRowsProc KeyedRowsProc(TBlitPath path)
{
  switch (path) {
  case TBlitPath::Plain:
    return KeyedRows<KeyedRowPlain>;
#if defined(__SSE2__)
  case TBlitPath::Sse2:
    return KeyedRows<KeyedRowSse2>;
#endif
#if defined(__SSE2__) && defined(VM_RUNTIME_AVX2)
  case TBlitPath::Avx2:
    return CpuHasAvx2() ? KeyedRowsAvx2 : nullptr;
#endif
  default:
    return nullptr;
  }
}

// The fastest way this machine has, chosen once.
TKeyedRowsProc BestKeyedRows()
{
  static const TKeyedRowsProc best = BestSimdProc(KeyedRowsProc);
  return best;
}

thread_local TBlitBatch* OpenBatch = nullptr;

// What a batch finds of its copies: their first rows, and the copies of each band.
struct TBatchRows {
  const uint8_t* Source;
  std::ptrdiff_t SourceStride;
  uint8_t* Target;
};
struct TBatchLists {
  std::vector<TBatchRows> Rows;
  std::vector<uint32_t> Starts, Listed, Fill;
  std::vector<TBlitBatch::TCopy> Copies; // given to the next batch
};
thread_local TBatchLists KeptLists;

// The batch a copy into target from source may join (a 32-bit target, a 24 or 32-bit source
// that is not the target);
// otherwise null, after doing what the open batch put off when the copy reads its target or
// writes one of its sources.
TBlitBatch* BatchFor(TBitmap& target, const TBitmap& source, bool joinable)
{
  TBlitBatch* batch = OpenBatch;
  if (batch == nullptr)
    return nullptr;
  if (&batch->Target == &target) {
    if (joinable && &source != &target)
      return batch;
    batch->Finish();
  } else if (&batch->Target == &source ||
             std::any_of(batch->Copies.begin(), batch->Copies.end(),
                         [&target](const TBlitBatch::TCopy& c) { return c.Source == &target; })) {
    batch->Finish();
  }
  return nullptr;
}

// Rows of a band and more put off together: about what the first-level cache holds of a
// picture as wide as the screen.
constexpr int BatchBandRows = 16;

// Canvas way for targets in formats the row copies do not handle.
void CanvasDraw(TBitmap& target, const TRect& dest, const TBitmap& source, const TRect& from,
                bool keyed, TColor key, bool stretch)
{
  TBitmap part(from.Width(), from.Height(), pf32bit);
  if (part.Empty())
    return;
  CopyArea(part, 0, 0, source, from);
  part.Transparent = keyed;
  if (keyed)
    part.SetTransparentColor(key & 0xFFFFFF);
  if (stretch)
    target.Canvas().StretchDraw(dest, part);
  else
    target.Canvas().Draw(dest.Left, dest.Top, part);
}

} // namespace

void CopyArea(TBitmap& target, int x, int y, const TBitmap& source, const TRect& from)
{
  TRect src = from;
  // Clip against the source, then the target, moving the destination along.
  if (src.Left < 0) {
    x -= src.Left;
    src.Left = 0;
  }
  if (src.Top < 0) {
    y -= src.Top;
    src.Top = 0;
  }
  src.Right = std::min(src.Right, source.Width());
  src.Bottom = std::min(src.Bottom, source.Height());
  if (x < 0) {
    src.Left -= x;
    x = 0;
  }
  if (y < 0) {
    src.Top -= y;
    y = 0;
  }
  src.Right = std::min(src.Right, src.Left + target.Width() - x);
  src.Bottom = std::min(src.Bottom, src.Top + target.Height() - y);
  if (src.IsEmpty())
    return;

  const int tb = FastBytes(target);
  const int sb = FastBytes(source);
  if (TBlitBatch* batch = BatchFor(target, source, tb == 4 && sb != 0)) {
    batch->Copies.push_back(
        {&source, src.Left, src.Top, x, y, src.Width(), src.Height(), false, 0, sb});
    target.Modified = true;
    return;
  }
  if (tb == 0) {
    TBitmap part(src.Width(), src.Height(), pf32bit);
    CopyArea(part, 0, 0, source, src);
    target.Canvas().Draw(x, y, part);
    return;
  }
  if (sb == 0) {
    // The converted copy lives only for this call: it cannot join a batch.
    const TBitmap converted = Converted(source);
    TBlitBatch* const open = std::exchange(OpenBatch, nullptr);
    CopyArea(target, x, y, converted, src);
    OpenBatch = open;
    return;
  }
  const int w = src.Width();
  const uint8_t* s = source.ScanLine(src.Top) + src.Left * sb;
  uint8_t* d = target.ScanLine(y) + x * tb;
  const std::ptrdiff_t sStride = source.BytesPerLine();
  const std::ptrdiff_t dStride = target.BytesPerLine();
  if (tb == 4 && sb == 3) {
    BestRows24()(d, dStride, s, sStride, w, src.Height(), 0, false);
    target.Modified = true;
    return;
  }
  for (int row = 0; row < src.Height(); ++row, s += sStride, d += dStride) {
    if (tb == sb) {
      std::memcpy(d, s, static_cast<std::size_t>(w) * tb);
    } else {
      const uint8_t* sp = s;
      uint8_t* dp = d;
      for (int i = 0; i < w; ++i, sp += sb, dp += tb)
        PutPixel(dp, tb, sp);
    }
  }
  target.Modified = true;
}

void DrawKeyed(TBitmap& target, int x, int y, const TBitmap& source, bool keyed, TColor key)
{
  if (!keyed) {
    CopyArea(target, x, y, source, Rect(0, 0, source.Width(), source.Height()));
    return;
  }
  const int tb = FastBytes(target);
  const int sb = FastBytes(source);
  if (source.Empty() || target.Empty())
    return;
  if (tb == 0 || sb == 0) {
    // The canvas and the converted copy cannot wait: done at once, after what is put off.
    BatchFor(target, source, false);
    if (tb == 0)
      CanvasDraw(target, Rect(x, y, x + source.Width(), y + source.Height()), source,
                 Rect(0, 0, source.Width(), source.Height()), true, key, false);
    else {
      const TBitmap converted = Converted(source);
      TBlitBatch* const open = std::exchange(OpenBatch, nullptr);
      DrawKeyed(target, x, y, converted, true, key);
      OpenBatch = open;
    }
    return;
  }
  const int x0 = std::max(0, -x);
  const int y0 = std::max(0, -y);
  const int x1 = std::min(source.Width(), target.Width() - x);
  const int y1 = std::min(source.Height(), target.Height() - y);
  if (x0 >= x1 || y0 >= y1)
    return;
  const TKey k = KeyOf(key);
  if (TBlitBatch* batch = BatchFor(target, source, tb == 4)) {
    batch->Copies.push_back(
        {&source, x0, y0, x + x0, y + y0, x1 - x0, y1 - y0, true, k.RowValue(), sb});
    target.Modified = true;
    return;
  }
  const uint8_t* s = source.ScanLine(y0) + x0 * sb;
  uint8_t* d = target.ScanLine(y + y0) + (x + x0) * tb;
  const std::ptrdiff_t sStride = source.BytesPerLine();
  const std::ptrdiff_t dStride = target.BytesPerLine();
  if (tb == 4 && sb == 4) {
    BestKeyedRows()(d, dStride, s, sStride, x1 - x0, y1 - y0, k.RowValue());
  } else if (tb == 4) {
    BestRows24()(d, dStride, s, sStride, x1 - x0, y1 - y0, k.RowValue(), true);
  } else {
    for (int row = y0; row < y1; ++row, s += sStride, d += dStride) {
      const uint8_t* sp = s;
      uint8_t* dp = d;
      for (int i = x0; i < x1; ++i, sp += sb, dp += tb)
        if (!k.Matches(sp))
          PutPixel(dp, tb, sp);
    }
  }
  target.Modified = true;
}

void StretchKeyed(TBitmap& target, const TRect& dest, const TBitmap& source, bool keyed, TColor key)
{
  StretchKeyed(target, dest, source, keyed, key, Rect(0, 0, target.Width(), target.Height()));
}

void StretchKeyed(TBitmap& target, const TRect& dest, const TBitmap& source, bool keyed, TColor key,
                  const TRect& clip)
{
  const int dw = dest.Width();
  const int dh = dest.Height();
  const int sw = source.Width();
  const int sh = source.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || target.Empty())
    return;
  BatchFor(target, source, false);
  const int tb = FastBytes(target);
  const int sb = FastBytes(source);
  if (tb == 0 && clip.Left <= 0 && clip.Top <= 0 && clip.Right >= target.Width() &&
      clip.Bottom >= target.Height()) {
    CanvasDraw(target, dest, source, Rect(0, 0, sw, sh), keyed, key, true);
    return;
  }
  // The target pixels drawn, as offsets into dest.
  const int x0 =
      static_cast<int>(std::max({int64_t{0}, -int64_t{dest.Left}, int64_t{clip.Left} - dest.Left}));
  const int y0 =
      static_cast<int>(std::max({int64_t{0}, -int64_t{dest.Top}, int64_t{clip.Top} - dest.Top}));
  const int x1 = static_cast<int>(std::min(
      {int64_t{dw}, int64_t{target.Width()} - dest.Left, int64_t{clip.Right} - dest.Left}));
  const int y1 = static_cast<int>(std::min(
      {int64_t{dh}, int64_t{target.Height()} - dest.Top, int64_t{clip.Bottom} - dest.Top}));
  if (x0 >= x1 || y0 >= y1)
    return;
  if (tb == 0) {
    // Part of the stretch: drawn on a 32-bit copy of the area, which then goes back.
    const TRect area = Rect(dest.Left + x0, dest.Top + y0, dest.Left + x1, dest.Top + y1);
    TBitmap part(area.Width(), area.Height(), pf32bit);
    CopyArea(part, 0, 0, target, area);
    StretchKeyed(part,
                 Rect(dest.Left - area.Left, dest.Top - area.Top, dest.Right - area.Left,
                      dest.Bottom - area.Top),
                 source, keyed, key);
    CopyArea(target, area.Left, area.Top, part, Rect(0, 0, part.Width(), part.Height()));
    return;
  }
  if (sb == 0) {
    StretchKeyed(target, dest, Converted(source), keyed, key, clip);
    return;
  }
  const TKey k = KeyOf(key);
  std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
  for (int i = x0; i < x1; ++i)
    columns[static_cast<std::size_t>(i - x0)] =
        static_cast<int>((int64_t{2} * i + 1) * sw / (int64_t{2} * dw)) * sb;
  for (int row = y0; row < y1; ++row) {
    const int sy = static_cast<int>((int64_t{2} * row + 1) * sh / (int64_t{2} * dh));
    const uint8_t* s = source.ScanLine(sy);
    uint8_t* d = target.ScanLine(dest.Top + row) + (dest.Left + x0) * tb;
    for (int col : columns) {
      const uint8_t* p = s + col;
      if (!keyed || !k.Matches(p))
        PutPixel(d, tb, p);
      d += tb;
    }
  }
  target.Modified = true;
}

TBlitBatch::TBlitBatch(TBitmap& target) : Target(target), Outer(OpenBatch)
{
  if (Outer)
    Outer->Finish();
  Copies.swap(KeptLists.Copies);
  OpenBatch = this;
}

TBlitBatch::~TBlitBatch()
{
  try {
    Finish();
  } catch (...) {
    // Only a source changed against the rules can fail here; what it left is not drawn.
  }
  Copies.clear();
  Copies.swap(KeptLists.Copies);
  OpenBatch = Outer;
}

void TBlitBatch::Finish()
{
  if (Copies.empty())
    return;
  try {
    FinishInBands();
  } catch (const std::bad_alloc&) {
    // Without memory for the band lists: one copy after the other, as if never put off.
    FinishInOrder();
  }
  Copies.clear();
}

namespace {

// Rows of one put-off copy, from its rows at s and d on.
void CopyRows(const TBlitBatch::TCopy& c, uint8_t* d, std::ptrdiff_t dStride, const uint8_t* s,
              std::ptrdiff_t sStride, int rows, TKeyedRowsProc keyedRows, TRows24Proc rows24)
{
  if (c.SourceBytes == 3)
    rows24(d, dStride, s, sStride, c.Width, rows, c.Key, c.Keyed);
  else if (c.Keyed)
    keyedRows(d, dStride, s, sStride, c.Width, rows, c.Key);
  else
    for (; rows > 0; --rows, s += sStride, d += dStride)
      std::memcpy(d, s, static_cast<std::size_t>(c.Width) * 4);
}

} // namespace

void TBlitBatch::FinishInOrder()
{
  const TKeyedRowsProc keyedRows = BestKeyedRows();
  const TRows24Proc rows24 = BestRows24();
  const std::ptrdiff_t dStride = Target.BytesPerLine();
  for (const TCopy& c : Copies) {
    const std::ptrdiff_t sStride = c.Source->BytesPerLine();
    const uint8_t* s = c.Source->ScanLine(c.SourceY) + c.SourceX * c.SourceBytes;
    uint8_t* d = Target.ScanLine(c.Y) + c.X * 4;
    CopyRows(c, d, dStride, s, sStride, c.Height, keyedRows, rows24);
  }
}

void TBlitBatch::FinishInBands()
{
  // Each copy's first rows, found once, and the copies that reach into each band, in order;
  // in lists kept for the next batch of this thread.
  TBatchLists& lists = KeptLists;
  std::vector<TBatchRows>& rows = lists.Rows;
  rows.resize(Copies.size());
  int top = Copies.front().Y, bottom = top;
  const std::ptrdiff_t dStride = Target.BytesPerLine();
  for (std::size_t i = 0; i < Copies.size(); ++i) {
    const TCopy& c = Copies[i];
    top = std::min(top, c.Y);
    bottom = std::max(bottom, c.Y + c.Height);
    rows[i] = {c.Source->ScanLine(c.SourceY) + c.SourceX * c.SourceBytes, c.Source->BytesPerLine(),
               Target.ScanLine(c.Y) + c.X * 4};
  }
  const int bands = (bottom - top + BatchBandRows - 1) / BatchBandRows;
  std::vector<uint32_t>& starts = lists.Starts;
  starts.assign(static_cast<std::size_t>(bands) + 1, 0);
  for (const TCopy& c : Copies)
    for (int b = (c.Y - top) / BatchBandRows; b <= (c.Y + c.Height - 1 - top) / BatchBandRows; ++b)
      ++starts[static_cast<std::size_t>(b) + 1];
  for (std::size_t b = 1; b < starts.size(); ++b)
    starts[b] += starts[b - 1];
  std::vector<uint32_t>& listed = lists.Listed;
  listed.resize(starts.back());
  std::vector<uint32_t>& fill = lists.Fill;
  fill.assign(starts.begin(), starts.end() - 1);
  for (std::size_t i = 0; i < Copies.size(); ++i) {
    const TCopy& c = Copies[i];
    for (int b = (c.Y - top) / BatchBandRows; b <= (c.Y + c.Height - 1 - top) / BatchBandRows; ++b)
      listed[fill[static_cast<std::size_t>(b)]++] = static_cast<uint32_t>(i);
  }

  const TKeyedRowsProc keyedRows = BestKeyedRows();
  const TRows24Proc rows24 = BestRows24();
  for (int b = 0; b < bands; ++b) {
    const int band = top + b * BatchBandRows;
    const int bandEnd = std::min(bottom, band + BatchBandRows);
    for (uint32_t k = starts[static_cast<std::size_t>(b)];
         k < starts[static_cast<std::size_t>(b) + 1]; ++k) {
      const TCopy& c = Copies[listed[k]];
      const TBatchRows& r = rows[listed[k]];
      const int from = std::max(band, c.Y);
      const int to = std::min(bandEnd, c.Y + c.Height);
      const uint8_t* s = r.Source + (from - c.Y) * r.SourceStride;
      uint8_t* d = r.Target + (from - c.Y) * dStride;
      CopyRows(c, d, dStride, s, r.SourceStride, to - from, keyedRows, rows24);
    }
  }
}

bool BlitPathAvailable(TBlitPath path)
{
  return KeyedRowsProc(path) != nullptr;
}

void KeyedRowBy(TBlitPath path, uint8_t* d, const uint8_t* s, int count, TColor key)
{
  if (const TKeyedRowsProc proc = KeyedRowsProc(path))
    proc(d, 0, s, 0, count, 1, KeyOf(key).RowValue());
}

void Row24By(TBlitPath path, uint8_t* d, const uint8_t* s, int count, bool keyed, TColor key)
{
  if (const TRows24Proc proc = Rows24Proc(path))
    proc(d, 0, s, 0, count, 1, KeyOf(key).RowValue(), keyed);
}

} // namespace vm
