/*
 * Wraps one IPv4 stream descriptor in a mutex-guarded shared_ptr. Every operation Borrows a
 * reference for the length of its call. Close therefore only drops the pointer and shuts the
 * connection down, which wakes blocked calls, while close itself runs when the last borrower lets
 * go. Connect creates the socket, resolves the host and sets options, then connects without
 * blocking, polling an optional wake descriptor to cancel. SendAll tries a non-blocking send
 * first, then waits briefly for room and falls back to a blocking send bounded by SO_SNDTIMEO.
 */
#include "tcpclient/CTcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

// Owns one descriptor: closed when the last user lets go of it.
struct CTcpSocket::Descriptor {
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() { close(fd); }
  const int fd;
};

namespace {

// poll() on one descriptor, restarted after signals with the time left.
int PollOne(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int r = poll(&p, 1, timeout_ms);
    // An EINTR restarts the poll with the same timeout_ms; any other result, including 0 for a
    // time-out, is returned.
    if (r >= 0 || errno != EINTR) return r;
  }
}

// The first IPv4 address of a dotted address or a host name.
bool Resolve(const char* host, in_addr* address) {
  address->s_addr = inet_addr(host);
  if (address->s_addr != INADDR_NONE) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    return false;
  }
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

void SetOptions(int fd) {
  const linger dont_linger{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &dont_linger, sizeof dont_linger);
  // 30000 ms becomes 30 s, with the sub-second part set to zero.
  const timeval send_timeout{CTcpSocket::SEND_TIMEOUT_MS / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  const int size = CTcpSocket::SOCKET_BUFFER_SIZE;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

// Connects fd without blocking, waiting for the result or for wake_fd.
int ConnectCancellable(int fd, const sockaddr_in& address, int wake_fd) {
  const int flags = fcntl(fd, F_GETFL);
  // Non-blocking mode makes connect return EINPROGRESS, so poll can watch the connection and
  // wake_fd together.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int result = connect(fd, reinterpret_cast<const sockaddr*>(&address),
                       sizeof address);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd p[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    int r;
    do {
      r = poll(p, wake_fd >= 0 ? 2 : 1, -1);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return 0;
    // The attempt is cancelled only when wake_fd fired and the socket reported nothing; if both
    // are ready, the connect result wins.
    if (p[1].revents != 0 && p[0].revents == 0) {
      errno = ECANCELED;
      return 0;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the connection's outcome, such as ECONNREFUSED, which becomes errno.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    errno = error;
    result = error == 0 ? 0 : -1;
  }
  if (result != 0) return 0;
  // Blocking mode returns only after a successful connect, so later sends and receives block.
  fcntl(fd, F_SETFL, flags);
  return 1;
}

}  // namespace

CTcpSocket::CTcpSocket() = default;

CTcpSocket::~CTcpSocket() { Close(); }

int CTcpSocket::Create(int family, int type) {
  const int fd = socket(family, type | SOCK_CLOEXEC, 0);
  std::lock_guard<std::mutex> guard(m_lock);
  if (fd < 0) {
    // A failed create also releases any socket held before.
    m_socket.reset();
    return 0;
  }
  m_socket = std::make_shared<Descriptor>(fd);
  return 1;
}

int CTcpSocket::Connect(const char* host, int port, int family, int wake_fd) {
  if (!Create(family, SOCK_STREAM)) return 0;
  std::shared_ptr<Descriptor> socket = Borrow();
  if (!socket) return 0;  // closed by another thread meanwhile
  // A wake_fd that is already readable cancels the attempt before any connect, because the poll
  // timeout is 0.
  if (wake_fd >= 0 && PollOne(wake_fd, POLLIN, 0) > 0) {
    errno = ECANCELED;
    return 0;
  }
  sockaddr_in address{};
  address.sin_family = static_cast<sa_family_t>(family);
  // A null host resolves as an empty string, which fails with EINVAL.
  if (!Resolve(host != nullptr ? host : "", &address.sin_addr)) {
    errno = EINVAL;
    return 0;
  }
  // Only the low 16 bits count: port 65616 becomes 80.
  address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  SetOptions(socket->fd);
  return ConnectCancellable(socket->fd, address, wake_fd);
}

int CTcpSocket::Close() {
  std::shared_ptr<Descriptor> socket;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    socket = std::move(m_socket);
  }
  if (!socket) return 0;
  // shutdown rather than close wakes recv, send or poll on other threads, while the descriptor
  // number stays valid until the last borrower releases it.
  shutdown(socket->fd, SHUT_RDWR);
  return 1;  // closed here or by the last call still using it
}

int CTcpSocket::SelectRead(int seconds) { return Wait(POLLIN, seconds); }

int CTcpSocket::SelectWrite(int seconds) { return Wait(POLLOUT, seconds); }

int CTcpSocket::Receive(char* buffer, int size) {
  std::shared_ptr<Descriptor> socket = Borrow();
  if (!socket) return -1;
  ssize_t n;
  do {
    n = recv(socket->fd, buffer, static_cast<size_t>(size), 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

int CTcpSocket::SendAll(const char* data, int length) {
  // This is checked before Borrow, so a closed socket also returns length.
  if (length <= 0) return length;
  std::shared_ptr<Descriptor> socket = Borrow();
  if (!socket) return -1;
  const char* position = data;
  size_t remaining = static_cast<size_t>(length);
  while (remaining > 0) {
    // When there is room the send goes out at once; otherwise the pass waits
    // for room for a while and then blocks in the send itself.
    ssize_t n = send(socket->fd, position, remaining,
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A poll time-out is not a failure: the send below then blocks for up to SEND_TIMEOUT_MS.
      if (PollOne(socket->fd, POLLOUT, SEND_SELECT_TIMEOUT_S * 1000) < 0) {
        return -1;
      }
      n = send(socket->fd, position, remaining, MSG_NOSIGNAL);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // A zero-byte send ends the loop with 0 rather than spinning.
    if (n == 0) return 0;
    position += n;
    remaining -= static_cast<size_t>(n);
  }
  return length;
}

int CTcpSocket::Handle() const {
  std::shared_ptr<Descriptor> socket = Borrow();
  return socket ? socket->fd : -1;
}

std::shared_ptr<CTcpSocket::Descriptor> CTcpSocket::Borrow() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_socket;
}

int CTcpSocket::Wait(short events, int seconds) {
  std::shared_ptr<Descriptor> socket = Borrow();
  if (!socket) {
    errno = EBADF;
    return -1;
  }
  // A negative seconds value gives a negative timeout, which makes poll wait without limit.
  const int r = PollOne(socket->fd, events, seconds * 1000);
  return r > 0 ? 1 : r;
}
