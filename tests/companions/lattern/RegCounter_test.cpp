#include "companions/lattern/RegCounter.h"

#include "companions/lattern/HttpServer_support.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TRegCounterTiming FastTiming(uint16_t port)
{
  TRegCounterTiming t;
  t.AttemptDelayMs = 10;
  t.ConnectAttempts = 3;
  t.ReplyWaitMs = 5000;
  t.RequestWaitMs = 10000;
  t.Port = port;
  return t;
}

TEST(RegCounter, SendsOneRequestAndReadsTheReplyUntilTheServerCloses)
{
  vmtest::TTestHttpServer server;
  // Arrives in chunks: a reader that takes only the first chunk would lose the rest.
  const std::string body(5000, 'x');
  server.Serve("GET /big", vmtest::TTestHttpServer::Ok(body));
  server.SetChunks(1000, 50);
  TRegCounter worker(FastTiming(server.Port()));
  ASSERT_TRUE(worker.Request("127.0.0.1", "GET /big"));
  EXPECT_EQ(worker.Reply(), vmtest::TTestHttpServer::Ok(body));
  ASSERT_EQ(server.RawRequests().size(), 1u);
  EXPECT_EQ(server.RawRequests()[0], "GET /big HTTP/1.0\r\n\r\n");

  // The same worker serves the next request, with the previous reply gone.
  server.SetChunks(0, 0);
  ASSERT_TRUE(worker.Request("localhost", "GET /missing"));
  EXPECT_EQ(worker.Reply(), "HTTP/1.0 404 Not Found\r\n\r\n");
}

TEST(RegCounter, ReplyStopsAtTheBufferSize)
{
  vmtest::TTestHttpServer server;
  server.Serve("GET /huge", vmtest::TTestHttpServer::Ok(std::string(100000, 'h')));
  TRegCounter worker(FastTiming(server.Port()));
  ASSERT_TRUE(worker.Request("127.0.0.1", "GET /huge"));
  EXPECT_EQ(worker.Reply().size(), TRegCounter::BufferSize);
}

TEST(RegCounter, FailuresMeanNoReply)
{
  // Nothing listens: every attempt is refused.
  TRegCounter refused(FastTiming(vmtest::UnusedLoopbackPort()));
  EXPECT_FALSE(refused.Request("127.0.0.1", "GET /a"));
  EXPECT_EQ(refused.Reply(), "");

  // A server that accepts and stays silent until the worker's own wait ends.
  vmtest::TTestHttpServer server;
  server.SetSilent(true);
  auto timing = FastTiming(server.Port());
  timing.ReplyWaitMs = 200;
  TRegCounter silent(timing);
  EXPECT_FALSE(silent.Request("127.0.0.1", "GET /a"));
}

TEST(RegCounter, MainThreadStopsAWorkerThatOverrunsItsWait)
{
  vmtest::TTestHttpServer server;
  server.SetSilent(true);
  server.Serve("GET /a", vmtest::TTestHttpServer::Ok("fine"));
  auto timing = FastTiming(server.Port());
  timing.ReplyWaitMs = 600000;
  timing.RequestWaitMs = 200;
  TRegCounter worker(timing);
  EXPECT_FALSE(worker.Request("127.0.0.1", "GET /a"));

  // The worker was stopped, not left behind: it takes the next request, which has all the
  // time a loaded machine may need.
  server.SetSilent(false);
  worker.SetRequestWaitMs(60000);
  EXPECT_TRUE(worker.Request("127.0.0.1", "GET /a"));
  EXPECT_EQ(worker.Reply(), vmtest::TTestHttpServer::Ok("fine"));
}

} // namespace
} // namespace vm
