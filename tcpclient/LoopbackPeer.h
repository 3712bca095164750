// LoopbackPeer is the far end that tests and benchmarks give a CTcpClient:
// a listening socket on 127.0.0.1 with a port chosen by the system, and at
// most one accepted connection at a time. Every wait takes a time-out, so a
// test that goes wrong fails instead of hanging.
#ifndef POSBRIDGE_TCPCLIENT_LOOPBACKPEER_H_
#define POSBRIDGE_TCPCLIENT_LOOPBACKPEER_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class LoopbackPeer {
 public:
  // Listens on 127.0.0.1:0 with the given backlog.
  explicit LoopbackPeer(int backlog = 16);
  ~LoopbackPeer();

  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int Port() const { return m_port; }
  bool Listening() const { return m_listener >= 0; }

  // Accepts the next connection (dropping the current one); false on
  // time-out.
  bool Accept(int timeout_ms);
  bool Connected() const { return m_connection >= 0; }

  // Reads until `count` bytes have arrived, the peer closes or timeout_ms
  // passes; returns what arrived.
  std::string Read(size_t count, int timeout_ms);
  // Reads whatever arrives until nothing has come for quiet_ms.
  std::string ReadUntilQuiet(int quiet_ms);
  // Reads until what arrived ends with marker, the peer closes or
  // timeout_ms passes; returns what arrived. Bytes after the marker stay
  // unread.
  std::string ReadThrough(const std::string& marker, int timeout_ms);
  // For a client that drops texts while it is not connected yet (Tillwire,
  // Tillplug) and is connected to this peer: calls send("w;") until a byte
  // arrives, then sends a marker and reads through it. Afterwards texts
  // sent arrive, and nothing sent before is left unread. False when
  // timeout_ms passes first.
  bool WaitUntilReceiving(const std::function<void(const char* text)>& send, int timeout_ms);
  // Reads until the client closes the connection; what arrived before the
  // close, or nothing when the connection is still open after timeout_ms.
  std::optional<std::string> ReadUntilClose(int timeout_ms);
  // True when the client closes the connection within timeout_ms with
  // nothing more arriving before the close.
  bool WaitForClose(int timeout_ms);

  // Writes all of data; false when the connection fails or timeout_ms
  // passes first.
  bool Write(const std::string& data, int timeout_ms);

  // Closes the accepted connection / the listening socket.
  void Drop();
  void StopListening();
  // Listens again on the same port (after StopListening).
  bool Relisten();

 private:
  int m_listener = -1;
  int m_connection = -1;
  int m_port = 0;
  int m_backlog;
};

#endif  // POSBRIDGE_TCPCLIENT_LOOPBACKPEER_H_
