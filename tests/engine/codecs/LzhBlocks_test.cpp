/*
 * Checks that packing and unpacking a long body in LZH blocks gives the same bytes in the same
 * order on any tested number of threads. PackAll and UnpackAll drive the block functions through a
 * source callback that fills a buffer and a sink callback that receives finished blocks, and a
 * reader class is tested as the pull-style counterpart. The expected blocks come from the
 * single-buffer coders, run one block at a time. Errors, from damaged data or from a sink, must
 * surface at their own block and not earlier.
 */
#include "engine/codecs/LzhBlocks.h"
#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"

#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <vector>

using namespace vm;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t Block = 5000;
// Twice the block size leaves room for blocks that grow when packed, as noise can.
constexpr int32_t Room = 2 * Block;

// Sets the global thread count for one scope and puts it back to 0 in the destructor, so a test
// left early by a failed assertion does not pass its setting on.
struct ThreadsSetting {
  explicit ThreadsSetting(int32_t n) { LzhBlockThreads = n; }
  ~ThreadsSetting() { LzhBlockThreads = 0; }
};

// Text with a stretch of noise; a multiple of Block, so the last block is empty.
Bytes Body()
{
  // The fixed seed makes every call return the same bytes, which lets tests call Body again and
  // compare.
  std::mt19937 gen(4);
  Bytes b;
  static const char* words[] = {"sprite ", "scene ", "frame ", "motion ", "\r\n"};
  while (b.size() < 60000) {
    const std::string w = words[gen() % 5];
    b.insert(b.end(), w.begin(), w.end());
  }
  for (int i = 0; i < 15000; ++i)
    b.push_back(static_cast<uint8_t>(gen()));
  b.resize(75000);
  return b;
}

std::vector<Bytes> PackAll(const Bytes& body, const TLzhBlockCoder& coder)
{
  std::vector<Bytes> blocks;
  std::size_t at = 0;
  // The body of 75000 bytes gives 75000 / 5000 + 1 = 16 blocks; for the last one the source has
  // nothing left and returns 0.
  PackLzhBlocks(
      static_cast<int64_t>(body.size() / Block + 1), Block, Room, coder,
      [&](uint8_t* buf, int32_t room) {
        const auto n = static_cast<int32_t>(std::min<std::size_t>(room, body.size() - at));
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), n, buf);
        at += static_cast<std::size_t>(n);
        return n;
      },
      [&](int64_t i, const uint8_t* data, int32_t n) {
        EXPECT_EQ(i, static_cast<int64_t>(blocks.size()));
        blocks.emplace_back(data, data + n);
      });
  return blocks;
}

Bytes UnpackAll(const std::vector<Bytes>& blocks, const TLzhBlockCoder& coder)
{
  Bytes out;
  std::size_t next = 0;
  UnpackLzhBlocks(
      static_cast<int64_t>(blocks.size()), Room, coder,
      [&](uint8_t* buf, int32_t) {
        const Bytes& b = blocks[next++];
        std::copy(b.begin(), b.end(), buf);
        return static_cast<int32_t>(b.size());
      },
      [&](int64_t, const uint8_t* data, int32_t n) { out.insert(out.end(), data, data + n); });
  return out;
}

} // namespace

// Every block is what the single coders make of it, in order, however many threads code them.
TEST(LzhBlocks, SameBytesOnAnyNumberOfThreads)
{
  const Bytes body = Body();
  for (TLzhBlockCoder coder : {TLzhBlockCoder{}, TLzhBlockCoder{TLzhCoder::Settable, 128, 64}}) {
    std::vector<Bytes> expected;
    // The comparison includes the end of the body, so a final round with n = 0 adds the empty
    // sixteenth block.
    for (std::size_t at = 0; at <= body.size(); at += Block) {
      const auto n = static_cast<int32_t>(std::min<std::size_t>(Block, body.size() - at));
      Bytes out(Room);
      int32_t len = 0;
      if (n > 0 && coder.Coder == TLzhCoder::Fixed) {
        LzhPackMemory(body.data() + at, out.data(), n, len, Room);
      } else if (n > 0) {
        // This coder takes its sizes from globals, which must equal the 128 and 64 given to the
        // block coder for the bytes to agree.
        StringBufferSize = 128;
        LookAheadBufferSize = 64;
        LzhOldPackMemory(body.data() + at, out.data(), n, len, Room);
      }
      out.resize(static_cast<std::size_t>(len));
      expected.push_back(out);
    }
    ASSERT_TRUE(expected.back().empty());
    for (int32_t threads : {1, 4, 0}) {
      ThreadsSetting setting(threads);
      const std::vector<Bytes> blocks = PackAll(body, coder);
      EXPECT_EQ(blocks, expected) << threads;
      EXPECT_EQ(UnpackAll(blocks, coder), body) << threads;
    }
  }
  StringBufferSize = 4096;
  LookAheadBufferSize = 2048;
}

// A damaged block raises when its turn comes, after the blocks before it; a sink that raises
// stops the job and sees nothing more.
TEST(LzhBlocks, ErrorsStopInOrder)
{
  ThreadsSetting setting(4);
  std::vector<Bytes> blocks = PackAll(Body(), {});
  // Half of a packed block cannot yield its full content, so decoding block 6 fails while blocks 0
  // to 5 are whole.
  blocks[6].resize(blocks[6].size() / 2);
  Bytes out;
  std::size_t next = 0;
  int64_t seen = 0;
  EXPECT_THROW(UnpackLzhBlocks(
                   static_cast<int64_t>(blocks.size()), Room, {},
                   [&](uint8_t* buf, int32_t) {
                     const Bytes& b = blocks[next++];
                     std::copy(b.begin(), b.end(), buf);
                     return static_cast<int32_t>(b.size());
                   },
                   [&](int64_t i, const uint8_t*, int32_t) { seen = i + 1; }),
               ElzhException);
  // The sink stores index + 1, so 6 means that block 5 was the last one delivered.
  EXPECT_EQ(seen, 6);

  seen = 0;
  const Bytes body = Body();
  EXPECT_THROW(PackLzhBlocks(
                   16, Block, Room, {},
                   [&](uint8_t* buf, int32_t room) {
                     std::copy_n(body.begin(), room, buf);
                     return room;
                   },
                   [&](int64_t i, const uint8_t*, int32_t) {
                     seen = i + 1;
                     if (i == 2)
                       throw std::runtime_error("stop");
                   }),
               std::runtime_error);
  // The sink raised at index 2, and later blocks, though possibly coded already, must not reach
  // it.
  EXPECT_EQ(seen, 3);
}

// A reader hands out the blocks in order, a block at a time, with a bounded number read ahead;
// a damaged block raises at its turn, and a reader left part-way with blocks in flight ends
// cleanly.
TEST(LzhBlocks, AReaderHandsOutTheBlocksOneAtATime)
{
  const Bytes body = Body();
  const std::vector<Bytes> once = PackAll(body, {});
  std::vector<Bytes> blocks;
  Bytes whole;
  // Ten copies make 160 blocks, with an empty one at the end of every copy. Next must therefore
  // return true with n = 0 in mid-stream, or the loop below would stop after the first copy.
  for (int k = 0; k < 10; ++k) {
    blocks.insert(blocks.end(), once.begin(), once.end());
    whole.insert(whole.end(), body.begin(), body.end());
  }
  for (int32_t threads : {1, 4, 0}) {
    SCOPED_TRACE(threads);
    ThreadsSetting setting(threads);
    std::size_t next = 0;
    // Captures next and blocks by reference: next has to be reset before a new reader starts, and
    // swapping the vectors changes what the source delivers.
    const auto source = [&](uint8_t* buf, int32_t) {
      const Bytes& b = blocks[next++];
      std::copy(b.begin(), b.end(), buf);
      return static_cast<int32_t>(b.size());
    };
    {
      TLzhBlockReader reader(static_cast<int64_t>(blocks.size()), Room, {}, source);
      Bytes out;
      const uint8_t* data = nullptr;
      int32_t n = 0;
      ASSERT_TRUE(reader.Next(data, n));
      // After one block the source must not have been drained, which shows that reading ahead has
      // a limit.
      EXPECT_LT(next, blocks.size());
      out.insert(out.end(), data, data + n);
      while (reader.Next(data, n))
        out.insert(out.end(), data, data + n);
      EXPECT_TRUE(out == whole);
      EXPECT_FALSE(reader.Next(data, n));
    }

    next = 0;
    std::vector<Bytes> damaged = blocks;
    damaged[6].resize(damaged[6].size() / 2);
    std::swap(blocks, damaged);
    {
      TLzhBlockReader reader(static_cast<int64_t>(blocks.size()), Room, {}, source);
      const uint8_t* data = nullptr;
      int32_t n = 0;
      for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(reader.Next(data, n));
      EXPECT_THROW(reader.Next(data, n), ElzhException);
    }
    next = 0;
    {
      // The reader goes out of scope after one block, with others possibly still being read or
      // decoded. Its destructor has to finish with the source before next and blocks change again.
      TLzhBlockReader reader(static_cast<int64_t>(blocks.size()), Room, {}, source);
      const uint8_t* data = nullptr;
      int32_t n = 0;
      ASSERT_TRUE(reader.Next(data, n));
    }
    // Brings the undamaged blocks back for the next thread count.
    std::swap(blocks, damaged);
  }
}
