#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vm {

// An IPv4 address in network byte order.
struct TInetAddress {
  uint32_t NetworkOrder = 0;
};

// Takes the text as a dotted address, or resolves it by name and gives the first IPv4 address.
std::optional<TInetAddress> ResolveHost(const std::string& host);

// A blocking TCP client socket. Every wait it does (connecting, receiving) is cut into short
// slices that look at an optional abort flag, so another thread can make it give up quickly.
class TSocket {
public:
  TSocket() = default;
  ~TSocket() { Close(); }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  bool Open(); // a new TCP socket; closes the previous one
  bool IsOpen() const { return Fd >= 0; }
  void Close();
  // Shuts the sending side down (the peer sees the end of the request) without closing.
  void ShutdownSend();

  bool SetReceiveTimeout(int milliseconds);
  bool SetReceiveBufferSize(int bytes);
  // Binds to the first local port in [first, last] that is free; false when none is.
  bool BindFirstFreePort(uint16_t first, uint16_t last);
  uint16_t LocalPort() const;

  // One connection attempt, given up after timeoutMs or when the abort flag is set.
  bool Connect(TInetAddress address, uint16_t port, int timeoutMs);
  bool SendAll(const void* data, std::size_t size);

  enum class TReceive { Data, Closed, Timeout, Failed };
  // Waits up to the receive timeout for bytes; on Data, received holds their count (> 0).
  TReceive Receive(void* buffer, std::size_t capacity, std::size_t& received);
  // Bytes waiting to be read, -1 when the socket cannot tell.
  int BytesWaiting() const;

  void SetAbortFlag(const std::atomic<bool>* flag) { Abort = flag; }
  bool Aborted() const { return Abort && Abort->load(); }

private:
  int Fd = -1;
  int ReceiveTimeoutMs = 0; // 0: wait without limit (still sliced for the abort flag)
  const std::atomic<bool>* Abort = nullptr;
};

} // namespace vm
