#include "engine/ChangedRects.h"

#include "engine/utils/SimdIntrinsics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace vm {

namespace {

// No more cells than this, whatever the count.
constexpr int64_t MaxCells = int64_t{1} << 16;

inline bool Meets(const TRect& a, const TRect& b)
{
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// inner lies wholly in outer (both not empty).
inline bool Inside(const TRect& inner, const TRect& outer)
{
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

TRect Bounds(const TRect& a, const TRect& b)
{
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

int64_t FloorDiv(int64_t a, int64_t b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b)
{
  return (a + b - 1) / b;
}

// Below this many rectangle-area pairs, a pass tests every pair.
constexpr std::size_t PlainGrowWork = std::size_t{1} << 16;

// Rectangles by their sides, in runs of sixteen; the places past the last hold rectangles that
// meet nothing.
struct TRectColumns {
  std::vector<int32_t> Left, Top, Right, Bottom;
  void Assign(const std::vector<TRect>& rects, const std::vector<std::size_t>& which)
  {
    const std::size_t padded = (which.size() + 15) / 16 * 16;
    Left.assign(padded, INT32_MAX);
    Top.assign(padded, INT32_MAX);
    Right.assign(padded, INT32_MIN);
    Bottom.assign(padded, INT32_MIN);
    for (std::size_t k = 0; k < which.size(); ++k)
      Set(k, rects[which[k]]);
  }
  TRect At(std::size_t k) const { return TRect{Left[k], Top[k], Right[k], Bottom[k]}; }
  void Set(std::size_t k, const TRect& r)
  {
    Left[k] = r.Left;
    Top[k] = r.Top;
    Right[k] = r.Right;
    Bottom[k] = r.Bottom;
  }
  // Place k then meets nothing.
  void Clear(std::size_t k) { Set(k, TRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}); }
};

// One pass, area by area: each rectangle that an area intersects becomes their union. Both
// are not empty, so they intersect when each starts before the other ends. The rectangles
// grow independently of each other, so a run of them is taken through all areas at once.
void GrowAllPlain(TRectColumns& c, const std::vector<TRect>& areas)
{
  for (std::size_t i = 0; i < c.Left.size(); ++i) {
    int32_t l = c.Left[i], t = c.Top[i], r = c.Right[i], b = c.Bottom[i];
    for (const TRect& a : areas)
      if (l < a.Right && a.Left < r && t < a.Bottom && a.Top < b) {
        l = std::min(l, a.Left);
        t = std::min(t, a.Top);
        r = std::max(r, a.Right);
        b = std::max(b, a.Bottom);
      }
    c.Left[i] = l;
    c.Top[i] = t;
    c.Right[i] = r;
    c.Bottom[i] = b;
  }
}

#if defined(__SSE2__)
void GrowAllSse2(TRectColumns& c, const std::vector<TRect>& areas)
{
  const auto pick = [](__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  };
  for (std::size_t i = 0; i < c.Left.size(); i += 4) {
    auto* pl = reinterpret_cast<__m128i*>(c.Left.data() + i);
    auto* pt = reinterpret_cast<__m128i*>(c.Top.data() + i);
    auto* pr = reinterpret_cast<__m128i*>(c.Right.data() + i);
    auto* pb = reinterpret_cast<__m128i*>(c.Bottom.data() + i);
    __m128i l = _mm_loadu_si128(pl), t = _mm_loadu_si128(pt);
    __m128i rgt = _mm_loadu_si128(pr), b = _mm_loadu_si128(pb);
    for (const TRect& r : areas) {
      const __m128i rl = _mm_set1_epi32(r.Left), rt = _mm_set1_epi32(r.Top);
      const __m128i rr = _mm_set1_epi32(r.Right), rb = _mm_set1_epi32(r.Bottom);
      const __m128i hit =
          _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(l, rr), _mm_cmplt_epi32(rl, rgt)),
                        _mm_and_si128(_mm_cmplt_epi32(t, rb), _mm_cmplt_epi32(rt, b)));
      l = pick(_mm_and_si128(hit, _mm_cmplt_epi32(rl, l)), rl, l);
      t = pick(_mm_and_si128(hit, _mm_cmplt_epi32(rt, t)), rt, t);
      rgt = pick(_mm_and_si128(hit, _mm_cmpgt_epi32(rr, rgt)), rr, rgt);
      b = pick(_mm_and_si128(hit, _mm_cmpgt_epi32(rb, b)), rb, b);
    }
    _mm_storeu_si128(pl, l);
    _mm_storeu_si128(pt, t);
    _mm_storeu_si128(pr, rgt);
    _mm_storeu_si128(pb, b);
  }
}
#endif

#if defined(VM_RUNTIME_AVX2)
// Eight rectangles by their sides.
struct TLanes {
  __m256i L, T, R, B;
};

__attribute__((target("avx2"))) inline TLanes LoadLanes(const TRectColumns& c, std::size_t i)
{
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.Left.data() + i)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.Top.data() + i)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.Right.data() + i)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.Bottom.data() + i))};
}

__attribute__((target("avx2"))) inline void StoreLanes(TRectColumns& c, std::size_t i,
                                                       const TLanes& x)
{
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.Left.data() + i), x.L);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.Top.data() + i), x.T);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.Right.data() + i), x.R);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.Bottom.data() + i), x.B);
}

__attribute__((target("avx2"))) inline TLanes Broadcast(const TRect& r)
{
  return {_mm256_set1_epi32(r.Left), _mm256_set1_epi32(r.Top), _mm256_set1_epi32(r.Right),
          _mm256_set1_epi32(r.Bottom)};
}

// All ones in the lanes whose rectangle intersects the area.
__attribute__((target("avx2"))) inline __m256i Hits(const TLanes& x, const TLanes& area)
{
  return _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpgt_epi32(area.R, x.L), _mm256_cmpgt_epi32(x.R, area.L)),
      _mm256_and_si256(_mm256_cmpgt_epi32(area.B, x.T), _mm256_cmpgt_epi32(x.B, area.T)));
}

__attribute__((target("avx2"))) inline void GrowLanes(TLanes& x, const TLanes& area)
{
  const __m256i hit = Hits(x, area);
  x.L = _mm256_blendv_epi8(x.L, _mm256_min_epi32(x.L, area.L), hit);
  x.T = _mm256_blendv_epi8(x.T, _mm256_min_epi32(x.T, area.T), hit);
  x.R = _mm256_blendv_epi8(x.R, _mm256_max_epi32(x.R, area.R), hit);
  x.B = _mm256_blendv_epi8(x.B, _mm256_max_epi32(x.B, area.B), hit);
}

// Two runs of eight at once: each area's test waits on the one before, the other run fills
// the wait.
__attribute__((target("avx2"))) void GrowAllAvx2(TRectColumns& c, const std::vector<TRect>& areas)
{
  for (std::size_t i = 0; i < c.Left.size(); i += 16) {
    TLanes x = LoadLanes(c, i), y = LoadLanes(c, i + 8);
    for (const TRect& r : areas) {
      const TLanes area = Broadcast(r);
      GrowLanes(x, area);
      GrowLanes(y, area);
    }
    StoreLanes(c, i, x);
    StoreLanes(c, i + 8, y);
  }
}
#endif

using TGrowAllProc = void (*)(TRectColumns&, const std::vector<TRect>&);

TGrowAllProc GrowAllProc(TSimdPath path)
{
  switch (path) {
  case TSimdPath::Plain:
    return GrowAllPlain;
#if defined(__SSE2__)
  case TSimdPath::Sse2:
    return GrowAllSse2;
#endif
#if defined(VM_RUNTIME_AVX2)
  case TSimdPath::Avx2:
    return CpuHasAvx2() ? GrowAllAvx2 : nullptr;
#endif
  default:
    return nullptr;
  }
}

// The fastest way this machine has, chosen once.
TGrowAllProc BestGrowAll()
{
  static const TGrowAllProc best = BestSimdProc(GrowAllProc);
  return best;
}

// One pass of every rectangle of c over the areas that are not empty (an empty one meets
// nothing).
void GrowAll(TRectColumns& c, const std::vector<TRect>& areas, std::vector<TRect>& scratch)
{
  scratch.clear();
  for (const TRect& r : areas)
    if (!r.IsEmpty())
      scratch.push_back(r);
  BestGrowAll()(c, scratch);
}

// The still areas a tick's rectangles grow by, in their order.
class TAreaIndex {
public:
  explicit TAreaIndex(const std::vector<TRect>& areas) : Areas(areas), Buckets(areas)
  {
    Leaves = 1;
    while (Leaves < static_cast<int32_t>(areas.size()))
      Leaves *= 2;
    Tree.assign(static_cast<std::size_t>(2 * Leaves), TRect{});
    std::copy(areas.begin(), areas.end(), Tree.begin() + Leaves);
    for (int32_t node = Leaves - 1; node >= 1; --node) {
      const TRect& a = Tree[static_cast<std::size_t>(2 * node)];
      const TRect& b = Tree[static_cast<std::size_t>(2 * node + 1)];
      Tree[static_cast<std::size_t>(node)] = a.IsEmpty() ? b : b.IsEmpty() ? a : Bounds(a, b);
    }
    Box = Tree[1];
  }

  // One pass: c becomes its union with each area, in order, that it intersects. False when
  // that left it as it was: no area reaches out of it then. An area c holds leaves it as it
  // is, so the pass looks for the next area that reaches out of c: through the cells while c
  // is small, then (c only grows) through the rest of the list.
  bool Grow(TRect& c) const
  {
    if (!Meets(c, Box))
      return false;
    const int32_t count = static_cast<int32_t>(Areas.size());
    bool grew = false;
    int32_t k = 0;
    while (k < count) {
      // The cells cost about their entries; the rest of the list one test per area.
      const TRectBuckets::TSpan span = Buckets.Span(c);
      if (span.Cells() * Buckets.EntriesPerCell() * 2 > count - k)
        break;
      k = NextInCells(c, span, k);
      if (k < 0)
        return grew;
      c = Bounds(c, Areas[static_cast<std::size_t>(k++)]);
      grew = true;
    }
    for (k = NextInTree(c, 1, 0, Leaves, k); k >= 0; k = NextInTree(c, 1, 0, Leaves, k + 1)) {
      c = Bounds(c, Areas[static_cast<std::size_t>(k)]);
      grew = true;
    }
    return grew;
  }

private:
  // The first area from `from` on, listed in the cells of span, that c intersects without
  // holding it; -1: none.
  int32_t NextInCells(const TRect& c, const TRectBuckets::TSpan& span, int32_t from) const
  {
    int32_t best = INT32_MAX;
    for (int32_t y = span.Y0; y <= span.Y1; ++y)
      for (int32_t x = span.X0; x <= span.X1; ++x) {
        const int32_t cell = Buckets.Cell(x, y);
        const int32_t* end = Buckets.End(cell);
        for (const int32_t* p = std::lower_bound(Buckets.Begin(cell), end, from);
             p != end && *p < best; ++p) {
          const TRect& a = Areas[static_cast<std::size_t>(*p)];
          if (Meets(a, c) && !Inside(a, c)) {
            best = *p;
            break;
          }
        }
      }
    return best == INT32_MAX ? -1 : best;
  }

  // The same search through the bounds of runs of areas in list order (node covers areas
  // lo to hi - 1): a run whose bounds miss c, or lie in it, is passed over whole.
  int32_t NextInTree(const TRect& c, int32_t node, int32_t lo, int32_t hi, int32_t from) const
  {
    const TRect& box = Tree[static_cast<std::size_t>(node)];
    if (hi <= from || box.IsEmpty() || !Meets(box, c) || Inside(box, c))
      return -1;
    if (hi - lo == 1)
      return lo;
    const int32_t mid = (lo + hi) / 2;
    const int32_t left = NextInTree(c, 2 * node, lo, mid, from);
    return left >= 0 ? left : NextInTree(c, 2 * node + 1, mid, hi, from);
  }

  const std::vector<TRect>& Areas;
  TRectBuckets Buckets;
  int32_t Leaves = 1;
  std::vector<TRect> Tree; // node n: bounds of its two halves 2n and 2n + 1; leaves from Leaves
  TRect Box;
};

// Below this many pairs of rectangles, a pairwise round tests pairs in order.
constexpr std::size_t PlainPairWork = std::size_t{1} << 16;

// The first place in c whose rectangle intersects r (not empty); -1: none.
int32_t FirstMeetingPlain(const TRectColumns& c, const TRect& r)
{
  for (std::size_t k = 0; k < c.Left.size(); ++k)
    if (c.Left[k] < r.Right && r.Left < c.Right[k] && c.Top[k] < r.Bottom && r.Top < c.Bottom[k])
      return static_cast<int32_t>(k);
  return -1;
}

#if defined(__SSE2__)
int32_t FirstMeetingSse2(const TRectColumns& c, const TRect& r)
{
  const __m128i rl = _mm_set1_epi32(r.Left), rt = _mm_set1_epi32(r.Top);
  const __m128i rr = _mm_set1_epi32(r.Right), rb = _mm_set1_epi32(r.Bottom);
  for (std::size_t k = 0; k < c.Left.size(); k += 4) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.Left.data() + k));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.Top.data() + k));
    const __m128i rgt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.Right.data() + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.Bottom.data() + k));
    const __m128i hit =
        _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(l, rr), _mm_cmplt_epi32(rl, rgt)),
                      _mm_and_si128(_mm_cmplt_epi32(t, rb), _mm_cmplt_epi32(rt, b)));
    if (const int mask = _mm_movemask_ps(_mm_castsi128_ps(hit)))
      return static_cast<int32_t>(k) + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return -1;
}
#endif

#if defined(VM_RUNTIME_AVX2)
__attribute__((target("avx2"))) int32_t FirstMeetingAvx2(const TRectColumns& c, const TRect& r)
{
  const TLanes area = Broadcast(r);
  for (std::size_t k = 0; k < c.Left.size(); k += 8)
    if (const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(Hits(LoadLanes(c, k), area))))
      return static_cast<int32_t>(k) + __builtin_ctz(static_cast<unsigned>(mask));
  return -1;
}
#endif

using TFirstMeetingProc = int32_t (*)(const TRectColumns&, const TRect&);

TFirstMeetingProc FirstMeetingProc(TSimdPath path)
{
  switch (path) {
  case TSimdPath::Plain:
    return FirstMeetingPlain;
#if defined(__SSE2__)
  case TSimdPath::Sse2:
    return FirstMeetingSse2;
#endif
#if defined(VM_RUNTIME_AVX2)
  case TSimdPath::Avx2:
    return CpuHasAvx2() ? FirstMeetingAvx2 : nullptr;
#endif
  default:
    return nullptr;
  }
}

TFirstMeetingProc BestFirstMeeting()
{
  static const TFirstMeetingProc best = BestSimdProc(FirstMeetingProc);
  return best;
}

// MergePairs for few rectangles: the rectangles still there are kept by their sides, a place
// left cleared, and each search tests them in order.
bool MergePairsInOrder(std::vector<TRect>& rects, std::vector<uint8_t>& settled,
                       TRectColumns& columns, std::vector<std::size_t>& kept)
{
  kept.resize(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i)
    kept[i] = i;
  columns.Assign(rects, kept);
  const TFirstMeetingProc firstMeeting = BestFirstMeeting();
  bool merged = false;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].IsEmpty())
      continue; // taken in by an earlier one
    columns.Clear(i);
    const int32_t j = firstMeeting(columns, rects[i]);
    if (j >= 0) {
      rects[i] = Bounds(rects[i], rects[static_cast<std::size_t>(j)]);
      rects[static_cast<std::size_t>(j)] = TRect{};
      columns.Clear(static_cast<std::size_t>(j));
      settled[i] = 0;
      merged = true;
    }
    columns.Set(i, rects[i]);
  }
  if (merged) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (!rects[i].IsEmpty()) {
        settled[count] = settled[i];
        rects[count++] = rects[i];
      }
    rects.resize(count);
    settled.resize(count);
  }
  return merged;
}

// One pairwise round over rects: each rectangle still there, in order, takes in the first
// other one in order that intersects it, which leaves the list. True when any pair merged.
// settled: cleared for each rectangle that took another in.
bool MergePairs(std::vector<TRect>& rects, std::vector<uint8_t>& settled)
{
  const int32_t count = static_cast<int32_t>(rects.size());
  const TRectBuckets buckets(rects);
  std::vector<uint8_t> alive(rects.size(), 1);
  std::vector<TRectBuckets::TSpan> spans(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i)
    spans[i] = buckets.Span(rects[i]);
  // Per cell: where its list's first rectangle still there may be, and the rectangles that
  // grew into it after the lists were made (in no order).
  std::vector<const int32_t*> heads(static_cast<std::size_t>(buckets.CellCount()));
  for (int32_t cell = 0; cell < buckets.CellCount(); ++cell)
    heads[static_cast<std::size_t>(cell)] = buckets.Begin(cell);
  std::vector<std::vector<int32_t>> grown;

  const auto firstMeeting = [&](int32_t i) {
    const TRect& r = rects[static_cast<std::size_t>(i)];
    const TRectBuckets::TSpan& span = spans[static_cast<std::size_t>(i)];
    if (span.Cells() * 4 > buckets.CellCount()) {
      for (int32_t j = 0; j < count; ++j)
        if (j != i && alive[static_cast<std::size_t>(j)] &&
            Meets(rects[static_cast<std::size_t>(j)], r))
          return j;
      return -1;
    }
    int32_t best = INT32_MAX;
    for (int32_t y = span.Y0; y <= span.Y1; ++y)
      for (int32_t x = span.X0; x <= span.X1; ++x) {
        const int32_t cell = buckets.Cell(x, y);
        const int32_t*& head = heads[static_cast<std::size_t>(cell)];
        const int32_t* end = buckets.End(cell);
        while (head != end && !alive[static_cast<std::size_t>(*head)])
          ++head;
        for (const int32_t* p = head; p != end && *p < best; ++p)
          if (*p != i && alive[static_cast<std::size_t>(*p)] &&
              Meets(rects[static_cast<std::size_t>(*p)], r)) {
            best = *p;
            break;
          }
        if (grown.empty())
          continue;
        std::vector<int32_t>& extra = grown[static_cast<std::size_t>(cell)];
        for (std::size_t k = 0; k < extra.size();) {
          const int32_t j = extra[k];
          if (!alive[static_cast<std::size_t>(j)]) {
            extra[k] = extra.back();
            extra.pop_back();
            continue;
          }
          if (j < best && j != i && Meets(rects[static_cast<std::size_t>(j)], r))
            best = j;
          ++k;
        }
      }
    return best == INT32_MAX ? -1 : best;
  };

  bool merged = false;
  for (int32_t i = 0; i < count; ++i) {
    if (!alive[static_cast<std::size_t>(i)])
      continue;
    const int32_t j = firstMeeting(i);
    if (j < 0)
      continue;
    TRect& r = rects[static_cast<std::size_t>(i)];
    r = Bounds(r, rects[static_cast<std::size_t>(j)]);
    alive[static_cast<std::size_t>(j)] = 0;
    settled[static_cast<std::size_t>(i)] = 0;
    merged = true;
    // A rectangle that grew is listed in the cells it now reaches too.
    TRectBuckets::TSpan& was = spans[static_cast<std::size_t>(i)];
    const TRectBuckets::TSpan now = buckets.Span(r);
    if (now.X0 == was.X0 && now.Y0 == was.Y0 && now.X1 == was.X1 && now.Y1 == was.Y1)
      continue;
    if (grown.empty())
      grown.resize(static_cast<std::size_t>(buckets.CellCount()));
    for (int32_t y = now.Y0; y <= now.Y1; ++y)
      for (int32_t x = now.X0; x <= now.X1; ++x)
        if (x < was.X0 || x > was.X1 || y < was.Y0 || y > was.Y1)
          grown[static_cast<std::size_t>(buckets.Cell(x, y))].push_back(i);
    was = now;
  }
  if (merged) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (alive[i]) {
        settled[kept] = settled[i];
        rects[kept++] = rects[i];
      }
    rects.resize(kept);
    settled.resize(kept);
  }
  return merged;
}

} // namespace

TRectBuckets::TRectBuckets(const std::vector<TRect>& rects)
{
  TRect box;
  int64_t widths = 0, heights = 0, count = 0;
  for (const TRect& r : rects) {
    if (r.IsEmpty())
      continue;
    box = box.IsEmpty() ? r : Bounds(box, r);
    widths += int64_t{r.Right} - r.Left;
    heights += int64_t{r.Bottom} - r.Top;
    ++count;
  }
  Left = box.Left;
  Top = box.Top;
  const int64_t w = std::max<int64_t>(int64_t{box.Right} - box.Left, 1);
  const int64_t h = std::max<int64_t>(int64_t{box.Bottom} - box.Top, 1);
  // Cells about the size of an average rectangle, no more of them than rectangles.
  int64_t cols = 1, rows = 1;
  if (count > 0) {
    cols = std::clamp<int64_t>(w * count / std::max<int64_t>(widths, 1), 1, std::min(w, count));
    rows = std::clamp<int64_t>(h * count / std::max<int64_t>(heights, 1), 1, std::min(h, count));
    const int64_t most = std::min(count, MaxCells);
    if (cols * rows > most) {
      const double shrink = std::sqrt(static_cast<double>(most) / static_cast<double>(cols * rows));
      cols = std::max<int64_t>(static_cast<int64_t>(static_cast<double>(cols) * shrink), 1);
      rows = std::max<int64_t>(static_cast<int64_t>(static_cast<double>(rows) * shrink), 1);
    }
  }
  // Fewer cells while the lists would hold many more entries than there are rectangles (a
  // few large rectangles among many small ones).
  std::vector<TSpan> spans(rects.size());
  int64_t entries = 0;
  for (;;) {
    CellWidth = CeilDiv(w, cols);
    CellHeight = CeilDiv(h, rows);
    Cols = static_cast<int32_t>(CeilDiv(w, CellWidth));
    Rows = static_cast<int32_t>(CeilDiv(h, CellHeight));
    entries = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      spans[i] = Span(rects[i]);
      entries += spans[i].Cells();
    }
    if (entries <= 8 * count + 4096 || (Cols == 1 && Rows == 1))
      break;
    cols = (Cols + 1) / 2;
    rows = (Rows + 1) / 2;
  }
  Starts.assign(static_cast<std::size_t>(CellCount()) + 1, 0);
  for (const TSpan& s : spans)
    for (int32_t y = s.Y0; y <= s.Y1; ++y)
      for (int32_t x = s.X0; x <= s.X1; ++x)
        ++Starts[static_cast<std::size_t>(Cell(x, y)) + 1];
  for (std::size_t c = 1; c < Starts.size(); ++c)
    Starts[c] += Starts[c - 1];
  Items.resize(static_cast<std::size_t>(entries));
  std::vector<int32_t> fill(Starts.begin(), Starts.end() - 1);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const TSpan& s = spans[i];
    for (int32_t y = s.Y0; y <= s.Y1; ++y)
      for (int32_t x = s.X0; x <= s.X1; ++x)
        Items[static_cast<std::size_t>(fill[static_cast<std::size_t>(Cell(x, y))]++)] =
            static_cast<int32_t>(i);
  }
}

TRectBuckets::TSpan TRectBuckets::Span(const TRect& r) const
{
  const TSpan none{0, 0, -1, -1};
  if (r.IsEmpty())
    return none;
  const int64_t x0 = FloorDiv(int64_t{r.Left} - Left, CellWidth);
  const int64_t x1 = FloorDiv(int64_t{r.Right} - 1 - Left, CellWidth);
  const int64_t y0 = FloorDiv(int64_t{r.Top} - Top, CellHeight);
  const int64_t y1 = FloorDiv(int64_t{r.Bottom} - 1 - Top, CellHeight);
  if (x1 < 0 || y1 < 0 || x0 >= Cols || y0 >= Rows)
    return none;
  return TSpan{static_cast<int32_t>(std::max<int64_t>(x0, 0)),
               static_cast<int32_t>(std::max<int64_t>(y0, 0)),
               static_cast<int32_t>(std::min<int64_t>(x1, Cols - 1)),
               static_cast<int32_t>(std::min<int64_t>(y1, Rows - 1))};
}

void MergeChangedRects(std::vector<TRect>& rects, const std::vector<TRect>& firstAreas,
                       const std::vector<TRect>& areas)
{
  std::erase_if(rects, [](const TRect& r) { return r.IsEmpty(); });
  if (rects.empty())
    return;
  // The indexes of the areas, made when a round has too many rectangles for the plain
  // passes. The two lists differ only when a sprite's place settled between them.
  std::optional<TAreaIndex> later, first;
  // A rectangle that a pass over `areas` left as it was, and that took in no other since,
  // would be left as it is by every later pass: it is settled.
  std::vector<uint8_t> settled(rects.size(), 0);
  std::vector<std::size_t> open;
  TRectColumns growing;
  std::vector<TRect> scratch;
  bool firstRound = true;
  do {
    open.clear();
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (!settled[i])
        open.push_back(i);
    const std::vector<TRect>& firstPass = firstRound ? firstAreas : areas;
    if (open.size() * std::max(firstPass.size(), areas.size()) <= PlainGrowWork) {
      // Few enough for the plain passes, area by area over all rectangles, without branches.
      growing.Assign(rects, open);
      GrowAll(growing, firstPass, scratch);
      for (std::size_t k = 0; k < open.size(); ++k)
        rects[open[k]] = growing.At(k);
      GrowAll(growing, areas, scratch);
      for (std::size_t k = 0; k < open.size(); ++k) {
        const TRect grown = growing.At(k);
        settled[open[k]] = grown == rects[open[k]];
        rects[open[k]] = grown;
      }
    } else {
      if (!later)
        later.emplace(areas);
      const bool ownFirst = firstRound && firstAreas != areas;
      if (ownFirst)
        first.emplace(firstAreas);
      for (std::size_t i : open) {
        (ownFirst ? *first : *later).Grow(rects[i]);
        settled[i] = !later->Grow(rects[i]);
      }
    }
    firstRound = false;
  } while (rects.size() * rects.size() <= PlainPairWork
               ? MergePairsInOrder(rects, settled, growing, open)
               : MergePairs(rects, settled));
}

TRectLocator::TRectLocator(const std::vector<TRect>& rects) : Rects(rects), Buckets(rects) {}

int32_t TRectLocator::Find(const TRect& r) const
{
  if (r.IsEmpty())
    return -1;
  // The cell of r's top left corner lists every rectangle that could hold it.
  const TRectBuckets::TSpan span = Buckets.Span(TRect{r.Left, r.Top, r.Left + 1, r.Top + 1});
  if (span.Cells() == 0)
    return -1;
  const int32_t cell = Buckets.Cell(span.X0, span.Y0);
  for (const int32_t* p = Buckets.Begin(cell); p != Buckets.End(cell); ++p)
    if (Inside(r, Rects[static_cast<std::size_t>(*p)]))
      return *p;
  return -1;
}

void TRectLocator::FindMeeting(const TRect& r, std::vector<int32_t>& out) const
{
  out.clear();
  const TRectBuckets::TSpan span = Buckets.Span(r);
  for (int32_t y = span.Y0; y <= span.Y1; ++y)
    for (int32_t x = span.X0; x <= span.X1; ++x) {
      const int32_t cell = Buckets.Cell(x, y);
      for (const int32_t* p = Buckets.Begin(cell); p != Buckets.End(cell); ++p)
        if (Meets(r, Rects[static_cast<std::size_t>(*p)]))
          out.push_back(*p);
    }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace vm
