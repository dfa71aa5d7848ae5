/*
 * Packs or unpacks a counted run of blocks, several at once, while keeping their order. The
 * calling thread pulls each block from the source into a slot, a pool thread codes it from In to
 * Out, and the calling thread hands it to the sink or to the reader's caller when its turn comes.
 * Without a pool the same steps run one block at a time on the calling thread. The slots form a
 * ring that bounds the memory, and one mutex guards the flags the threads share.
 */
#include "engine/codecs/LzhBlocks.h"

#include "engine/codecs/Cancel.h"
#include "engine/codecs/LzhCore.h"
#include "engine/codecs/Lzw.h"
#include "engine/utils/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace vm {

using namespace lzhcore;

// 0 uses the shared pool and a value above 1 makes a pool of that many threads for the run; any
// other value codes on the calling thread. It is read when a run is constructed, so a later change
// does not affect that run.
int32_t LzhBlockThreads = 0;

namespace {

// Blocks in flight per coding thread: enough to keep every thread busy while the calling
// thread fills and drains, few enough to bound the memory.
constexpr int SlotsPerThread = 3;

// Between Post and Done a slot belongs to its worker; the calling thread touches the buffers,
// OutLength and Error only before or after that.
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

// Fills slots ahead of the one handed out, codes them on the pool and hands them out in order.
class TBlockRun {
public:
  TBlockRun(int64_t count, int32_t inRoom, int32_t outRoom, TLzhBlockSource source, TWork work)
      : Count(count), InRoom(inRoom), OutRoom(outRoom), Source(std::move(source)),
        Work(std::move(work))
  {
    if (LzhBlockThreads == 0 && count > 1)
      Pool = &TWorkerPool::Shared();
    else if (LzhBlockThreads > 1 && count > 1)
      Pool = (Own = std::make_unique<TWorkerPool>(static_cast<unsigned>(LzhBlockThreads))).get();
    if (Pool && Pool->Threads() < 2)
      Pool = nullptr;
    const int64_t depth =
        Pool ? static_cast<int64_t>(Pool->Threads()) * SlotsPerThread : int64_t{1};
    // With 8 threads the depth is 24, but a count of 5 gets 5 slots. At least one slot remains
    // even for a count of 0, so SlotOf never divides by zero.
    Slots.resize(static_cast<std::size_t>(std::max<int64_t>(1, std::min(depth, count))));
  }

  // Posted jobs hold this object's address and pointers into Slots, so it must not be copied, nor
  // Slots resized after construction.
  TBlockRun(const TBlockRun&) = delete;
  TBlockRun& operator=(const TBlockRun&) = delete;

  // Blocks still being coded must not outlive the slots, the source or the work.
  ~TBlockRun()
  {
    std::unique_lock<std::mutex> wait(Lock);
    // Jobs not yet started skip their work but still lower Pending; one already coding runs to its
    // end.
    Stop = true;
    Finished.wait(wait, [&] { return Pending == 0; });
  }

  // The next block as coded; false after the last one.
  bool Next(int64_t& index, const uint8_t*& data, int32_t& length)
  {
    if (Handed == Count)
      return false;
    const int64_t i = Handed;
    TSlot* s;
    if (!Pool) {
      s = &Slots[0];
      Prepare(*s);
      Fill(*s);
      if (s->InLength > 0)
        Work(*s, &CancelRequested);
    } else {
      // With 24 slots the first call fills blocks 0 to 23, and the call for block 1 puts block 24
      // into slot 0. The data handed out is therefore valid only until the next call.
      for (; Filled < Count && Filled < i + static_cast<int64_t>(Slots.size()); ++Filled) {
        TSlot& f = SlotOf(Filled);
        Prepare(f);
        Fill(f);
        if (f.InLength > 0) {
          Post(f);
        } else {
          std::lock_guard<std::mutex> guard(Lock);
          f.Done = true;
        }
      }
      s = &SlotOf(i);
      std::unique_lock<std::mutex> wait(Lock);
      Finished.wait(wait, [&] { return s->Done; });
    }
    // A worker's error surfaces at its own block's turn, after the earlier blocks were handed out.
    if (s->Error)
      std::rethrow_exception(s->Error);
    ++Handed;
    index = i;
    data = s->Out.data();
    length = s->OutLength;
    return true;
  }

private:
  TSlot& SlotOf(int64_t i)
  {
    return Slots[static_cast<std::size_t>(i % static_cast<int64_t>(Slots.size()))];
  }

  void Prepare(TSlot& s)
  {
    if (s.In.empty()) {
      s.In.resize(static_cast<std::size_t>(InRoom));
      s.Out.resize(static_cast<std::size_t>(OutRoom));
    }
  }

  // Runs on the calling thread in block order. A length of 0 is accepted and skips the coder.
  void Fill(TSlot& s)
  {
    s.InLength = Source(s.In.data(), InRoom);
    if (s.InLength < 0 || s.InLength > InRoom)
      throw ElzhException("LZH : Block size out of range");
    s.OutLength = 0;
    s.Error = nullptr;
  }

  void Post(TSlot& s)
  {
    {
      std::lock_guard<std::mutex> guard(Lock);
      s.Done = false;
      // Counted before posting, so the destructor also waits for a job still in the queue.
      ++Pending;
    }
    TSlot* slot = &s;
    Pool->Post([this, slot] {
      bool skip;
      {
        std::lock_guard<std::mutex> guard(Lock);
        skip = Stop;
      }
      if (!skip) {
        try {
          Work(*slot, nullptr);
        } catch (...) {
          slot->Error = std::current_exception();
        }
      }
      // Notified under the lock: once the waiter sees the last block done it may return and
      // take `Finished` with it.
      std::lock_guard<std::mutex> guard(Lock);
      slot->Done = true;
      --Pending;
      Finished.notify_all();
    });
  }

  int64_t Count;
  int32_t InRoom;
  int32_t OutRoom;
  TLzhBlockSource Source;
  TWork Work;
  std::unique_ptr<TWorkerPool> Own;
  TWorkerPool* Pool = nullptr;
  std::vector<TSlot> Slots;
  int64_t Filled = 0;
  int64_t Handed = 0;
  std::mutex Lock;
  std::condition_variable Finished;
  int64_t Pending = 0;
  bool Stop = false;
};

void RunBlocks(int64_t count, int32_t inRoom, int32_t outRoom, const TLzhBlockSource& source,
               const TWork& work, const TLzhBlockSink& sink)
{
  TBlockRun run(count, inRoom, outRoom, source, work);
  int64_t index = 0;
  const uint8_t* data = nullptr;
  int32_t length = 0;
  while (run.Next(index, data, length))
    sink(index, data, length);
}

// The top byte is shifted as unsigned to avoid signed overflow; bytes 0, 16, 0, 0 give 4096.
int32_t LittleEndian32(const uint8_t* p)
{
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

TWork UnpackWork(int32_t capacity, const TLzhBlockCoder& coder)
{
  const bool settable = coder.Coder == TLzhCoder::Settable;
  const int n = settable ? coder.Ring : 4096;
  const int f = settable ? coder.LookAhead : 60;
  // Bad settings raise here, before any block is read.
  CheckSettings(n, f);
  return [capacity, n, f](TSlot& s, const volatile uint8_t* cancel) {
    s.OutLength = UnpackBlock(s.In.data(), s.InLength, s.Out.data(), capacity, n, f, cancel);
    // A cancelled block is short; the sink sees the cancel and stops the job.
    const bool cancelled = cancel && *cancel;
    // A packed block begins with its unpacked length, which must match what came out.
    if (!cancelled && s.OutLength != LittleEndian32(s.In.data()))
      throw ElzhException("LZH : Damaged block");
  };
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
  // The capacity bounds the packed input too, so Fill refuses a longer packed block.
  RunBlocks(count, capacity, capacity, source, UnpackWork(capacity, coder), sink);
}

struct TLzhBlockReader::TState {
  TState(int64_t count, int32_t capacity, TWork work, TLzhBlockSource source)
      : Run(count, capacity, capacity, std::move(source), std::move(work))
  {
  }
  TBlockRun Run;
};

TLzhBlockReader::TLzhBlockReader(int64_t count, int32_t capacity, const TLzhBlockCoder& coder,
                                 TLzhBlockSource source)
    : State(
          std::make_unique<TState>(count, capacity, UnpackWork(capacity, coder), std::move(source)))
{
}

// Defaulted here, where TState is complete, as unique_ptr needs.
TLzhBlockReader::~TLzhBlockReader() = default;

bool TLzhBlockReader::Next(const uint8_t*& data, int32_t& length)
{
  int64_t index = 0;
  return State->Run.Next(index, data, length);
}

} // namespace vm
