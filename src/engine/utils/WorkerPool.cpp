/*
 * Runs posted tasks on a fixed set of threads that share one locked queue. Post adds a task and
 * wakes a worker; tasks start in order but may finish in another.
 */
#include "engine/utils/WorkerPool.h"

#include <algorithm>

namespace vm {

TWorkerPool::TWorkerPool(unsigned threads)
{
  threads = std::max(threads, 1u);
  Workers.reserve(threads);
  for (unsigned i = 0; i < threads; ++i)
    Workers.emplace_back([this] { Work(); });
}

TWorkerPool::~TWorkerPool()
{
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Set under the lock so that a worker about to sleep cannot miss it.
    Stopping = true;
  }
  Wake.notify_all();
  for (std::thread& t : Workers)
    t.join();
}

void TWorkerPool::Post(std::function<void()> task)
{
  {
    std::lock_guard<std::mutex> guard(Lock);
    Tasks.push_back(std::move(task));
  }
  Wake.notify_one();
}

void TWorkerPool::Work()
{
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(Lock);
      Wake.wait(lock, [this] { return Stopping || !Tasks.empty(); });
      // Stopping alone does not end a worker: queued tasks are run first.
      if (Tasks.empty())
        return;
      task = std::move(Tasks.front());
      Tasks.pop_front();
    }
    task();
  }
}

TWorkerPool& TWorkerPool::Shared()
{
  static TWorkerPool pool(std::max(std::thread::hardware_concurrency(), 1u));
  return pool;
}

} // namespace vm
