#pragma once

#include "platform/Socket.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vm {

// Intervals and ports of the worker; tests shorten the intervals and point hosts at their own
// servers.
struct TRegCounterTiming {
  int AttemptDelayMs = 1000; // pause after a failed connection attempt
  int ConnectAttempts = 100;
  int ConnectTimeoutMs = 20000; // one attempt
  int ReplyWaitMs = 180000;     // from the request sent to the last reply byte
  int RequestWaitMs = 180000;   // the main thread's wait for the worker
  uint16_t Port = 80;
  std::map<std::string, uint16_t> HostPorts; // hosts served on another port
};

// The worker thread that performs one plain HTTP/1.0 request at a time. The main thread hands
// it a host and a request line and waits; the worker connects, sends, reads the reply and goes
// idle again. All shared fields are written by one side only while the other waits.
class TRegCounter {
public:
  static constexpr std::size_t BufferSize = 64000;

  explicit TRegCounter(TRegCounterTiming timing = {});
  ~TRegCounter();
  TRegCounter(const TRegCounter&) = delete;
  TRegCounter& operator=(const TRegCounter&) = delete;

  // Issues one request and waits for the worker. True when any reply bytes arrived; a worker
  // that is still busy after RequestWaitMs is stopped and the request counts as unanswered.
  bool Request(const std::string& hostName, const std::string& request);

  // The main thread's wait for the requests still to come (only the main thread reads it).
  void SetRequestWaitMs(int milliseconds) { Timing.RequestWaitMs = milliseconds; }

  bool ReplyArrived() const { return Arrived; }
  // The reply as received, status and header lines included; at most BufferSize bytes.
  std::string Reply() const { return std::string(ReplyBuffer.data(), ReplyLength); }

private:
  void Execute();
  void Perform();
  bool ConnectTo(TInetAddress address, uint16_t port);
  bool Pause(int milliseconds); // false when told to stop

  TRegCounterTiming Timing;
  std::string HostName;
  std::string RequestText;
  bool Arrived = false;
  TSocket Socket;
  std::vector<char> ReplyBuffer;
  std::size_t ReplyLength = 0;

  std::mutex Lock;
  std::condition_variable Wake;
  bool Busy = false; // a request is being performed
  bool Terminated = false;
  std::atomic<bool> Abort{false};
  std::thread Worker;
};

} // namespace vm
