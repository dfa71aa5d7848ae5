#include "engine/codecs/Lzw_old.h"

#include "engine/codecs/LzhCore.h"
#include "engine/codecs/Lzw.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace vm {

using namespace lzhcore;

int32_t StringBufferSize = 4096;
int32_t LookAheadBufferSize = 2048;

namespace {

// Sizes derived from the settings by LzhOldApplySettings.
int AppliedN = 4096;
int AppliedF = 2048;

// left when key < nodeKey, else right, by a conditional move: the side a tree walk takes is as
// good as random, so a branch would be mispredicted half the time.
inline int Side(int key, int nodeKey, int left, int right)
{
#if defined(__GNUC__) && defined(__x86_64__)
  asm("cmp %[nodeKey], %[key]\n\t"
      "cmovl %[left], %[right]"
      : [right] "+r"(right)
      : [key] "r"(key), [nodeKey] "r"(nodeKey), [left] "r"(left)
      : "cc");
  return right;
#else
  return key < nodeKey ? left : right;
#endif
}

// The match finder. Every position p of the ring is absent, the head of its key's list (then
// it is a node of the search tree of its first byte, ordered by Key = byte p+2 x 256 + byte
// p+1), or chained behind a newer position with the same first three bytes. Tree roots are
// the nodes Base + b; only their right link is used.
class TMatchFinder {
public:
  void Reset(int n, int f, const uint8_t* ring)
  {
    Ring = ring;
    Size = n;
    Look = f;
    Base = n;
    Empty = -1;
    const std::size_t nodes = static_cast<std::size_t>(n) + 256;
    Left.assign(nodes, Empty);
    Right.assign(nodes, Empty);
    Parent.assign(nodes, Empty);
    Next.assign(n, Empty);
    Prev.assign(n, Empty);
    Key.assign(n, 0);
    State.assign(n, Absent);
  }

  // Inserts the string at p. With `scored` it also finds the longest match: MatchLength 0 or
  // at least 3, MatchPosition the ring position.
  void Insert(int p, bool scored)
  {
    const int key = Ring[p + 1] | (Ring[p + 2] << 8);
    Key[p] = key;
    Left[p] = Right[p] = Next[p] = Prev[p] = Empty;
    MatchLength = 0;

    int parent = Base + Ring[p];
    int q = Right[parent];
    bool goLeft = false;
    while (q != Empty && Key[q] != key) {
      parent = q;
      goLeft = key < Key[q];
      q = Side(key, Key[q], Left[q], Right[q]);
    }
    State[p] = Head;
    if (q == Empty) {
      (goLeft ? Left[parent] : Right[parent]) = p;
      Parent[p] = parent;
      return;
    }
    // The newest string of a key stands for it in the tree; the older ones follow in its list.
    TakePlace(q, p);
    State[q] = Chained;
    Next[p] = q;
    Prev[q] = p;
    if (!scored)
      return;

    int best = 0;
    const uint8_t* a = Ring + p;
    for (int c = q; c != Empty; c = Next[c]) {
      const uint8_t* b = Ring + c;
      // A candidate that differs at the best length so far cannot beat it. Without this test
      // the blank ring start costs about F^3 / 6 compares for a large F.
      if (best > 0 && a[best] != b[best])
        continue;
      const int i = FirstDifference(a, b, 3, Look);
      if (i > best) {
        best = i;
        MatchPosition = c;
        if (i >= Look)
          break;
      }
    }
    MatchLength = best;
  }

  void Remove(int p)
  {
    switch (State[p]) {
    case Absent:
      return;
    case Chained:
      Next[Prev[p]] = Next[p];
      if (Next[p] != Empty)
        Prev[Next[p]] = Prev[p];
      break;
    case Head:
      if (Next[p] != Empty) {
        const int n = Next[p];
        TakePlace(p, n);
        State[n] = Head;
        Prev[n] = Empty;
      } else {
        Unlink(p);
      }
      break;
    }
    State[p] = Absent;
  }

  int MatchLength = 0;
  int MatchPosition = 0;

private:
  enum : uint8_t { Absent, Head, Chained };

  // Puts node q in the place of tree node p (q's own links are overwritten).
  void TakePlace(int p, int q)
  {
    Left[q] = Left[p];
    Right[q] = Right[p];
    if (Left[q] != Empty)
      Parent[Left[q]] = q;
    if (Right[q] != Empty)
      Parent[Right[q]] = q;
    Relink(p, q);
  }

  // Makes p's parent point at q instead of p.
  void Relink(int p, int q)
  {
    const int parent = Parent[p];
    if (Left[parent] == p)
      Left[parent] = q;
    else
      Right[parent] = q;
    if (q != Empty)
      Parent[q] = parent;
  }

  // Removes tree node p, putting its in-order predecessor in its place when it has two children.
  void Unlink(int p)
  {
    int q;
    if (Left[p] == Empty) {
      q = Right[p];
    } else if (Right[p] == Empty) {
      q = Left[p];
    } else {
      q = Left[p];
      if (Right[q] != Empty) {
        do {
          q = Right[q];
        } while (Right[q] != Empty);
        Right[Parent[q]] = Left[q];
        if (Left[q] != Empty)
          Parent[Left[q]] = Parent[q];
        Left[q] = Left[p];
        Parent[Left[p]] = q;
      }
      Right[q] = Right[p];
      Parent[Right[p]] = q;
    }
    Relink(p, q);
  }

  const uint8_t* Ring = nullptr;
  int Size = 0;
  int Look = 0;
  int Base = 0;
  int Empty = -1;
  std::vector<int> Left, Right, Parent, Next, Prev, Key;
  std::vector<uint8_t> State;
};

void Encode(const uint8_t* source, int32_t length, TBitWriter& out, const int N, const int F,
            const volatile uint8_t* cancel)
{
  const auto cancelled = [cancel] { return cancel && *cancel; };
  for (int i = 0; i < 4; ++i)
    out.PutByte(static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i)));
  if (length <= 0)
    return;

  const unsigned mask = static_cast<unsigned>(N - 1);
  // The ring, its first F - 1 bytes mirrored behind its end so that compares never wrap.
  std::vector<uint8_t> ring(static_cast<std::size_t>(N + F - 1), 0);
  std::fill(ring.begin(), ring.begin() + (N - F), Blank);
  auto store = [&](int pos, uint8_t b) {
    ring[pos] = b;
    if (pos < F - 1)
      ring[pos + N] = b;
  };

  const auto model = std::make_unique<THuffman>();
  THuffman& huff = *model;
  huff.Start(F + 256 - Threshold);
  TMatchFinder finder;
  finder.Reset(N, F, ring.data());

  int32_t read = 0;
  int r = N - F;
  int s = 0;
  int len = 0;
  while (len < F && read < length)
    store(r + len++, source[read++]);

  // Strings behind r that already lie in the blank part. With F > N / 2 some of r - F .. r - 1
  // wrap into the lookahead, whose bytes the decoder does not have yet: those are left out.
  // Only the match of the string last inserted before a symbol is coded is needed: those of the
  // strings before the first one and inside a match are not looked for.
  for (int i = std::max(r - F, 0); i < r; ++i)
    finder.Insert(i, false);
  finder.Insert(r, true);

  do {
    int matchLength = std::min(finder.MatchLength, len);
    if (matchLength <= Threshold) {
      matchLength = 1;
      EncodeChar(huff, out, ring[r]);
    } else {
      EncodeChar(huff, out, 255 - Threshold + matchLength);
      EncodePosition(out, (static_cast<unsigned>(r - finder.MatchPosition) - 1) & mask);
    }
    int i = 0;
    for (; i < matchLength && read < length && !cancelled(); ++i) {
      finder.Remove(s);
      store(s, source[read++]);
      r = (r + 1) & static_cast<int>(mask);
      finder.Insert(r, i + 1 == matchLength);
      s = (s + 1) & static_cast<int>(mask);
    }
    if (cancelled())
      break;
    for (; i < matchLength; ++i) {
      finder.Remove(s);
      r = (r + 1) & static_cast<int>(mask);
      if (len != 1)
        finder.Insert(r, i + 1 == matchLength);
      s = (s + 1) & static_cast<int>(mask);
      --len;
    }
  } while (len > 0);
}

} // namespace

void LzhOldApplySettings()
{
  CheckSettings(StringBufferSize, LookAheadBufferSize);
  AppliedN = StringBufferSize;
  AppliedF = LookAheadBufferSize;
}

void LzhOldPackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                      int32_t capacity)
{
  outLength = 0;
  LzhOldApplySettings();
  outLength = PackSettableBlock(static_cast<const uint8_t*>(source), length,
                                static_cast<uint8_t*>(destination), capacity, AppliedN, AppliedF,
                                &CancelRequested);
}

void LzhOldUnpackMemory(const void* source, void* destination, int32_t length, int32_t& outLength,
                        int32_t capacity)
{
  outLength = 0;
  LzhOldApplySettings();
  outLength =
      UnpackBlock(static_cast<const uint8_t*>(source), length, static_cast<uint8_t*>(destination),
                  capacity, AppliedN, AppliedF, &CancelRequested);
}

namespace lzhcore {

int32_t PackSettableBlock(const uint8_t* source, int32_t length, uint8_t* destination,
                          int32_t capacity, int n, int f, const volatile uint8_t* cancel)
{
  CheckSettings(n, f);
  TBitWriter out(destination, static_cast<std::size_t>(std::max(capacity, 0)), nullptr, nullptr);
  try {
    Encode(source, length, out, n, f, cancel);
  } catch (const std::bad_alloc&) {
    throw ElzhException("LZH : Cannot get memory for dictionary tables");
  }
  out.Finish();
  return static_cast<int32_t>(out.Written());
}

} // namespace lzhcore

} // namespace vm
