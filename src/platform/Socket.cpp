/*
 * Wraps one IPv4 TCP descriptor for a client, with a host lookup beside it. The usual path is
 * ResolveHost, Open, options and an optional local port, Connect, then SendAll and Receive.
 * Connect and Receive wait in poll slices of at most SliceMs, measured against a steady-clock
 * deadline, and look at the abort flag between slices. Fd is -1 while the socket is closed, and
 * the methods test it before they use it.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {

namespace {

// Longest single sleep inside a wait, so that the abort flag is seen promptly.
constexpr int SliceMs = 50;

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as a wait without end.
int RemainingMs(Clock::time_point deadline)
{
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

std::optional<TInetAddress> ResolveHost(const std::string& host)
{
  if (host.empty())
    return std::nullopt;
  // A dotted address is taken as it stands, with no name lookup; inet_pton already stores it in
  // network byte order.
  in_addr dotted{};
  if (inet_pton(AF_INET, host.c_str(), &dotted) == 1)
    return TInetAddress{dotted.s_addr};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return std::nullopt;
  std::optional<TInetAddress> result;
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      result = TInetAddress{reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr};
      break;
    }
  }
  freeaddrinfo(found);
  return result;
}

bool TSocket::Open()
{
  Close();
  Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return Fd >= 0;
}

void TSocket::Close()
{
  if (Fd >= 0)
    ::close(Fd);
  Fd = -1;
}

void TSocket::ShutdownSend()
{
  if (Fd >= 0)
    ::shutdown(Fd, SHUT_WR);
}

bool TSocket::SetReceiveTimeout(int milliseconds)
{
  if (Fd < 0 || milliseconds < 0)
    return false;
  // Receive measures its wait by this stored number, which stays set across Close and Open.
  ReceiveTimeoutMs = milliseconds;
  timeval tv{};
  // 2500 ms becomes 2 s and 500000 µs.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  return ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool TSocket::SetReceiveBufferSize(int bytes)
{
  return Fd >= 0 && ::setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool TSocket::BindFirstFreePort(uint16_t first, uint16_t last)
{
  if (Fd < 0)
    return false;
  // The counter is wider than a port: with last = 65535 a uint16_t would wrap to 0 and the loop
  // would not end.
  for (unsigned port = first; port <= last; ++port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(Fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
      return true;
    // A port in use, or one this user may not bind, leads on to the next; another error would not
    // be cured by a different port.
    if (errno != EADDRINUSE && errno != EACCES)
      return false;
  }
  return false;
}

uint16_t TSocket::LocalPort() const
{
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (Fd < 0 || ::getsockname(Fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
    return 0;
  return ntohs(local.sin_port);
}

bool TSocket::Connect(TInetAddress address, uint16_t port, int timeoutMs)
{
  if (Fd < 0)
    return false;
  // The descriptor is non-blocking only during the attempt, so that connect returns at once and
  // the wait can be sliced. The old flags are put back at the end.
  const int flags = ::fcntl(Fd, F_GETFL);
  if (flags < 0 || ::fcntl(Fd, F_SETFL, flags | O_NONBLOCK) < 0)
    return false;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = address.NetworkOrder;
  remote.sin_port = htons(port);
  bool connected = ::connect(Fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0;
  if (!connected && errno == EINPROGRESS) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Aborted()) {
      pollfd p{Fd, POLLOUT, 0};
      const int left = RemainingMs(deadline);
      // A timeout of 120 ms is waited as 50, 50 and 20 ms; the next round polls once with 0 and
      // then gives up.
      const int r = ::poll(&p, 1, left < SliceMs ? left : SliceMs);
      if (r > 0) {
        int error = 0;
        socklen_t len = sizeof error;
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
        connected = ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        break;
      }
      if ((r < 0 && errno != EINTR) || left == 0)
        break;
    }
  }
  ::fcntl(Fd, F_SETFL, flags);
  // After a failure or an abort the descriptor is still open; closing it is left to the caller.
  return connected;
}

bool TSocket::SendAll(const void* data, std::size_t size)
{
  const char* p = static_cast<const char*>(data);
  while (size > 0 && Fd >= 0 && !Aborted()) {
    // MSG_NOSIGNAL makes a connection closed by the peer an error here instead of a SIGPIPE, which
    // by default ends the process. send may take only part: of 1000 bytes it may accept 600, and
    // the loop goes on with the other 400.
    const ssize_t n = ::send(Fd, p, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  // False after an abort does not mean that nothing was sent; part of the data may already be on
  // its way.
  return size == 0;
}

TSocket::TReceive TSocket::Receive(void* buffer, std::size_t capacity, std::size_t& received)
{
  received = 0;
  if (Fd < 0 || capacity == 0)
    return TReceive::Failed;
  const bool unlimited = ReceiveTimeoutMs == 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ReceiveTimeoutMs);
  for (;;) {
    if (Aborted())
      return TReceive::Failed;
    // Without a limit, left is always a full slice, so the loop ends only on data, a closed
    // connection, an error or an abort.
    const int left = unlimited ? SliceMs : RemainingMs(deadline);
    pollfd p{Fd, POLLIN, 0};
    const int r = ::poll(&p, 1, left < SliceMs ? left : SliceMs);
    if (r < 0 && errno != EINTR)
      return TReceive::Failed;
    if (r > 0)
      break;
    if (!unlimited && left == 0)
      return TReceive::Timeout;
  }
  // poll can report a socket as readable and recv still find nothing. MSG_DONTWAIT keeps that from
  // blocking out of the abort flag's reach; it is reported as Timeout, even before the deadline.
  const ssize_t n = ::recv(Fd, buffer, capacity, MSG_DONTWAIT);
  if (n > 0) {
    received = static_cast<std::size_t>(n);
    return TReceive::Data;
  }
  // Zero means the peer has ended its sending side; a zero capacity, which would look the same,
  // was refused above.
  if (n == 0)
    return TReceive::Closed;
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? TReceive::Timeout
                                                                     : TReceive::Failed;
}

int TSocket::BytesWaiting() const
{
  int count = 0;
  if (Fd < 0 || ::ioctl(Fd, FIONREAD, &count) != 0)
    return -1;
  return count;
}

} // namespace vm
