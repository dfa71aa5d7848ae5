#include "engine/codecs/LzhCore.h"

#include <algorithm>
#include <memory>

namespace vm::lzhcore {

namespace {

TPositionTables MakePositionTables()
{
  TPositionTables t{};
  // Runs of codes: (count of upper-bit values, code length). The codes count up from 0 in
  // steps that fill the 8-bit space exactly.
  const int runs[][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
  int u = 0;
  int code = 0;
  for (const auto& run : runs) {
    for (int i = 0; i < run[0]; ++i, ++u) {
      t.PCode[u] = static_cast<uint8_t>(code);
      t.PLen[u] = static_cast<uint8_t>(run[1]);
      const int span = 1 << (8 - run[1]);
      for (int b = 0; b < span; ++b) {
        t.DCode[code + b] = static_cast<uint8_t>(u);
        t.DLen[code + b] = static_cast<uint8_t>(run[1]);
      }
      code += span;
    }
  }
  return t;
}

} // namespace

const TPositionTables& PositionTables()
{
  static const TPositionTables tables = MakePositionTables();
  return tables;
}

void THuffman::Start(int nChar)
{
  NChar = nChar;
  T = 2 * nChar - 1;
  R = T - 1;
  if (nChar < 1 || nChar > MaxChar)
    throw ElzhException("LZH : Invalid dictionary settings");
  std::fill_n(N, T + nChar, TNode{});
  std::fill_n(RunEnd, Unused + 1, int16_t{0});
  for (int i = 0; i < nChar; ++i) {
    N[i].Freq = 1;
    N[i].Son = i + T;
    N[i + T].Prnt = i;
  }
  for (int i = 0, j = nChar; j <= R; i += 2, ++j) {
    N[j].Freq = N[i].Freq + N[i + 1].Freq;
    N[j].Son = i;
    N[i].Prnt = N[i + 1].Prnt = j;
  }
  N[T].Freq = 0xFFFF; // a sentinel above every count: the root never moves
  N[R].Prnt = 0;
  FindGrandparents();
  FindRunEnds();
  std::fill_n(TopDepth, T, uint8_t{0});
  std::fill_n(TopPrefix, T, uint8_t{0});
  MarkAllTopDirty();
}

void THuffman::WalkTop(int v)
{
  TTopEntry& e = Top[v];
  int x = R;
  int m = 0;
  for (;;) {
    MarkTop(x, m, v >> (TopBits - m));
    const int n = N[x].Son + ((v >> (TopBits - 1 - m)) & 1);
    e.Node[m++] = n;
    if (m == TopBits)
      break;
    if (N[n].Son >= T) {
      // A leaf above the last level is marked too: when a swap gives it a subtree, the entry
      // takes that in.
      MarkTop(n, m, v >> (TopBits - m));
      break;
    }
    x = n;
  }
  e.Levels = m;
  e.Last = e.Node[m - 1];
}

void THuffman::RewalkTop()
{
  for (int w = 0; w < TopWords; ++w) {
    uint64_t dirty = TopDirty[w];
    TopDirty[w] = 0;
    while (dirty != 0) {
      WalkTop(w * 64 + std::countr_zero(dirty));
      dirty &= dirty - 1;
    }
  }
  TopAnyDirty = false;
}

void THuffman::FindRunEnds()
{
  for (int i = 0; i < T; ++i)
    RunEnd[N[i].Freq] = static_cast<int16_t>(i);
}

void THuffman::Rebuild()
{
  // Gather the leaves in node order with halved counts (rounded up)...
  int j = 0;
  for (int i = 0; i < T; ++i) {
    if (N[i].Son >= T) {
      N[j].Freq = (N[i].Freq + 1) / 2;
      N[j].Son = N[i].Son;
      ++j;
    }
  }
  // ...then join pairs from the bottom, placing each new node where its count keeps the
  // order.
  for (int i = 0, k = NChar; k < T; i += 2, ++k) {
    const uint32_t f = N[i].Freq + N[i + 1].Freq;
    int at = k - 1;
    while (f < N[at].Freq)
      --at;
    ++at;
    for (int x = k; x > at; --x) {
      N[x].Freq = N[x - 1].Freq;
      N[x].Son = N[x - 1].Son;
    }
    N[at].Freq = f;
    N[at].Son = i;
  }
  for (int i = 0; i < T; ++i) {
    const int k = N[i].Son;
    if (k >= T)
      N[k].Prnt = i;
    else
      N[k].Prnt = N[k + 1].Prnt = i;
  }
  FindGrandparents();
  FindRunEnds();
  std::fill_n(TopDepth, T, uint8_t{0});
  MarkAllTopDirty();
}

inline void THuffman::Adopt(int i, int at, int up)
{
  N[i].Prnt = at;
  N[i].Prnt2 = up;
  if (i >= T)
    return;
  N[i + 1].Prnt = at;
  N[i + 1].Prnt2 = up;
  // The grandchildren's grandparent is now at.
  for (int g : {N[i].Son, N[i + 1].Son}) {
    N[g].Prnt2 = at;
    if (g < T)
      N[g + 1].Prnt2 = at;
  }
}

int THuffman::Swap(int c, uint32_t k)
{
  // Keep the order: swap with the last node of the smaller count, which the node at c + 1
  // shares; it now ends the run of k or starts it.
  const int l = RunEnd[k - 1];
  N[c].Freq = N[l].Freq;
  N[l].Freq = k;
  RunEnd[k - 1] = static_cast<int16_t>(l - 1);
  RunEnd[k != N[l + 1].Freq ? k : Unused] = static_cast<int16_t>(l);

  const int i = N[c].Son;
  const int j = N[l].Son;
  Adopt(i, l, N[l].Prnt);
  Adopt(j, c, N[c].Prnt);
  N[l].Son = i;
  N[c].Son = j;
  if (TopDepth[c] | TopDepth[l])
    SwapInTop(c, l);
  return l;
}

void THuffman::SwapInTop(int c, int l)
{
  if (TopAnyDirty) {
    // Entries are waiting to be walked again, so the marks cannot be trusted yet.
    MarkTopDirty(c);
    MarkTopDirty(l);
    return;
  }
  // While the table is up to date, every node it passes has true marks, and a mark the table
  // does not confirm is stale: that node is not in the table and is forgotten.
  const bool inC = InTop(c);
  const bool inL = InTop(l);
  if (!inC)
    TopDepth[c] = 0;
  if (!inL)
    TopDepth[l] = 0;
  const int d = TopDepth[c] - 1;
  if (inC && inL && d == TopDepth[l] - 1) {
    // Two nodes of one depth, the usual case: the entries below them trade places.
    const int span = 1 << (TopBits - d);
    const int fc = TopPrefix[c] << (TopBits - d);
    const int fl = TopPrefix[l] << (TopBits - d);
    for (int o = 0; o < span; ++o) {
      TTopEntry& a = Top[fc + o];
      TTopEntry& b = Top[fl + o];
      for (int m = d; m < TopBits; ++m)
        std::swap(a.Node[m], b.Node[m]);
      std::swap(a.Levels, b.Levels);
      a.Last = a.Node[a.Levels - 1];
      b.Last = b.Node[b.Levels - 1];
      MarkPassed(fc + o, d);
      MarkPassed(fl + o, d);
    }
    return;
  }
  if (inC)
    MarkTopDirty(c);
  if (inL)
    MarkTopDirty(l);
}

bool THuffman::InTop(int x) const
{
  const int d = TopDepth[x] - 1;
  if (d <= 0)
    return false;
  const TTopEntry& e = Top[TopPrefix[x] << (TopBits - d)];
  return e.Levels >= d && e.Node[d - 1] == x;
}

void THuffman::MarkPassed(int v, int from)
{
  const TTopEntry& e = Top[v];
  const int last = e.Levels < TopBits ? e.Levels : TopBits - 1; // with a leaf stop
  for (int m = from; m < last; ++m)
    MarkTop(e.Node[m], m + 1, v >> (TopBits - 1 - m));
}

void THuffman::FindGrandparents()
{
  for (int x = 0; x < T + NChar; ++x)
    N[x].Prnt2 = N[x].Prnt == 0 ? 0 : N[N[x].Prnt].Prnt;
}

void THuffman::Update(int c)
{
  if (N[R].Freq == MaxFreq)
    Rebuild();
  c = N[c + T].Prnt;
  CountAbove(Count(c));
}

std::size_t DecodeStream(TBitReader& in, TBitWriter& out, uint32_t length, int n, int f,
                         const volatile uint8_t* cancel)
{
  const auto model = std::make_unique<THuffman>();
  THuffman& h = *model;
  h.Start(f + 256 - Threshold);
  const TPositionTables& pt = PositionTables();
  const unsigned mask = static_cast<unsigned>(n - 1);
  // Positions behind the blank part are never written by a real stream before they are read;
  // zero keeps a damaged one deterministic.
  std::vector<uint8_t> ring(static_cast<std::size_t>(n), 0);
  std::fill(ring.begin(), ring.begin() + (n - f), Blank);
  unsigned r = static_cast<unsigned>(n - f);

  const int t = h.T;
  const int root = h.R;
  std::size_t done = 0;
  while (done < length) {
    if (cancel && *cancel)
      break;
    int c = h.N[root].Son;
    while (c < t)
      c = h.N[c + in.Bit()].Son;
    c -= t;
    h.Update(c);
    if (c < 256) {
      out.PutByte(static_cast<uint8_t>(c));
      ring[r] = static_cast<uint8_t>(c);
      r = (r + 1) & mask;
      ++done;
    } else {
      int i = in.Bits(8);
      const unsigned upper = static_cast<unsigned>(pt.DCode[i]) << 6;
      const int extra = pt.DLen[i] - 2;
      i = (i << extra) | in.Bits(extra);
      const unsigned distance = upper | (static_cast<unsigned>(i) & 0x3F);
      unsigned from = (r - distance - 1) & mask;
      std::size_t count = static_cast<std::size_t>(c - 255 + Threshold);
      // A damaged block may announce more than is left; never produce past its length.
      count = std::min<std::size_t>(count, length - done);
      for (std::size_t k = 0; k < count; ++k) {
        const uint8_t b = ring[from];
        from = (from + 1) & mask;
        out.PutByte(b);
        ring[r] = b;
        r = (r + 1) & mask;
      }
      done += count;
    }
    if (in.Overrun > MaxOverrun)
      break;
  }
  return done;
}

} // namespace vm::lzhcore

namespace vm::lzhcore {

namespace {

uint32_t AnnouncedLength(const uint8_t* src)
{
  return src[0] | (src[1] << 8) | (src[2] << 16) | (static_cast<uint32_t>(src[3]) << 24);
}

// The decoder writes straight into the destination, which also serves as its ring: byte j - e
// of the output is what the ring holds e positions behind output byte j. Before the output
// starts, the ring holds N - F blanks and then zeros (a real block never reads those).
std::size_t DecodeToMemory(TMemoryBitReader& in, uint8_t* dst, uint32_t length, int n, int f,
                           const volatile uint8_t* cancel)
{
  const auto model = std::make_unique<THuffman>();
  THuffman& h = *model;
  h.Start(f + 256 - Threshold);
  const TPositionTables& pt = PositionTables();
  const std::size_t mask = static_cast<std::size_t>(n - 1);
  const auto blanks = static_cast<int64_t>(n - f);
  const int t = h.T;
  const int root = h.R;
  const THuffman::TNode* nodes = h.N;
  const int64_t maxOverrun = static_cast<int64_t>(MaxOverrun) * 8;
  int32_t path[MaxDepth];
  path[0] = root;

  std::size_t done = 0;
  while (done < length) {
    if (cancel && *cancel)
      break;
    // Codes are rarely longer than 32 bits: walk them from a copy of the bits, the top levels
    // in one step from the table, then take what was used.
    uint64_t bits = in.Peek32();
    h.RefreshTop();
    const THuffman::TTopEntry& top = h.Top[bits >> (64 - THuffman::TopBits)];
    std::memcpy(path + 1, top.Node, sizeof top.Node);
    int depth = 1 + top.Levels;
    bits <<= top.Levels;
    int c = nodes[top.Last].Son;
    while (c < t && depth <= 32) {
      const int node = c + static_cast<int>(bits >> 63);
      bits <<= 1;
      path[depth++] = node;
      c = nodes[node].Son;
    }
    in.Skip(depth - 1);
    while (c < t && depth < MaxDepth) {
      const int node = c + in.Bit();
      path[depth++] = node;
      c = nodes[node].Son;
    }
    if (c < t)
      break; // deeper than any tree the model can build
    c -= t;
    h.UpdateAlong(c, path, depth);
    if (c < 256) {
      dst[done++] = static_cast<uint8_t>(c);
    } else {
      // The position: a code of 3 to 8 bits for the upper six bits, then the lower six.
      const uint64_t next = in.Peek32();
      const unsigned prefix = static_cast<unsigned>(next >> 56);
      const int codeLength = pt.DLen[prefix];
      const std::size_t distance = (static_cast<std::size_t>(pt.DCode[prefix]) << 6) |
                                   static_cast<std::size_t>((next << codeLength) >> 58);
      in.Skip(codeLength + 6);
      const std::size_t back = (distance & mask) + 1;
      // A damaged block may announce more than is left; never produce past its length.
      const std::size_t count =
          std::min<std::size_t>(static_cast<std::size_t>(c - 255 + Threshold), length - done);
      uint8_t* to = dst + done;
      if (back <= done && back >= 8 && done + count + 8 <= length) {
        // Eight bytes a step; the source stays at least eight bytes behind.
        const uint8_t* from = to - back;
        for (std::size_t k = 0; k < count; k += 8)
          std::memcpy(to + k, from + k, 8);
      } else {
        for (std::size_t k = 0; k < count; ++k) {
          const int64_t s = static_cast<int64_t>(done + k) - static_cast<int64_t>(back);
          to[k] = s >= 0 ? dst[s] : (s >= -blanks ? Blank : 0);
        }
      }
      done += count;
    }
    if (in.OverrunBits() > maxOverrun)
      break;
  }
  return done;
}

} // namespace

void CheckSettings(int n, int f)
{
  const bool powerOfTwo = n > 0 && (n & (n - 1)) == 0;
  if (!powerOfTwo || n > 4096 || f > 2048 || f < Threshold + 1 || f >= n)
    throw ElzhException("LZH : Invalid dictionary settings");
}

int32_t UnpackBlock(const uint8_t* source, int32_t length, uint8_t* destination, int32_t capacity,
                    int n, int f, const volatile uint8_t* cancel)
{
  if (length < 4)
    throw ElzhException("LZH : Block too short");
  const uint32_t announced = AnnouncedLength(source);
  if (capacity < 0 || announced > static_cast<uint32_t>(capacity))
    throw ElzhException("LZH : Block larger than its destination");
  if (announced == 0)
    return 0;
  TMemoryBitReader bits(source + 4, static_cast<std::size_t>(length - 4));
  try {
    return static_cast<int32_t>(DecodeToMemory(bits, destination, announced, n, f, cancel));
  } catch (const std::bad_alloc&) {
    throw ElzhException("LZH : Cannot get memory for dictionary tables");
  }
}

} // namespace vm::lzhcore
