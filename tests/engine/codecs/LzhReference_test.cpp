// The fixed coder against the classic LZHUF coder (the benchmark's anchor) on varied inputs:
// every block must be the same, byte for byte, and each coder must unpack the other's block.
#include "engine/codecs/Lzw.h"

#include "../../../bench/LzhCorpus.h"
#include "../../../bench/LzhReference.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Input(const std::string& kind, std::size_t size)
{
  std::mt19937 rng(static_cast<uint32_t>(size) * 31u + static_cast<uint32_t>(kind.size()));
  Bytes b;
  if (kind == "corpus") {
    // A slice across the corpus's text, records and noise.
    const Bytes all = lzhbench::MixedCorpus(3 * size);
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(size - size / 2),
                 all.begin() + static_cast<std::ptrdiff_t>(2 * size - size / 2));
  }
  while (b.size() < size) {
    if (kind == "random") {
      b.push_back(static_cast<uint8_t>(rng()));
    } else if (kind == "runs") {
      // Runs of every length around the lookahead, some of blanks (the ring's start).
      const uint8_t v = rng() % 3 == 0 ? ' ' : static_cast<uint8_t>(rng() % 4);
      b.insert(b.end(), 1 + rng() % 130, v);
    } else if (kind == "text") {
      static const char* words[] = {"a ", "sprite ", "scene ", "the ", "moving ", "\r\n"};
      const std::string w = words[rng() % 6];
      b.insert(b.end(), w.begin(), w.end());
    } else { // skewed: few symbols dominate, the model rebuilds often
      const uint32_t v = rng();
      b.push_back(static_cast<uint8_t>(v % 7 == 0 ? v >> 8 : v % 3));
    }
  }
  b.resize(size);
  return b;
}

TEST(LzhReference, SameBlocksAsTheClassicCoder)
{
  lzhref::TLzhuf reference;
  for (const std::string kind : {"random", "runs", "text", "skewed", "corpus"}) {
    for (std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{59}, std::size_t{60},
          std::size_t{61}, std::size_t{4100}, std::size_t{65000}}) {
      SCOPED_TRACE(kind + " " + std::to_string(size));
      const Bytes in = Input(kind, size);
      const Bytes expected = reference.Pack(in.data(), in.size());
      Bytes block(2 * size + 64);
      int32_t n = 0;
      vm::LzhPackMemory(in.data(), block.data(), static_cast<int32_t>(size), n,
                        static_cast<int32_t>(block.size()));
      block.resize(static_cast<std::size_t>(n));
      ASSERT_EQ(block, expected);

      Bytes ours(size), theirs(size);
      int32_t made = 0;
      vm::LzhUnpackMemory(block.data(), ours.data(), n, made, static_cast<int32_t>(size));
      EXPECT_EQ(made, static_cast<int32_t>(size));
      EXPECT_EQ(ours, in);
      EXPECT_EQ(reference.Unpack(block.data(), block.size(), theirs.data(), size), size);
      EXPECT_EQ(theirs, in);
    }
  }
}

} // namespace
