// CTcpClient keeps one outgoing TCP connection to a host and port alive for
// as long as it runs: its worker thread connects, watches the connection
// and connects again RECONNECT_DELAY_MS after a failed attempt or a lost
// connection, while a CTcpSender thread writes the texts handed to Send(),
// whole and in call order, as long as a connection is up.
//
// The traffic goes one way: what the peer sends is read only to notice the
// end of the connection, handed to OnReceive() and dropped. The caller is
// never told whether a connection exists or whether a text went out; a text
// that finds no connection when the sender takes it is lost, and so is one
// that finds the sender's queue full (CTcpSender::MAX_QUEUED_BYTES) while a
// peer reads too slowly or not at all.
//
//   auto client = std::make_shared<CTcpClient>();
//   client->Start("127.0.0.1", 9100, -1);   // -1: unlimited attempts
//   client->Send("text");                    // never waits for the network
//   client->Stop();                          // both threads ended (or, past
//                                            // their deadline, detached)
//
// Own the object with a std::shared_ptr (see CThread) and call Stop() before
// dropping it. Start, Send and Stop are called from one thread at a time.
#ifndef POSBRIDGE_TCPCLIENT_CTCPCLIENT_H_
#define POSBRIDGE_TCPCLIENT_CTCPCLIENT_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Event.h"
#include "tcpclient/CTcpSocket.h"
#include "tcpclient/CThread.h"

class CTcpSender;

class CTcpClient : public CThread, public CTcpSocket {
 public:
  // Wait after a failed connect attempt and after a lost connection.
  static constexpr int RECONNECT_DELAY_MS = 3000;
  // Size of the block in which incoming bytes are read and dropped.
  static constexpr int RECEIVE_BUFFER_SIZE = 8192;
  // Readability wait of a quiet connection, in seconds (16 min 40 s).
  static constexpr int RECEIVE_SELECT_TIMEOUT_S = 1000;

  CTcpClient();
  ~CTcpClient() override;  // Stop()

  // Makes the sender if there is none, sets the attempts allowed per
  // connection cycle (-1 unlimited; below 1 counts as 1), copies host and
  // port and starts the worker. 1 when the worker started, else 0.
  // With limited attempts the worker ends after that many failed attempts
  // in a row, or after its first connection is lost.
  int Start(const char* host, int port, int attempts);

  // Queues a copy of the NUL-terminated text (null counts as empty); with
  // no sender (before Start, after Stop), or when the queue is full, the
  // text is dropped.
  void Send(const char* text);

  // What the sender's queue holds (CTcpSender::QueuedBytes); 0 without one.
  size_t QueuedBytes();

  // Stops and deletes the sender, then stops the worker; CThread::Stop's
  // result. Returns at once normally, after about 20 s at worst.
  int Stop();

  int IsConnected();
  void SetConnected(int value);
  int GetReconnectDelay();

 protected:
  // One connection cycle; nonzero exactly when attempts are unlimited.
  int Run() override;

  // Hooks of the worker thread; empty here. OnConnectFailed comes after a
  // failed attempt has closed its socket, before the worker waits to retry.
  virtual void OnReceive(const char* data, int len);
  virtual void OnConnect();
  virtual void OnDisconnect();
  virtual void OnConnectFailed();

 private:
  int m_connected = 0;
  std::mutex m_lock;  // guards m_connected and m_reconnectDelay
  std::string m_host;
  int m_port = 0;
  std::shared_ptr<CTcpSender> m_sender;
  platform::Event m_wakeEvent;  // cuts the worker's waits short
  int m_maxAttempts = -1;
  int m_reconnectDelay = RECONNECT_DELAY_MS;
};

#endif  // POSBRIDGE_TCPCLIENT_CTCPCLIENT_H_
