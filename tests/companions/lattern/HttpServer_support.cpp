/*
 * Runs a scripted HTTP/1.0 peer on a thread of its own, so tests can talk to a real socket. The
 * constructor binds and listens before it starts the thread, so the port is known and clients can
 * queue as soon as the object exists. The thread takes one connection at a time, records the
 * request, looks up its reply, sends it and closes the socket. Replies and recorded requests are
 * shared with the test's thread under one mutex; the stop flag and the pacing settings are
 * atomics.
 */
#include "companions/lattern/HttpServer_support.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vmtest {

namespace {

int ListenOnLoopback(uint16_t& port, bool listen)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw std::runtime_error("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (listen && ::listen(fd, 8) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(a.sin_port);
  return fd;
}

} // namespace

TTestHttpServer::TTestHttpServer()
{
  ListenFd = ListenOnLoopback(ListenPort, true);
  Thread = std::thread([this] { Run(); });
}

TTestHttpServer::~TTestHttpServer()
{
  Stop = true;
  // The thread polls and accepts on ListenFd, so it must have ended before that descriptor is
  // closed.
  Thread.join();
  ::close(ListenFd);
}

void TTestHttpServer::Serve(const std::string& requestLine, const std::string& reply)
{
  std::lock_guard<std::mutex> g(Lock);
  Replies[requestLine] = reply;
}

std::string TTestHttpServer::Ok(const std::string& body)
{
  return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

std::vector<std::string> TTestHttpServer::RawRequests() const
{
  std::lock_guard<std::mutex> g(Lock);
  return Received;
}

std::vector<std::string> TTestHttpServer::Requests() const
{
  std::vector<std::string> lines;
  for (const auto& raw : RawRequests()) {
    std::string line = raw.substr(0, raw.find("\r\n"));
    const auto proto = line.rfind(" HTTP/1.0");
    lines.push_back(proto == std::string::npos ? line : line.substr(0, proto));
  }
  return lines;
}

void TTestHttpServer::Run()
{
  while (!Stop) {
    pollfd p{ListenFd, POLLIN, 0};
    // The 20 ms limit is what lets the loop notice Stop when no client connects.
    if (::poll(&p, 1, 20) <= 0)
      continue;
    const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      Handle(fd);
      ::close(fd);
    }
  }
}

void TTestHttpServer::Handle(int fd)
{
  // The request ends with an empty line; give up on a client that never sends one.
  std::string request;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !Stop &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0)
      continue;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
      break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  std::string reply = "HTTP/1.0 404 Not Found\r\n\r\n";
  {
    std::lock_guard<std::mutex> g(Lock);
    // Recorded before a byte of the reply goes out, so a client that has its reply can count on
    // finding its request in the list.
    Received.push_back(request);
    std::string line = request.substr(0, request.find("\r\n"));
    if (const auto proto = line.rfind(" HTTP/1.0"); proto != std::string::npos)
      line.resize(proto);
    if (const auto it = Replies.find(line); it != Replies.end())
      reply = it->second;
  }
  if (Silent) {
    // Hold the connection until the client gives up.
    while (!Stop) {
      pollfd p{fd, POLLIN, 0};
      char buf[256];
      if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0)
        break;
    }
    return;
  }
  // A chunk size of 0 means the whole reply in one send. With 1000, a reply of 2500 bytes goes out
  // as 1000, 1000 and 500, with the pause before the second and third.
  const std::size_t chunk = ChunkSize ? ChunkSize.load() : reply.size();
  for (std::size_t at = 0; at < reply.size() && !Stop; at += chunk) {
    if (at > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(ChunkDelayMs));
    const std::size_t n = std::min(chunk, reply.size() - at);
    if (::send(fd, reply.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
      break;
  }
}

uint16_t UnusedLoopbackPort()
{
  uint16_t port = 0;
  ::close(ListenOnLoopback(port, false));
  return port;
}

} // namespace vmtest
