#include "tcpclient/CTcpClient.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"

namespace {

using testsupport::Clock;
using testsupport::SecondsSince;
using testsupport::WaitUntil;

constexpr int kWaitMs = 5000;
constexpr double kReconnectS = CTcpClient::RECONNECT_DELAY_MS / 1000.0;
constexpr double kStopDeadlineS = CThread::THREAD_STOP_TIMEOUT_MS / 1000.0;

// A client that counts what its hooks see.
class ProbeClient : public CTcpClient {
 public:
  ~ProbeClient() override { Stop(); }
  long long received() const { return received_.load(); }
  int connects() const { return connects_.load(); }
  int disconnects() const { return disconnects_.load(); }

 protected:
  void OnReceive(const char*, int len) override { received_ += len; }
  void OnConnect() override { ++connects_; }
  void OnDisconnect() override { ++disconnects_; }

 private:
  std::atomic<long long> received_{0};
  std::atomic<int> connects_{0};
  std::atomic<int> disconnects_{0};
};

std::shared_ptr<ProbeClient> StartClient(const std::string& host, int port,
                                         int attempts = -1) {
  auto client = std::make_shared<ProbeClient>();
  EXPECT_EQ(client->Start(host.c_str(), port, attempts), 1);
  return client;
}

bool WaitConnected(CTcpClient& client) {
  return WaitUntil([&] { return client.IsConnected() != 0; }, kWaitMs);
}

double TimedStop(CTcpClient& client) {
  const auto start = Clock::now();
  client.Stop();
  return SecondsSince(start);
}

// A connection whose request the listener never answers: its accept queue
// is held full by another client.
struct SilentPeer {
  SilentPeer() : peer(0) {
    filler.Connect("127.0.0.1", peer.Port(), AF_INET);
  }
  LoopbackPeer peer;
  CTcpSocket filler;
};

TEST(CTcpClientTest, TextsArriveBackToBackInOrder) {
  LoopbackPeer peer;
  auto client = StartClient("127.0.0.1", peer.Port());
  ASSERT_TRUE(peer.Accept(kWaitMs));
  ASSERT_TRUE(WaitConnected(*client));

  // Windows-1251 bytes pass unchanged; an empty text puts nothing on the
  // wire; line ends are the caller's.
  const std::vector<std::string> texts = {
      "first", "", "\xC8\xF2\xEE\xE3\xEE: 12,50", "third\r\n", "\x01\x7F\xFF"};
  std::string expected;
  for (const std::string& text : texts) {
    client->Send(text.c_str());
    expected += text;
  }
  // Many small texts, each numbered, must keep their order.
  for (int i = 0; i < 5000; ++i) {
    const std::string text = std::string("<").append(std::to_string(i)).append(">");
    client->Send(text.c_str());
    expected += text;
  }
  EXPECT_EQ(peer.Read(expected.size(), 20000), expected);
  EXPECT_EQ(peer.ReadUntilQuiet(200), "");
  EXPECT_LT(TimedStop(*client), 2.0);
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
}

TEST(CTcpClientTest, TextSentBeforeConnectionIsDropped) {
  SilentPeer silent;
  auto client = StartClient("127.0.0.1", silent.peer.Port());
  client->Send("early");
  // The sender takes the text at once and, finding no connection, drops it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(client->IsConnected(), 0);

  // Making room in the accept queue lets the pending request through.
  ASSERT_TRUE(silent.peer.Accept(kWaitMs));  // the filler
  ASSERT_TRUE(silent.peer.Accept(15000));    // the client
  ASSERT_TRUE(WaitConnected(*client));
  client->Send("late");
  EXPECT_EQ(silent.peer.Read(4, kWaitMs), "late");
  EXPECT_EQ(silent.peer.ReadUntilQuiet(200), "");
}

TEST(CTcpClientTest, ReconnectsAfterPeerClosesAndSendsLaterTexts) {
  LoopbackPeer peer;
  auto client = StartClient("127.0.0.1", peer.Port());
  ASSERT_TRUE(peer.Accept(kWaitMs));
  ASSERT_TRUE(WaitConnected(*client));
  client->Send("one");
  EXPECT_EQ(peer.Read(3, kWaitMs), "one");

  peer.Drop();
  const auto lost = Clock::now();
  ASSERT_TRUE(WaitUntil([&] { return client->IsConnected() == 0; }, kWaitMs));
  EXPECT_EQ(client->disconnects(), 1);
  client->Send("lost");  // between loss and reconnection: dropped

  ASSERT_TRUE(peer.Accept(static_cast<int>(kReconnectS * 1000) + 10000));
  const double gap = SecondsSince(lost);
  EXPECT_GE(gap, kReconnectS - 0.5);
  EXPECT_LT(gap, kReconnectS + 5.0);
  ASSERT_TRUE(WaitConnected(*client));
  EXPECT_EQ(client->connects(), 2);
  client->Send("two");
  EXPECT_EQ(peer.Read(3, kWaitMs), "two");
}

TEST(CTcpClientTest, RefusedPortIsRetriedAfterTheDelay) {
  LoopbackPeer peer;
  peer.StopListening();
  const auto start = Clock::now();
  auto client = StartClient("127.0.0.1", peer.Port());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(client->IsConnected(), 0);
  ASSERT_TRUE(peer.Relisten());

  // The first attempt was refused; the next comes one delay later.
  ASSERT_TRUE(peer.Accept(static_cast<int>(kReconnectS * 1000) + 10000));
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, kReconnectS - 0.5);
  EXPECT_LT(waited, kReconnectS + 5.0);
  ASSERT_TRUE(WaitConnected(*client));
  client->Send("after");
  EXPECT_EQ(peer.Read(5, kWaitMs), "after");
}

TEST(CTcpClientTest, StopDuringReconnectWaitReturnsAtOnce) {
  LoopbackPeer peer;
  peer.StopListening();
  auto client = StartClient("127.0.0.1", peer.Port());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(TimedStop(*client), 2.0);
  EXPECT_FALSE(client->HasThread());
}

TEST(CTcpClientTest, StopDuringReceiveWaitReturnsAtOnce) {
  LoopbackPeer peer;
  auto client = StartClient("127.0.0.1", peer.Port());
  ASSERT_TRUE(peer.Accept(kWaitMs));
  ASSERT_TRUE(WaitConnected(*client));
  EXPECT_LT(TimedStop(*client), 2.0);
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
  EXPECT_EQ(client->IsConnected(), 0);
}

TEST(CTcpClientTest, StopDuringConnectToSilentPeerReturnsAtOnce) {
  SilentPeer silent;
  auto client = StartClient("127.0.0.1", silent.peer.Port());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(client->IsConnected(), 0);
  EXPECT_LT(TimedStop(*client), 2.0);
}

// The sender is blocked in a send that cannot finish; it is given the stop
// deadline, then detached, and ends as soon as the socket is closed.
TEST(CTcpClientTest, StopWhileSendBlocksReturnsWithinTheDeadline) {
  // A sanitizer runtime may start a helper thread with the first thread.
  std::thread([] {}).join();
  const int threads_before = testsupport::CountThreads();
  LoopbackPeer peer;
  auto client = StartClient("127.0.0.1", peer.Port());
  ASSERT_TRUE(peer.Accept(kWaitMs));
  ASSERT_TRUE(WaitConnected(*client));
  const std::string big(4 << 20, 'b');
  for (int i = 0; i < 4; ++i) client->Send(big.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  const double stopped = TimedStop(*client);
  EXPECT_LT(stopped, kStopDeadlineS + 5.0);
  EXPECT_FALSE(client->HasThread());
  std::weak_ptr<ProbeClient> watch = client;
  client.reset();
  // The detached sender ends and lets go of both objects.
  EXPECT_TRUE(WaitUntil([&] { return watch.expired(); }, kWaitMs));
  EXPECT_TRUE(WaitUntil(
      [&] { return testsupport::CountThreads() == threads_before; }, kWaitMs));
  // Only part of the first text got through; the rest was dropped.
  EXPECT_LT(peer.ReadUntilQuiet(200).size(), big.size());
}

TEST(CTcpClientTest, LimitedAttemptsEndTheWorker) {
  struct Case {
    int attempts;
    double min_s;  // the worker must still run this long
    double max_s;  // and end within this
  };
  LoopbackPeer peer;
  peer.StopListening();
  const Case cases[] = {{0, 0.0, 2.0}, {-5, 0.0, 2.0},
                        {3, 2 * kReconnectS - 1.5, 2 * kReconnectS + 5.0}};
  for (const Case& c : cases) {
    const auto start = Clock::now();
    auto client = StartClient("127.0.0.1", peer.Port(), c.attempts);
    if (c.min_s > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(c.min_s));
      EXPECT_TRUE(client->IsRunning()) << c.attempts;
    }
    EXPECT_TRUE(WaitUntil([&] { return !client->IsRunning(); },
                          static_cast<int>(c.max_s * 1000)))
        << c.attempts;
    EXPECT_LT(SecondsSince(start), c.max_s + 1.0) << c.attempts;
    EXPECT_EQ(client->Stop(), 1) << c.attempts;
  }
}

TEST(CTcpClientTest, ReachesPortThroughHostForms) {
  struct Case {
    const char* host;
    int port_offset;
  };
  for (const Case& c : {Case{"127.0.0.1", 65536}, Case{"localhost", 0}}) {
    LoopbackPeer peer;
    auto client = StartClient(c.host, peer.Port() + c.port_offset);
    ASSERT_TRUE(peer.Accept(kWaitMs)) << c.host;
    ASSERT_TRUE(WaitConnected(*client)) << c.host;
    client->Send(c.host);
    EXPECT_EQ(peer.Read(std::string(c.host).size(), kWaitMs), c.host);
  }
}

TEST(CTcpClientTest, FloodFromPeerIsDrainedAndIgnored) {
  LoopbackPeer peer;
  auto client = StartClient("127.0.0.1", peer.Port());
  ASSERT_TRUE(peer.Accept(kWaitMs));
  ASSERT_TRUE(WaitConnected(*client));
  const std::string flood(10 << 20, '\xAA');
  ASSERT_TRUE(peer.Write(flood, 60000));
  EXPECT_TRUE(WaitUntil(
      [&] { return client->received() == static_cast<long long>(flood.size()); },
      30000));
  EXPECT_EQ(client->IsConnected(), 1);
  client->Send("still here");
  EXPECT_EQ(peer.Read(10, kWaitMs), "still here");
}

TEST(CTcpClientTest, SendWithoutSenderKeepsNothing) {
  auto client = std::make_shared<ProbeClient>();
  client->Send("before start");
  client->Send(nullptr);
  EXPECT_EQ(client->Stop(), 0);
  LoopbackPeer peer;
  ASSERT_EQ(client->Start("127.0.0.1", peer.Port(), -1), 1);
  ASSERT_TRUE(peer.Accept(kWaitMs));
  client->Stop();
  client->Send("after stop");
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
}

TEST(CTcpClientTest, HundredOpenCloseCyclesLeakNoDescriptorOrThread) {
  LoopbackPeer peer(128);
  auto cycle = [&](int i) {
    auto client = StartClient("127.0.0.1", peer.Port());
    if (i % 2 == 0) {  // half of them stop before the connection is seen
      EXPECT_TRUE(peer.Accept(kWaitMs));
      EXPECT_TRUE(WaitConnected(*client));
      client->Send("x");
    }
    client->Stop();
  };
  cycle(0);  // the first use may set up process-wide state
  peer.Drop();
  const int descriptors = testsupport::CountOpenDescriptors();
  const int threads = testsupport::CountThreads();
  for (int i = 0; i < 100; ++i) cycle(i);
  peer.Drop();
  // Connections that were never accepted still sit in the accept queue.
  while (peer.Accept(0)) peer.Drop();
  EXPECT_EQ(testsupport::CountOpenDescriptors(), descriptors);
  // A joined thread may still be listed for a moment while the kernel
  // reaps it.
  EXPECT_TRUE(WaitUntil([&] { return testsupport::CountThreads() == threads; }, kWaitMs))
      << testsupport::CountThreads() << " threads, " << threads << " before";
}

}  // namespace
