/*
 * Runs HTTP requests on a worker thread while the caller blocks. Request stores host and text and
 * sets Busy under Lock; Execute wakes, calls Perform without Lock, then clears Busy and signals
 * back through Wake. Perform resolves the host, connects through ConnectTo and collects the reply
 * in ReplyBuffer. Abort, also handed to the socket, cuts a running request short.
 */
#include "companions/lattern/RegCounter.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace vm {

namespace {
constexpr int ReceiveTimeoutMs = 60;
constexpr int ReceiveBufferBytes = 63998;
constexpr uint16_t FirstLocalPort = 1024;
constexpr uint16_t LastLocalPort = 2000;
// Completes the request line and ends the header with an empty line: "GET /a" is sent as "GET /a
// HTTP/1.0", CR LF, CR LF.
const std::string RequestSuffix = " HTTP/1.0\r\n\r\n";
} // namespace

TRegCounter::TRegCounter(TRegCounterTiming timing)
    : Timing(std::move(timing)), ReplyBuffer(BufferSize, '\0')
{
  Socket.SetAbortFlag(&Abort);
  Worker = std::thread([this] { Execute(); });
}

TRegCounter::~TRegCounter()
{
  {
    std::lock_guard<std::mutex> guard(Lock);
    Terminated = true;
    Abort = true;
  }
  Wake.notify_all();
  Worker.join();
  Socket.Close();
}

bool TRegCounter::Request(const std::string& hostName, const std::string& request)
{
  std::unique_lock<std::mutex> guard(Lock);
  HostName = hostName;
  RequestText = request;
  Arrived = false;
  ReplyLength = 0;
  Abort = false;
  Busy = true;
  Wake.notify_all();
  if (!Wake.wait_for(guard, std::chrono::milliseconds(Timing.RequestWaitMs),
                     [this] { return !Busy; })) {
    // Every wait of the worker looks at the abort flag, so it comes back soon.
    Abort = true;
    Wake.notify_all();
    // This wait has no limit: the worker reads HostName and RequestText and fills ReplyBuffer
    // without Lock, so an earlier return would let the next request change them while in use.
    Wake.wait(guard, [this] { return !Busy; });
    Arrived = false;
  }
  return Arrived;
}

void TRegCounter::Execute()
{
  // The checker runs beside the builder and must not slow it down.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
  std::unique_lock<std::mutex> guard(Lock);
  for (;;) {
    Wake.wait(guard, [this] { return Busy || Terminated; });
    if (Terminated)
      break;
    // Perform and Pause lock this non-recursive mutex themselves, so holding it here would
    // deadlock.
    guard.unlock();
    Perform();
    guard.lock();
    Busy = false;
    Wake.notify_all();
  }
}

bool TRegCounter::Pause(int milliseconds)
{
  std::unique_lock<std::mutex> guard(Lock);
  return !Wake.wait_for(guard, std::chrono::milliseconds(milliseconds),
                        [this] { return Abort.load() || Terminated; });
}

// With the default timing, 100 attempts of up to 20 s and a 1 s pause each could take 2100 s, so
// Request's limit of 180 s can end the loop first through Abort.
bool TRegCounter::ConnectTo(TInetAddress address, uint16_t port)
{
  // A socket whose connection failed cannot be reused, so each attempt starts afresh.
  for (int attempt = 0; attempt < Timing.ConnectAttempts && !Abort; ++attempt) {
    if (!Socket.Open())
      return false;
    Socket.SetReceiveTimeout(ReceiveTimeoutMs);
    Socket.SetReceiveBufferSize(ReceiveBufferBytes);
    if (!Socket.BindFirstFreePort(FirstLocalPort, LastLocalPort))
      return false;
    if (Socket.Connect(address, port, Timing.ConnectTimeoutMs))
      return true;
    Socket.Close();
    if (!Pause(Timing.AttemptDelayMs))
      return false;
  }
  return false;
}

void TRegCounter::Perform()
{
  const std::string message = RequestText + RequestSuffix;
  if (message.size() > BufferSize)
    return;
  const auto address = ResolveHost(HostName);
  if (!address)
    return;
  const auto special = Timing.HostPorts.find(HostName);
  const uint16_t port = special != Timing.HostPorts.end() ? special->second : Timing.Port;

  std::fill(ReplyBuffer.begin(), ReplyBuffer.end(), '\0');
  std::size_t length = 0;
  if (ConnectTo(*address, port) && Socket.SendAll(message.data(), message.size())) {
    // Read until the server closes, the buffer is full or the wait is over.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Timing.ReplyWaitMs);
    while (length < BufferSize) {
      std::size_t got = 0;
      const auto r = Socket.Receive(ReplyBuffer.data() + length, BufferSize - length, got);
      // A timeout only means no data yet, so reading goes on until the deadline; a result other
      // than data or timeout ends the loop and keeps the bytes read so far.
      if (r == TSocket::TReceive::Data)
        length += got;
      else if (r != TSocket::TReceive::Timeout)
        break;
      if (std::chrono::steady_clock::now() >= deadline)
        break;
    }
  }
  if (Socket.IsOpen()) {
    Socket.ShutdownSend();
    Socket.Close();
  }
  std::lock_guard<std::mutex> guard(Lock);
  ReplyLength = length;
  Arrived = length > 0;
}

} // namespace vm
