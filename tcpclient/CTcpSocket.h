// CTcpSocket is a blocking IPv4 TCP stream socket with readiness waits
// measured in whole seconds. It knows nothing of threads, but one object may
// be used by several at once: one waiting and reading, one writing, and one
// closing it to wake the others.
//
// Every operation returns the system's result as it comes (1/0 for
// Create/Connect/Close, the byte count or -1 for I/O, poll's 1/0/-1 for the
// waits); the reason of a failure is in errno (LastError()). Nothing throws.
//
// Closing: Close() shuts the connection down at once, which wakes a thread
// blocked in a wait, a receive or a send on it, and the descriptor is closed
// exactly once, when the last operation still using it has returned, so its
// number is never reused under a running call. A socket closed by another
// thread behaves as a socket error. Writes never raise SIGPIPE.
#ifndef POSBRIDGE_TCPCLIENT_CTCPSOCKET_H_
#define POSBRIDGE_TCPCLIENT_CTCPSOCKET_H_

#include <memory>
#include <mutex>

class CTcpSocket {
 public:
  // A blocking send gives up after this long without progress.
  static constexpr int SEND_TIMEOUT_MS = 30000;
  // Receive and send buffer size asked of the system.
  static constexpr int SOCKET_BUFFER_SIZE = 32766;
  // Each pass of SendAll waits this long for writability, then sends anyway.
  static constexpr int SEND_SELECT_TIMEOUT_S = 1;

  CTcpSocket();
  virtual ~CTcpSocket();  // Close()

  CTcpSocket(const CTcpSocket&) = delete;
  CTcpSocket& operator=(const CTcpSocket&) = delete;

  // Opens a socket of that family and type (protocol 0); 1 or 0.
  int Create(int family, int type);

  // Creates a stream socket, resolves host (a dotted IPv4 address, else a
  // name: its first IPv4 address), sets the socket options and connects to
  // the low 16 bits of port. 1 when connected; 0 otherwise, the socket then
  // staying open for the caller to Close. A name that does not resolve
  // fails with errno EINVAL. While wake_fd (if not -1) is readable, or once
  // it becomes so, the attempt fails at once with errno ECANCELED.
  int Connect(const char* host, int port, int family, int wake_fd = -1);

  // 0 when no socket is open; otherwise shuts it down both ways, releases it
  // and returns 1.
  int Close();

  // Waits up to `seconds` for the socket to be readable (writable):
  // 1 ready, 0 time-out, -1 failure (also when no socket is open).
  int SelectRead(int seconds);
  int SelectWrite(int seconds);

  // One recv of at most size bytes: the count, 0 when the peer has closed,
  // -1 on error.
  int Receive(char* buffer, int size);

  // Sends all length bytes: length on success, -1 on error, 0 when the
  // system took 0 bytes. length <= 0 returns length untouched. Each pass
  // waits up to SEND_SELECT_TIMEOUT_S for room, then sends anyway, blocking
  // up to SEND_TIMEOUT_MS.
  int SendAll(const char* data, int length);

  // The descriptor in use, -1 while closed (for tests and diagnostics).
  int Handle() const;

 private:
  struct Descriptor;

  // The open descriptor, shared for the duration of one call; null if none.
  std::shared_ptr<Descriptor> Borrow() const;
  int Wait(short events, int seconds);

  mutable std::mutex m_lock;            // guards the pointer, not the I/O
  std::shared_ptr<Descriptor> m_socket;  // null while no socket is open
};

#endif  // POSBRIDGE_TCPCLIENT_CTCPSOCKET_H_
