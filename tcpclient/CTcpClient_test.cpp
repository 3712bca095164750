#include "tcpclient/CTcpClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tcpclient/CTcpSender.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"

namespace {

using testsupport::Clock;
using testsupport::SecondsSince;
using testsupport::WaitUntil;

constexpr int kWaitMs = 5000;
constexpr double kReconnectS = CTcpClient::RECONNECT_DELAY_MS / 1000.0;
constexpr double kStopDeadlineS = CThread::THREAD_STOP_TIMEOUT_MS / 1000.0;

// A client that counts what its hooks see, and notes the worker thread
// they run on.
class ProbeClient : public CTcpClient {
 public:
  ~ProbeClient() override { Stop(); }
  long long received() const { return received_.load(); }
  int connects() const { return connects_.load(); }
  int disconnects() const { return disconnects_.load(); }
  int failures() const { return failures_.load(); }
  pid_t worker() const { return worker_.load(); }

 protected:
  void OnReceive(const char*, int len) override { received_ += len; }
  void OnConnect() override { Count(connects_); }
  void OnDisconnect() override { Count(disconnects_); }
  void OnConnectFailed() override { Count(failures_); }

 private:
  void Count(std::atomic<int>& counter) {
    worker_ = testsupport::CurrentThreadId();
    ++counter;
  }

  std::atomic<long long> received_{0};
  std::atomic<int> connects_{0};
  std::atomic<int> disconnects_{0};
  std::atomic<int> failures_{0};
  std::atomic<pid_t> worker_{0};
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

// True once the worker has shown itself in a hook and sleeps in a poll (a
// readability wait, or a wait on the wake event).
bool WorkerWaits(const ProbeClient& client) {
  return WaitUntil([&] { return client.worker() != 0; }, kWaitMs) &&
         testsupport::WaitUntilBlockedIn(client.worker(), {SYS_poll, SYS_ppoll}, kWaitMs);
}

// The TCP state of a socket (TCP_SYN_SENT while its connect is under way);
// -1 when there is none.
int TcpState(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return -1;
  return info.tcpi_state;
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
  EXPECT_EQ(peer.ReadUntilClose(kWaitMs), "");
}

// A peer that accepts and never reads: the sender blocks in a send and the
// queue fills. However much the host sends, the queue stays within its
// bound; the texts it took arrive whole and in order, from the first on,
// once the peer reads; then the queue takes texts again.
TEST(CTcpClientTest, QueueForAPeerThatDoesNotReadStaysBounded) {
  constexpr size_t kTextSize = 64 << 10;
  constexpr size_t kCost = kTextSize + CTcpSender::PACKET_OVERHEAD_BYTES;
  constexpr int kTexts = 1024;  // 16 times what the queue may hold
  auto text = [](int i) {
    std::string t = "<" + std::to_string(i) + ">";
    t.resize(kTextSize, static_cast<char>('a' + i % 26));
    return t;
  };
  LoopbackPeer peer;
  auto client = StartClient("127.0.0.1", peer.Port());
  ASSERT_TRUE(peer.Accept(kWaitMs));
  ASSERT_TRUE(WaitConnected(*client));

  size_t most = 0;
  for (int i = 0; i < kTexts; ++i) {
    client->Send(text(i).c_str());
    most = std::max(most, client->QueuedBytes());
  }
  EXPECT_LE(most, CTcpSender::MAX_QUEUED_BYTES);
  EXPECT_GT(most, CTcpSender::MAX_QUEUED_BYTES - kCost);  // it was full

  std::string received;
  ASSERT_TRUE(WaitUntil(
      [&] {
        received += peer.ReadUntilQuiet(20);
        return client->QueuedBytes() == 0;
      },
      30000));
  received += peer.ReadUntilQuiet(500);
  // Whole texts, each numbered higher than the one before (texts dropped
  // while the queue was full leave gaps), starting with the first.
  ASSERT_EQ(received.size() % kTextSize, 0u);
  const size_t arrived = received.size() / kTextSize;
  EXPECT_GE(arrived, CTcpSender::MAX_QUEUED_BYTES / kCost);
  ASSERT_TRUE(received.compare(0, kTextSize, text(0)) == 0);
  int last = 0;
  for (size_t at = kTextSize; at < received.size(); at += kTextSize) {
    const int number = std::atoi(received.c_str() + at + 1);
    ASSERT_GT(number, last) << "at byte " << at;
    ASSERT_TRUE(received.compare(at, kTextSize, text(number)) == 0) << "text " << number;
    last = number;
  }
  client->Send("end");
  EXPECT_EQ(peer.Read(3, kWaitMs), "end");
}

TEST(CTcpClientTest, TextSentBeforeConnectionIsDropped) {
  SilentPeer silent;
  auto client = StartClient("127.0.0.1", silent.peer.Port());
  client->Send("early");
  // The sender takes the text at once and, finding no connection, drops it.
  EXPECT_TRUE(WaitUntil([&] { return client->QueuedBytes() == 0; }, kWaitMs));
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
  ASSERT_TRUE(WaitUntil([&] { return client->failures() == 1; }, kWaitMs));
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

// Where Stop can find the worker waiting, how a test brings it there, and
// what the hooks have seen once Stop has cut that wait short (the worker
// never went on to its next step).
struct StopScene {
  LoopbackPeer peer;
  SilentPeer silent;
  std::shared_ptr<ProbeClient> client;
};

struct StopCase {
  const char* name;
  // Starts the client; true once its worker is in the wait named.
  bool (*reach)(StopScene& scene);
  int connects;
  int failures;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopDuringWaitTest : public ::testing::TestWithParam<StopCase> {};

const StopCase kStopCases[] = {
    {"RetryWaitAfterRefusal",
     [](StopScene& s) {
       s.peer.StopListening();
       s.client = StartClient("127.0.0.1", s.peer.Port());
       return WaitUntil([&] { return s.client->failures() == 1; }, kWaitMs) &&
              WorkerWaits(*s.client);
     },
     0, 1},
    {"ReconnectWaitAfterLoss",
     [](StopScene& s) {
       s.client = StartClient("127.0.0.1", s.peer.Port());
       if (!s.peer.Accept(kWaitMs) || !WaitConnected(*s.client)) return false;
       s.peer.Drop();
       return WaitUntil([&] { return s.client->disconnects() == 1; }, kWaitMs) &&
              WorkerWaits(*s.client);
     },
     1, 0},
    {"ReceiveWait",
     [](StopScene& s) {
       s.client = StartClient("127.0.0.1", s.peer.Port());
       return s.peer.Accept(kWaitMs) && WaitConnected(*s.client) && WorkerWaits(*s.client);
     },
     1, 0},
    {"ConnectToSilentPeer",
     [](StopScene& s) {
       s.client = StartClient("127.0.0.1", s.silent.peer.Port());
       return WaitUntil([&] { return TcpState(s.client->Handle()) == TCP_SYN_SENT; },
                        kWaitMs);
     },
     0, 1},
};

TEST_P(StopDuringWaitTest, ReturnsAtOnce) {
  const StopCase& c = GetParam();
  StopScene scene;
  ASSERT_TRUE(c.reach(scene));
  ProbeClient& client = *scene.client;
  EXPECT_LT(TimedStop(client), 2.0);
  EXPECT_FALSE(client.HasThread());
  EXPECT_EQ(client.IsConnected(), 0);
  EXPECT_EQ(client.connects(), c.connects);
  EXPECT_EQ(client.failures(), c.failures);
  if (scene.peer.Connected()) {
    EXPECT_EQ(scene.peer.ReadUntilClose(kWaitMs), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Waits, StopDuringWaitTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& p) { return std::string(p.param.name); });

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
  // The detached sender ends and lets go of both objects. Its thread may
  // still be on its way out then (slow under the thread sanitizer): it is
  // given the stop deadline, and a failure names the threads left.
  EXPECT_TRUE(WaitUntil([&] { return watch.expired(); }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return testsupport::CountThreads() == threads_before; },
                        CThread::THREAD_STOP_TIMEOUT_MS))
      << threads_before << " threads before; now:" << testsupport::DescribeThreads();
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
    EXPECT_EQ(client->failures(), std::max(c.attempts, 1)) << c.attempts;
    EXPECT_EQ(client->Stop(), 1) << c.attempts;
  }
}

TEST(CTcpClientTest, ReachesPortThroughHostForms) {
  for (const testsupport::HostForm& c : testsupport::kHostForms) {
    SCOPED_TRACE(std::string(c.host) + " +" + std::to_string(c.port_offset));
    LoopbackPeer peer;
    auto client = StartClient(c.host, peer.Port() + c.port_offset);
    ASSERT_TRUE(peer.Accept(kWaitMs));
    ASSERT_TRUE(WaitConnected(*client));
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

// Texts sent before Start or after Stop are neither sent nor kept for a
// later connection: each connection carries exactly its own text.
TEST(CTcpClientTest, SendWithoutSenderKeepsNothing) {
  auto client = std::make_shared<ProbeClient>();
  client->Send("before start");
  client->Send(nullptr);
  EXPECT_EQ(client->Stop(), 0);
  LoopbackPeer peer;
  for (const std::string marker : {"first", "second"}) {
    SCOPED_TRACE(marker);
    ASSERT_EQ(client->Start("127.0.0.1", peer.Port(), -1), 1);
    ASSERT_TRUE(peer.Accept(kWaitMs));
    ASSERT_TRUE(WaitConnected(*client));
    client->Send(marker.c_str());
    EXPECT_EQ(peer.Read(marker.size(), kWaitMs), marker);
    client->Stop();
    client->Send("after stop");
    EXPECT_EQ(peer.ReadUntilClose(kWaitMs), "");
  }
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
