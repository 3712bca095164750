#include "tcpclient/CTcpSocket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Event.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"

namespace {

using testsupport::Clock;
using testsupport::SecondsSince;

constexpr int kWaitMs = 5000;

// A socket connected to a peer that has accepted it.
class ConnectedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port(), AF_INET), 1);
    ASSERT_TRUE(peer.Accept(kWaitMs));
  }
  LoopbackPeer peer;
  CTcpSocket socket;
};

TEST_F(ConnectedSocketTest, ConnectsToDottedAddressAndSends) {
  EXPECT_EQ(socket.SendAll("abc\0def", 7), 7);
  EXPECT_EQ(peer.Read(7, kWaitMs), std::string("abc\0def", 7));
}

// Only the low 16 bits of the port count; names give their IPv4 address.
TEST(CTcpSocketTest, ReachesThePortThroughHostForms) {
  for (const testsupport::HostForm& c : testsupport::kHostForms) {
    SCOPED_TRACE(std::string(c.host) + " +" + std::to_string(c.port_offset));
    LoopbackPeer peer;
    CTcpSocket socket;
    EXPECT_EQ(socket.Connect(c.host, peer.Port() + c.port_offset, AF_INET), 1);
    EXPECT_TRUE(peer.Accept(kWaitMs));
  }
}

TEST(CTcpSocketTest, UnresolvableNameFailsWithEinvalAndLeavesSocketOpen) {
  CTcpSocket socket;
  // A label longer than 63 bytes is refused by the resolver itself, so no
  // query leaves the machine.
  const std::string name = std::string(70, 'x') + ".invalid";
  errno = 0;
  EXPECT_EQ(socket.Connect(name.c_str(), 80, AF_INET), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_NE(socket.Handle(), -1);  // the caller closes it
  EXPECT_EQ(socket.Close(), 1);
}

TEST(CTcpSocketTest, RefusedPortFails) {
  LoopbackPeer peer;
  const int port = peer.Port();
  peer.StopListening();
  CTcpSocket socket;
  EXPECT_EQ(socket.Connect("127.0.0.1", port, AF_INET), 0);
  EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(CTcpSocketTest, CloseTwiceReturnsOneThenZero) {
  LoopbackPeer peer;
  CTcpSocket socket;
  EXPECT_EQ(socket.Close(), 0);
  ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port(), AF_INET), 1);
  EXPECT_EQ(socket.Close(), 1);
  EXPECT_EQ(socket.Close(), 0);
  EXPECT_EQ(socket.Handle(), -1);
  EXPECT_EQ(socket.SelectRead(0), -1);
  EXPECT_EQ(socket.SendAll("x", 1), -1);
  char buffer[4];
  EXPECT_EQ(socket.Receive(buffer, 4), -1);
}

TEST(CTcpSocketTest, SendAllWithoutBytesTouchesNothing) {
  CTcpSocket socket;  // not even open
  EXPECT_EQ(socket.SendAll("abc", 0), 0);
  EXPECT_EQ(socket.SendAll("abc", -3), -3);
}

TEST_F(ConnectedSocketTest, SelectReadPollsAndReports) {
  const auto start = Clock::now();
  EXPECT_EQ(socket.SelectRead(0), 0);
  EXPECT_LT(SecondsSince(start), 0.5);
  EXPECT_EQ(socket.SelectWrite(0), 1);
  ASSERT_TRUE(peer.Write("hello", kWaitMs));
  EXPECT_EQ(socket.SelectRead(5), 1);
  char buffer[16];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 5);
  peer.Drop();
  EXPECT_EQ(socket.SelectRead(5), 1);
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 0);  // peer closed
}

struct Woken {
  bool reached;   // the thread was seen asleep in the call
  double after;   // seconds from Close until the call returned
  int result;     // what it returned
};

// Runs `call` on a thread of its own and closes the socket once that thread
// sleeps in one of the system calls (or when it is not seen there in time,
// so a test that goes wrong does not hang).
template <typename Call>
Woken CloseWhileBlockedIn(CTcpSocket& socket, std::initializer_list<long> calls, Call call) {
  std::atomic<pid_t> tid{0};
  Woken woken{};
  std::thread blocked([&] {
    tid = testsupport::CurrentThreadId();
    woken.result = call();
  });
  woken.reached = testsupport::WaitUntil([&] { return tid.load() != 0; }, kWaitMs) &&
                  testsupport::WaitUntilBlockedIn(tid.load(), calls, kWaitMs);
  const auto start = Clock::now();
  socket.Close();
  blocked.join();
  woken.after = SecondsSince(start);
  return woken;
}

TEST_F(ConnectedSocketTest, CloseFromAnotherThreadWakesReadWait) {
  const Woken woken = CloseWhileBlockedIn(socket, {SYS_poll, SYS_ppoll},
                                          [&] { return socket.SelectRead(1000); });
  EXPECT_TRUE(woken.reached);
  EXPECT_LT(woken.after, 5.0);
  EXPECT_EQ(woken.result, 1);  // shut down: readable, and the receive reports the end
  char buffer[4];
  EXPECT_LE(socket.Receive(buffer, 4), 0);
  EXPECT_EQ(peer.ReadUntilClose(kWaitMs), "");
}

// The send blocks in the system call itself once its wait for room has
// timed out.
TEST_F(ConnectedSocketTest, CloseWakesBlockedSendToPeerThatReadsNothing) {
  const std::string big(8 << 20, 'x');  // far more than both buffers hold
  const Woken woken = CloseWhileBlockedIn(socket, {SYS_sendto}, [&] {
    return socket.SendAll(big.data(), static_cast<int>(big.size()));
  });
  EXPECT_TRUE(woken.reached);
  EXPECT_LT(woken.after, 5.0);  // not the 30 s send time-out
  EXPECT_EQ(woken.result, -1);
}

// A listener whose accept queue is full drops further connection requests,
// so a connect to it neither succeeds nor fails: a silent peer on loopback.
TEST(CTcpSocketTest, WakeDescriptorCutsConnectToSilentPeerShort) {
  LoopbackPeer peer(0);
  CTcpSocket filler;
  ASSERT_EQ(filler.Connect("127.0.0.1", peer.Port(), AF_INET), 1);

  platform::Event wake;
  CTcpSocket socket;
  int result = 1;
  int error = 0;
  const auto start = Clock::now();
  std::atomic<pid_t> tid{0};
  std::thread connecting([&] {
    tid = testsupport::CurrentThreadId();
    result = socket.Connect("127.0.0.1", peer.Port(), AF_INET, wake.Descriptor());
    error = errno;
  });
  // The attempt is under way: its request is out and the thread sleeps in
  // the poll that also watches the event.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return tid.load() != 0; }, kWaitMs) &&
              testsupport::WaitUntilBlockedIn(tid.load(), {SYS_poll, SYS_ppoll}, kWaitMs));
  wake.Set();
  connecting.join();
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, ECANCELED);
  EXPECT_EQ(socket.Close(), 1);

  // An event that is already signalled stops the attempt before it starts.
  EXPECT_EQ(socket.Connect("127.0.0.1", peer.Port(), AF_INET, wake.Descriptor()), 0);
  EXPECT_EQ(errno, ECANCELED);
}

}  // namespace
