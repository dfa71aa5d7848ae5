#pragma once

// Sequences of independent LZH blocks (the packed scene body, the packed-data payload) coded on
// every core: the blocks are packed or unpacked by a pool of threads, a few in flight per
// thread, while the caller's source and sink run on the calling thread in block order. The
// bytes are exactly those of coding one block after the other.
//
//   PackLzhBlocks(count, 65000, 130000, {}, [&](uint8_t* buf, int32_t room) { ...; return n; },
//                 [&](int64_t i, const uint8_t* packed, int32_t n) { write n bytes; progress; });
//
// The sink stops the job by raising (a write error, or CancelRequested seen after a progress
// message); the exception reaches the caller once no block is being coded any more.

#include <cstdint>
#include <functional>
#include <memory>

namespace vm {

enum class TLzhCoder : uint8_t {
  Fixed,    // Lzw: ring 4096, lookahead 60
  Settable, // Lzw_old with the sizes below
};

struct TLzhBlockCoder {
  TLzhCoder Coder = TLzhCoder::Fixed;
  int32_t Ring = 4096;
  int32_t LookAhead = 60;
};

// Threads that code blocks: 0 = the shared pool, one thread per core; 1 = the calling thread
// alone (the coders then poll CancelRequested inside a block, as the single coders do);
// n > 1 = a pool of n threads for the job.
extern int32_t LzhBlockThreads;

// Puts the input of the next block into `buffer` (room for `room` bytes) and returns its
// length, 0 for an empty block. Called once per block, in order, on the calling thread.
using TLzhBlockSource = std::function<int32_t(uint8_t* buffer, int32_t room)>;
// Takes block `index` (from 0) as coded, `length` bytes (0 for an empty block). Called once per
// block, in order, on the calling thread.
using TLzhBlockSink = std::function<void(int64_t index, const uint8_t* data, int32_t length)>;

// Packs `count` blocks of at most `blockSize` bytes each. A packed block larger than
// `capacity` raises ElzhException.
void PackLzhBlocks(int64_t count, int32_t blockSize, int32_t capacity, const TLzhBlockCoder& coder,
                   const TLzhBlockSource& source, const TLzhBlockSink& sink);

// Unpacks `count` packed blocks of at most `capacity` bytes each (the source delivers one whole
// `LzhBlock`, or 0 bytes for an empty one). A block announcing more than `capacity` bytes, or
// producing fewer than it announces, raises ElzhException.
void UnpackLzhBlocks(int64_t count, int32_t capacity, const TLzhBlockCoder& coder,
                     const TLzhBlockSource& source, const TLzhBlockSink& sink);

// The same unpacking, handed out a block at a time as the reader asks, so that a reader can
// work through the blocks without holding all of them. Blocks ahead of the one handed out are
// unpacked meanwhile; the source is called on the calling thread, inside Next.
class TLzhBlockReader {
public:
  TLzhBlockReader(int64_t count, int32_t capacity, const TLzhBlockCoder& coder,
                  TLzhBlockSource source);
  ~TLzhBlockReader();
  TLzhBlockReader(const TLzhBlockReader&) = delete;
  TLzhBlockReader& operator=(const TLzhBlockReader&) = delete;

  // The next block, valid until the next call; false after the last one. Raises what
  // UnpackLzhBlocks raises.
  bool Next(const uint8_t*& data, int32_t& length);

private:
  struct TState;
  std::unique_ptr<TState> State;
};

} // namespace vm
