#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmtest {

// A small HTTP/1.0 server on 127.0.0.1 for the update checker's tests: it answers each request
// line with the bytes set for it (status and header lines included) and closes the connection,
// as an HTTP/1.0 server does. One connection at a time; it stops when destroyed.
class TTestHttpServer {
public:
  TTestHttpServer();
  ~TTestHttpServer();

  uint16_t Port() const { return ListenPort; }
  // Reply for a request line such as "GET /orvane/VMInfo.txt".
  void Serve(const std::string& requestLine, const std::string& reply);
  // A 200 reply with a plain-text header around the body.
  static std::string Ok(const std::string& body);
  // Accept connections but never answer.
  void SetSilent(bool silent) { Silent = silent; }
  // Send replies in chunks of this size with a pause between them.
  void SetChunks(std::size_t size, int pauseMs)
  {
    ChunkSize = size;
    ChunkDelayMs = pauseMs;
  }
  // Request lines received so far, without " HTTP/1.0".
  std::vector<std::string> Requests() const;
  std::vector<std::string> RawRequests() const;

private:
  void Run();
  void Handle(int fd);
  int ListenFd = -1;
  uint16_t ListenPort = 0;
  std::atomic<bool> Stop{false};
  std::atomic<bool> Silent{false};
  std::atomic<std::size_t> ChunkSize{0};
  std::atomic<int> ChunkDelayMs{0};
  mutable std::mutex Lock;
  std::map<std::string, std::string> Replies;
  std::vector<std::string> Received;
  std::thread Thread;
};

// A loopback port on which nothing listens.
uint16_t UnusedLoopbackPort();

} // namespace vmtest
