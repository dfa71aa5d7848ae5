#pragma once

// A small pool of worker threads that runs posted tasks in the order they were posted. The
// shared pool has one thread per core of the machine and lives until the program ends.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vm {

class TWorkerPool {
public:
  explicit TWorkerPool(unsigned threads);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(Workers.size()); }
  // The task must not raise; whatever it needs to report it keeps for its poster.
  void Post(std::function<void()> task);

  static TWorkerPool& Shared();

private:
  void Work();

  std::mutex Lock;
  std::condition_variable Wake;
  std::deque<std::function<void()>> Tasks;
  bool Stopping = false;
  std::vector<std::thread> Workers;
};

} // namespace vm
