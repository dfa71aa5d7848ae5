#include "engine/codecs/LzhBlocks.h"

#include "engine/codecs/Cancel.h"
#include "engine/codecs/LzhCore.h"
#include "engine/codecs/Lzw.h"
#include "engine/utils/WorkerPool.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace vm {

using namespace lzhcore;

int32_t LzhBlockThreads = 0;

namespace {

// Blocks in flight per coding thread: enough to keep every thread busy while the calling
// thread fills and drains, few enough to bound the memory.
constexpr int SlotsPerThread = 3;

struct TSlot {
  std::vector<uint8_t> In;
  std::vector<uint8_t> Out;
  int32_t InLength = 0;
  int32_t OutLength = 0;
  bool Done = false;
  std::exception_ptr Error;
};

// Codes one slot: Out := the coding of In. `cancel` is polled inside the block (may be null).
using TWork = std::function<void(TSlot& slot, const volatile uint8_t* cancel)>;

void RunBlocks(int64_t count, int32_t inRoom, int32_t outRoom, const TLzhBlockSource& source,
               const TWork& work, const TLzhBlockSink& sink)
{
  const auto fill = [&](TSlot& s) {
    s.InLength = source(s.In.data(), inRoom);
    if (s.InLength < 0 || s.InLength > inRoom)
      throw ElzhException("LZH : Block size out of range");
    s.OutLength = 0;
    s.Error = nullptr;
  };

  std::unique_ptr<TWorkerPool> own;
  TWorkerPool* pool = nullptr;
  if (LzhBlockThreads == 0 && count > 1)
    pool = &TWorkerPool::Shared();
  else if (LzhBlockThreads > 1 && count > 1)
    pool = (own = std::make_unique<TWorkerPool>(static_cast<unsigned>(LzhBlockThreads))).get();
  if (!pool || pool->Threads() < 2) {
    TSlot s;
    s.In.resize(static_cast<std::size_t>(inRoom));
    s.Out.resize(static_cast<std::size_t>(outRoom));
    for (int64_t i = 0; i < count; ++i) {
      fill(s);
      if (s.InLength > 0)
        work(s, &CancelRequested);
      sink(i, s.Out.data(), s.OutLength);
    }
    return;
  }

  const auto depth = static_cast<int64_t>(pool->Threads()) * SlotsPerThread;
  std::vector<TSlot> slots(static_cast<std::size_t>(std::min(depth, count)));
  std::mutex lock;
  std::condition_variable finished;
  int64_t pending = 0;
  bool stop = false;
  const auto post = [&](TSlot& s) {
    {
      std::lock_guard<std::mutex> guard(lock);
      s.Done = false;
      ++pending;
    }
    TSlot* slot = &s;
    pool->Post([&, slot] {
      bool skip;
      {
        std::lock_guard<std::mutex> guard(lock);
        skip = stop;
      }
      if (!skip) {
        try {
          work(*slot, nullptr);
        } catch (...) {
          slot->Error = std::current_exception();
        }
      }
      // Notified under the lock: once the waiter sees the last block done it may return and
      // take `finished` with it.
      std::lock_guard<std::mutex> guard(lock);
      slot->Done = true;
      --pending;
      finished.notify_all();
    });
  };

  try {
    int64_t filled = 0;
    for (int64_t i = 0; i < count; ++i) {
      for (; filled < count && filled < i + static_cast<int64_t>(slots.size()); ++filled) {
        TSlot& s = slots[static_cast<std::size_t>(filled % static_cast<int64_t>(slots.size()))];
        if (s.In.empty()) {
          s.In.resize(static_cast<std::size_t>(inRoom));
          s.Out.resize(static_cast<std::size_t>(outRoom));
        }
        fill(s);
        if (s.InLength > 0) {
          post(s);
        } else {
          std::lock_guard<std::mutex> guard(lock);
          s.Done = true;
        }
      }
      TSlot& s = slots[static_cast<std::size_t>(i % static_cast<int64_t>(slots.size()))];
      {
        std::unique_lock<std::mutex> wait(lock);
        finished.wait(wait, [&] { return s.Done; });
      }
      if (s.Error)
        std::rethrow_exception(s.Error);
      sink(i, s.Out.data(), s.OutLength);
    }
  } catch (...) {
    std::unique_lock<std::mutex> wait(lock);
    stop = true;
    finished.wait(wait, [&] { return pending == 0; });
    throw;
  }
}

int32_t LittleEndian32(const uint8_t* p)
{
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

} // namespace

void PackLzhBlocks(int64_t count, int32_t blockSize, int32_t capacity, const TLzhBlockCoder& coder,
                   const TLzhBlockSource& source, const TLzhBlockSink& sink)
{
  if (coder.Coder == TLzhCoder::Settable)
    CheckSettings(coder.Ring, coder.LookAhead);
  const TWork work = [&](TSlot& s, const volatile uint8_t* cancel) {
    if (coder.Coder == TLzhCoder::Settable)
      s.OutLength = PackSettableBlock(s.In.data(), s.InLength, s.Out.data(), capacity, coder.Ring,
                                      coder.LookAhead, cancel);
    else
      s.OutLength = PackFixedBlock(s.In.data(), s.InLength, s.Out.data(), capacity);
  };
  RunBlocks(count, blockSize, capacity, source, work, sink);
}

void UnpackLzhBlocks(int64_t count, int32_t capacity, const TLzhBlockCoder& coder,
                     const TLzhBlockSource& source, const TLzhBlockSink& sink)
{
  const bool settable = coder.Coder == TLzhCoder::Settable;
  const int n = settable ? coder.Ring : 4096;
  const int f = settable ? coder.LookAhead : 60;
  CheckSettings(n, f);
  const TWork work = [&](TSlot& s, const volatile uint8_t* cancel) {
    s.OutLength = UnpackBlock(s.In.data(), s.InLength, s.Out.data(), capacity, n, f, cancel);
    // A cancelled block is short; the sink sees the cancel and stops the job.
    const bool cancelled = cancel && *cancel;
    if (!cancelled && s.OutLength != LittleEndian32(s.In.data()))
      throw ElzhException("LZH : Damaged block");
  };
  RunBlocks(count, capacity, capacity, source, work, sink);
}

} // namespace vm
