/*
 * Implements LoopbackPeer with plain POSIX sockets: a listener bound to loopback and one accepted
 * connection, each held as a descriptor that is -1 when closed. Every reading and writing method
 * fixes one absolute deadline and gives each poll only the milliseconds still left, so the whole
 * call is bounded, not just each wait. Drop and StopListening can be called repeatedly, and
 * Relisten reopens the listener on the port chosen at construction.
 */
#include "tcpclient/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Clamps at 0 because a negative timeout would make poll wait forever; once the deadline has
// passed, poll just checks and returns.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Retries an interrupted poll with the same timeout. It is also true when poll reports an error or
// hang-up, which leaves recv or send to find out what happened.
bool WaitFor(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

int Listen(int port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // Lets Relisten bind the same port again while earlier connections linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LoopbackPeer::LoopbackPeer(int backlog) : m_backlog(backlog) {
  // Port 0 lets the system pick a port; getsockname then reads back which one it chose.
  m_listener = Listen(0, backlog);
  if (m_listener < 0) return;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
  Drop();
  StopListening();
}

bool LoopbackPeer::Accept(int timeout_ms) {
  // The old connection is closed even when no new one arrives in time.
  Drop();
  if (m_listener < 0 || !WaitFor(m_listener, POLLIN, timeout_ms)) return false;
  m_connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
  return m_connection >= 0;
}

std::string LoopbackPeer::Read(size_t count, int timeout_ms) {
  std::string data;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  while (m_connection >= 0 && data.size() < count) {
    if (!WaitFor(m_connection, POLLIN, MillisecondsLeft(deadline))) break;
    // Never asks for more than is still missing, so no bytes beyond `count` are consumed.
    const size_t want = std::min(sizeof buffer, count - data.size());
    const ssize_t n = recv(m_connection, buffer, want, 0);
    // 0 is an orderly close and a negative value is an error; both end the loop with what arrived
    // so far.
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

std::string LoopbackPeer::ReadUntilQuiet(int quiet_ms) {
  std::string data;
  char buffer[65536];
  // Each wait restarts the quiet period, with no overall limit, so a sender that never pauses
  // keeps this loop reading.
  while (m_connection >= 0 && WaitFor(m_connection, POLLIN, quiet_ms)) {
    const ssize_t n = recv(m_connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

std::string LoopbackPeer::ReadThrough(const std::string& marker, int timeout_ms) {
  std::string data;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  while (m_connection >= 0 && !data.ends_with(marker)) {
    if (!WaitFor(m_connection, POLLIN, MillisecondsLeft(deadline))) break;
    // Peeks without consuming, so the recv below can take exactly up to the end of the marker.
    const ssize_t peeked = recv(m_connection, buffer, sizeof buffer, MSG_PEEK);
    if (peeked <= 0) break;
    // Take what arrived up to the end of the marker's first whole
    // occurrence, which may have begun in what was read before.
    const size_t before = std::min(data.size(), marker.size());
    const std::string tail = data.substr(data.size() - before) +
                             std::string(buffer, static_cast<size_t>(peeked));
    const size_t found = tail.find(marker);
    // With marker "synced;", data "xxsyn" (before 5) and peeked "ced;zz", tail is "xxsynced;zz",
    // found is 2 and take is 2+7-5 = 4, so only "ced;" is consumed and "zz" stays unread.
    const size_t take = found == std::string::npos ? static_cast<size_t>(peeked)
                                                   : found + marker.size() - before;
    const ssize_t n = recv(m_connection, buffer, take, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

bool LoopbackPeer::WaitUntilReceiving(const std::function<void(const char* text)>& send,
                                      int timeout_ms) {
  constexpr int kProbeWaitMs = 20;
  constexpr char kMarker[] = "synced;";
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool arrived = false;
  while (!arrived && Clock::now() < deadline) {
    // Each probe waits 20 ms for one byte, which is consumed. Later probes that are still in
    // flight are swallowed by ReadThrough below.
    send("w;");
    arrived = !Read(1, kProbeWaitMs).empty();
  }
  if (!arrived) return false;
  send(kMarker);
  // ReadThrough gets the full timeout_ms again, so the whole call can take up to about twice
  // timeout_ms.
  return ReadThrough(kMarker, timeout_ms).ends_with(kMarker);
}

std::optional<std::string> LoopbackPeer::ReadUntilClose(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string data;
  char buffer[65536];
  while (m_connection >= 0) {
    // Time-out while the connection is open: nullopt. A close or error below returns what arrived
    // before it.
    if (!WaitFor(m_connection, POLLIN, MillisecondsLeft(deadline))) return std::nullopt;
    const ssize_t n = recv(m_connection, buffer, sizeof buffer, 0);
    if (n <= 0) return data;
    data.append(buffer, static_cast<size_t>(n));
  }
  return std::nullopt;
}

bool LoopbackPeer::WaitForClose(int timeout_ms) {
  // nullopt never equals an empty string, so a time-out is false, and so is a close that came
  // after some data.
  return ReadUntilClose(timeout_ms) == std::string();
}

bool LoopbackPeer::Write(const std::string& data, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t done = 0;
  while (m_connection >= 0 && done < data.size()) {
    if (!WaitFor(m_connection, POLLOUT, MillisecondsLeft(deadline))) return false;
    // MSG_NOSIGNAL turns a closed client into an error instead of SIGPIPE, and MSG_DONTWAIT keeps
    // the send from blocking past the deadline; EAGAIN goes back to poll.
    const ssize_t n = send(m_connection, data.data() + done, data.size() - done,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  // Empty data is true even without a connection; a dropped connection with bytes still unsent is
  // false.
  return done == data.size();
}

void LoopbackPeer::Drop() {
  if (m_connection >= 0) close(m_connection);
  m_connection = -1;
}

void LoopbackPeer::StopListening() {
  if (m_listener >= 0) close(m_listener);
  m_listener = -1;
}

bool LoopbackPeer::Relisten() {
  // Reuses m_port, and does nothing while the listener is still open.
  if (m_listener < 0) m_listener = Listen(m_port, m_backlog);
  return m_listener >= 0;
}
