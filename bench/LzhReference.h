#pragma once

// The classic public-domain LZHUF coder (4096-byte ring, 60-byte lookahead), written out in its
// plain form: a binary search tree walked a byte compare at a time, the adaptive Huffman update
// with its linear search, and a decoder that reads one bit at a time into a separate ring. It
// is the anchor of the LZH benchmark and the reference the fixed coder's blocks are compared
// with. Memory to memory; the block layout is the project's (length, then the bit stream).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lzhref {

class TLzhuf {
public:
  // Packs `length` bytes; returns the block (4-byte length, then the codes).
  std::vector<uint8_t> Pack(const uint8_t* src, std::size_t length)
  {
    Out.clear();
    Out.reserve(length + length / 8 + 64);
    for (int i = 0; i < 4; ++i)
      Out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    if (length == 0)
      return Out;
    PutBuf = 0;
    PutLen = 0;
    StartHuff();
    InitTree();
    std::size_t at = 0;
    int s = 0;
    int r = N - F;
    // Behind the blanks the ring starts zeroed, as a static buffer does: a short last piece
    // compares against those bytes.
    std::memset(Text, 0, sizeof Text);
    std::memset(Text, ' ', r);
    int len = 0;
    for (; len < F && at < length; ++len)
      Text[r + len] = src[at++];
    for (int i = 1; i <= F; ++i)
      InsertNode(r - i);
    InsertNode(r);
    do {
      if (MatchLength > len)
        MatchLength = len;
      if (MatchLength <= Threshold) {
        MatchLength = 1;
        EncodeChar(Text[r]);
      } else {
        EncodeChar(255 - Threshold + MatchLength);
        EncodePosition(MatchPosition);
      }
      const int last = MatchLength;
      int i = 0;
      for (; i < last && at < length; ++i) {
        DeleteNode(s);
        const uint8_t c = src[at++];
        Text[s] = c;
        if (s < F - 1)
          Text[s + N] = c;
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      while (i++ < last) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len)
          InsertNode(r);
      }
    } while (len > 0);
    if (PutLen)
      Out.push_back(static_cast<uint8_t>(PutBuf >> 56));
    return Out;
  }

  // Unpacks a block made by Pack into `dst` (room for `capacity` bytes); returns the bytes made.
  std::size_t Unpack(const uint8_t* src, std::size_t size, uint8_t* dst, std::size_t capacity)
  {
    if (size < 4)
      throw std::runtime_error("block too short");
    const std::size_t length =
        src[0] | (src[1] << 8) | (src[2] << 16) | (static_cast<std::size_t>(src[3]) << 24);
    if (length > capacity)
      throw std::runtime_error("block too large");
    In = src + 4;
    InEnd = src + size;
    GetBuf = 0;
    GetLen = 0;
    StartHuff();
    std::memset(Text, ' ', N - F);
    int r = N - F;
    std::size_t count = 0;
    while (count < length) {
      const int c = DecodeChar();
      if (c < 256) {
        dst[count++] = static_cast<uint8_t>(c);
        Text[r++] = static_cast<uint8_t>(c);
        r &= N - 1;
      } else {
        const int i = (r - DecodePosition() - 1) & (N - 1);
        const int j = c - 255 + Threshold;
        for (int k = 0; k < j && count < length; ++k) {
          const uint8_t b = Text[(i + k) & (N - 1)];
          dst[count++] = b;
          Text[r++] = b;
          r &= N - 1;
        }
      }
    }
    return count;
  }

private:
  static constexpr int N = 4096;
  static constexpr int F = 60;
  static constexpr int Threshold = 2;
  static constexpr int Nil = N;
  static constexpr int NChar = 256 - Threshold + F;
  static constexpr int T = NChar * 2 - 1;
  static constexpr int R = T - 1;
  static constexpr unsigned MaxFreq = 0x8000;

  // --- Match finder ---

  void InitTree()
  {
    for (int i = N + 1; i <= N + 256; ++i)
      RSon[i] = Nil;
    for (int i = 0; i < N; ++i)
      Dad[i] = Nil;
  }

  void InsertNode(int r)
  {
    int cmp = 1;
    const uint8_t* key = &Text[r];
    int p = N + 1 + key[0];
    RSon[r] = LSon[r] = Nil;
    MatchLength = 0;
    for (;;) {
      if (cmp >= 0) {
        if (RSon[p] != Nil) {
          p = RSon[p];
        } else {
          RSon[p] = r;
          Dad[r] = p;
          return;
        }
      } else {
        if (LSon[p] != Nil) {
          p = LSon[p];
        } else {
          LSon[p] = r;
          Dad[r] = p;
          return;
        }
      }
      int i = 1;
      for (; i < F; ++i)
        if ((cmp = key[i] - Text[p + i]) != 0)
          break;
      if (i > Threshold) {
        if (i > MatchLength) {
          MatchPosition = ((r - p) & (N - 1)) - 1;
          if ((MatchLength = i) >= F)
            break;
        }
        if (i == MatchLength) {
          const int c = ((r - p) & (N - 1)) - 1;
          if (c < MatchPosition)
            MatchPosition = c;
        }
      }
    }
    Dad[r] = Dad[p];
    LSon[r] = LSon[p];
    RSon[r] = RSon[p];
    Dad[LSon[p]] = r;
    Dad[RSon[p]] = r;
    if (RSon[Dad[p]] == p)
      RSon[Dad[p]] = r;
    else
      LSon[Dad[p]] = r;
    Dad[p] = Nil;
  }

  void DeleteNode(int p)
  {
    if (Dad[p] == Nil)
      return;
    int q;
    if (RSon[p] == Nil) {
      q = LSon[p];
    } else if (LSon[p] == Nil) {
      q = RSon[p];
    } else {
      q = LSon[p];
      if (RSon[q] != Nil) {
        do {
          q = RSon[q];
        } while (RSon[q] != Nil);
        RSon[Dad[q]] = LSon[q];
        Dad[LSon[q]] = Dad[q];
        LSon[q] = LSon[p];
        Dad[LSon[p]] = q;
      }
      RSon[q] = RSon[p];
      Dad[RSon[p]] = q;
    }
    Dad[q] = Dad[p];
    if (RSon[Dad[p]] == p)
      RSon[Dad[p]] = q;
    else
      LSon[Dad[p]] = q;
    Dad[p] = Nil;
  }

  // --- Adaptive Huffman model ---

  void StartHuff()
  {
    for (int i = 0; i < NChar; ++i) {
      Freq[i] = 1;
      Son[i] = i + T;
      Prnt[i + T] = i;
    }
    for (int i = 0, j = NChar; j <= R; i += 2, ++j) {
      Freq[j] = Freq[i] + Freq[i + 1];
      Son[j] = i;
      Prnt[i] = Prnt[i + 1] = j;
    }
    Freq[T] = 0xFFFF;
    Prnt[R] = 0;
  }

  void Reconst()
  {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      if (Son[i] >= T) {
        Freq[j] = (Freq[i] + 1) / 2;
        Son[j] = Son[i];
        ++j;
      }
    }
    for (int i = 0, k = NChar; k < T; i += 2, ++k) {
      const unsigned f = Freq[k] = Freq[i] + Freq[i + 1];
      int l = k - 1;
      while (f < Freq[l])
        --l;
      ++l;
      std::memmove(&Freq[l + 1], &Freq[l], (k - l) * sizeof(Freq[0]));
      Freq[l] = f;
      std::memmove(&Son[l + 1], &Son[l], (k - l) * sizeof(Son[0]));
      Son[l] = i;
    }
    for (int i = 0; i < T; ++i) {
      const int k = Son[i];
      if (k >= T)
        Prnt[k] = i;
      else
        Prnt[k] = Prnt[k + 1] = i;
    }
  }

  void Update(int c)
  {
    if (Freq[R] == MaxFreq)
      Reconst();
    c = Prnt[c + T];
    do {
      const unsigned k = ++Freq[c];
      int l = c + 1;
      if (k > Freq[l]) {
        while (k > Freq[++l]) {
        }
        --l;
        Freq[c] = Freq[l];
        Freq[l] = k;
        const int i = Son[c];
        Prnt[i] = l;
        if (i < T)
          Prnt[i + 1] = l;
        const int j = Son[l];
        Son[l] = i;
        Prnt[j] = c;
        if (j < T)
          Prnt[j + 1] = c;
        Son[c] = j;
        c = l;
      }
    } while ((c = Prnt[c]) != 0);
  }

  // --- Bit output: codes are collected at the top of a 64-bit word ---

  void PutCode(int len, uint32_t code) // code in the top len bits
  {
    PutBuf |= (static_cast<uint64_t>(code) << 32) >> PutLen;
    PutLen += len;
    while (PutLen >= 8) {
      Out.push_back(static_cast<uint8_t>(PutBuf >> 56));
      PutBuf <<= 8;
      PutLen -= 8;
    }
  }

  void EncodeChar(int c)
  {
    uint32_t code = 0;
    int len = 0;
    int k = Prnt[c + T];
    do {
      code >>= 1;
      if (k & 1)
        code |= 0x80000000u;
      ++len;
    } while ((k = Prnt[k]) != R);
    PutCode(len, code);
    Update(c);
  }

  void EncodePosition(int c)
  {
    const int i = c >> 6;
    PutCode(PLen[i], static_cast<uint32_t>(PCode[i]) << 24);
    PutCode(6, static_cast<uint32_t>(c & 0x3F) << 26);
  }

  // --- Bit input: the next bits at the top of a 32-bit word, refilled a byte at a time ---

  void FillBits()
  {
    while (GetLen <= 24) {
      const uint32_t b = In < InEnd ? *In++ : 0;
      GetBuf |= b << (24 - GetLen);
      GetLen += 8;
    }
  }

  int GetBit()
  {
    FillBits();
    const int b = static_cast<int>(GetBuf >> 31);
    GetBuf <<= 1;
    --GetLen;
    return b;
  }

  int GetByte()
  {
    FillBits();
    const int b = static_cast<int>(GetBuf >> 24);
    GetBuf <<= 8;
    GetLen -= 8;
    return b;
  }

  int DecodeChar()
  {
    int c = Son[R];
    while (c < T)
      c = Son[c + GetBit()];
    c -= T;
    Update(c);
    return c;
  }

  int DecodePosition()
  {
    int i = GetByte();
    const int c = DCode[i] << 6;
    for (int j = DLen[i] - 2; j > 0; --j)
      i = (i << 1) | GetBit();
    return c | (i & 0x3F);
  }

  // The position code: 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8, counting
  // up from zero.
  struct TTables {
    uint8_t PCode[64], PLen[64], DCode[256], DLen[256];
    TTables()
    {
      const int runs[6][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
      int u = 0, code = 0;
      for (const auto& run : runs)
        for (int i = 0; i < run[0]; ++i, ++u) {
          PCode[u] = static_cast<uint8_t>(code);
          PLen[u] = static_cast<uint8_t>(run[1]);
          for (int b = 0; b < 1 << (8 - run[1]); ++b, ++code) {
            DCode[code] = static_cast<uint8_t>(u);
            DLen[code] = static_cast<uint8_t>(run[1]);
          }
        }
    }
  };
  static const TTables& Tables()
  {
    static const TTables t;
    return t;
  }
  const uint8_t* PCode = Tables().PCode;
  const uint8_t* PLen = Tables().PLen;
  const uint8_t* DCode = Tables().DCode;
  const uint8_t* DLen = Tables().DLen;

  uint8_t Text[N + F - 1];
  int LSon[N + 1];
  int RSon[N + 257];
  int Dad[N + 1];
  int MatchPosition = 0;
  int MatchLength = 0;

  unsigned Freq[T + 1];
  int Prnt[T + NChar];
  int Son[T];

  std::vector<uint8_t> Out;
  uint64_t PutBuf = 0;
  int PutLen = 0;
  const uint8_t* In = nullptr;
  const uint8_t* InEnd = nullptr;
  uint32_t GetBuf = 0;
  int GetLen = 0;
};

} // namespace lzhref
