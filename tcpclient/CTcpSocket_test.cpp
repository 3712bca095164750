#include "tcpclient/CTcpSocket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  struct Case {
    const char* host;
    int port_offset;
  };
  for (const Case& c : {Case{"127.0.0.1", 65536}, Case{"127.0.0.1", 3 * 65536},
                        Case{"localhost", 0}, Case{"localhost", 65536}}) {
    LoopbackPeer peer;
    CTcpSocket socket;
    EXPECT_EQ(socket.Connect(c.host, peer.Port() + c.port_offset, AF_INET), 1)
        << c.host << " +" << c.port_offset;
    EXPECT_TRUE(peer.Accept(kWaitMs)) << c.host << " +" << c.port_offset;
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

TEST_F(ConnectedSocketTest, CloseFromAnotherThreadWakesReadWait) {
  const auto start = Clock::now();
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    socket.Close();
  });
  const int r = socket.SelectRead(1000);
  closer.join();
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_EQ(r, 1);  // shut down: readable, and the receive reports the end
  char buffer[4];
  EXPECT_LE(socket.Receive(buffer, 4), 0);
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
}

TEST_F(ConnectedSocketTest, CloseWakesBlockedSendToPeerThatReadsNothing) {
  const std::string big(8 << 20, 'x');  // far more than both buffers hold
  int result = 1;
  std::thread sender([&] {
    result = socket.SendAll(big.data(), static_cast<int>(big.size()));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto start = Clock::now();
  socket.Close();
  sender.join();
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_EQ(result, -1);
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
  std::thread connecting([&] {
    result = socket.Connect("127.0.0.1", peer.Port(), AF_INET, wake.Descriptor());
    error = errno;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
