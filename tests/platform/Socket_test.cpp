/*
 * Runs the socket wrapper against real loopback sockets in a single thread: host lookup, the
 * search for a free port, and one connection taken from timeout through data to close and abort.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {
namespace {

TEST(Socket, ResolvesDottedAddressesAndNames)
{
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(ResolveHost("127.0.0.1")->NetworkOrder, loopback);
  EXPECT_EQ(ResolveHost("localhost")->NetworkOrder, loopback);
  EXPECT_FALSE(ResolveHost("").has_value());
}

TEST(Socket, BindsTheFirstFreePortOfTheRange)
{
  TSocket a;
  TSocket b;
  ASSERT_TRUE(a.Open() && b.Open());
  ASSERT_TRUE(a.BindFirstFreePort(1024, 2000));
  const uint16_t taken = a.LocalPort();
  EXPECT_GE(taken, 1024);
  EXPECT_LE(taken, 2000);
  // The search starts at the port a holds, so b succeeds only by stepping past it.
  ASSERT_TRUE(b.BindFirstFreePort(taken, 2000));
  EXPECT_NE(b.LocalPort(), taken);
  TSocket c;
  ASSERT_TRUE(c.Open());
  EXPECT_FALSE(c.BindFirstFreePort(taken, taken)); // a range with no free port
}

TEST(Socket, ExchangesBytesWithALoopbackPeer)
{
  // The port in addr stays 0, so the kernel picks a free one at bind; getsockname reads it back
  // for the connect.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  TSocket s;
  ASSERT_TRUE(s.Open());
  ASSERT_TRUE(s.SetReceiveTimeout(60));
  // This can finish before accept is called, because the kernel completes the handshake for a
  // listening socket; one thread can serve both ends.
  ASSERT_TRUE(s.Connect(*ResolveHost("127.0.0.1"), ntohs(addr.sin_port), 2000));
  const int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  const timeval bounded{5, 0}; // a fault in the client must not hang the test
  ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &bounded, sizeof bounded);

  char buf[16];
  std::size_t got = 0;
  // Nothing has been sent yet, so the wait runs out; the exchange that follows shows the
  // connection outlives a timeout.
  EXPECT_EQ(s.Receive(buf, sizeof buf, got), TSocket::TReceive::Timeout);
  ASSERT_TRUE(s.SendAll("ping", 4));
  ASSERT_EQ(::recv(peer, buf, 4, MSG_WAITALL), 4);
  ASSERT_EQ(::send(peer, "pong", 4, 0), 4);
  ASSERT_EQ(s.Receive(buf, sizeof buf, got), TSocket::TReceive::Data);
  EXPECT_EQ(std::string(buf, got), "pong");
  ::close(peer);
  EXPECT_EQ(s.Receive(buf, sizeof buf, got), TSocket::TReceive::Closed);

  // The abort flag ends a wait that would otherwise last.
  std::atomic<bool> abort{true};
  // The peer's close gave Closed just above; with the flag set the same call must give Failed
  // instead.
  s.SetAbortFlag(&abort);
  EXPECT_EQ(s.Receive(buf, sizeof buf, got), TSocket::TReceive::Failed);
  ::close(listener);
}

} // namespace
} // namespace vm
