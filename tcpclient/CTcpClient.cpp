#include "tcpclient/CTcpClient.h"

#include <sys/socket.h>

#include <cstring>
#include <utility>

#include "tcpclient/CTcpSender.h"

CTcpClient::CTcpClient() = default;

CTcpClient::~CTcpClient() { Stop(); }

int CTcpClient::Start(const char* host, int port, int attempts) {
  if (!m_sender) m_sender = std::make_shared<CTcpSender>(this);
  m_maxAttempts = attempts == -1 ? -1 : (attempts < 1 ? 1 : attempts);
  m_host = host != nullptr ? host : "";
  m_port = port;
  return CThread::Start(0);
}

void CTcpClient::Send(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  auto copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), text, length + 1);
  if (m_sender) m_sender->Enqueue(std::move(copy), static_cast<int>(length));
}

size_t CTcpClient::QueuedBytes() { return m_sender ? m_sender->QueuedBytes() : 0; }

int CTcpClient::Stop() {
  if (m_sender) {
    m_sender->Stop();
    m_sender.reset();
  }
  RequestStop();
  m_wakeEvent.Set();  // ends a reconnect wait
  Close();            // ends a connect, a readability wait or a receive
  m_wakeEvent.Set();  // the worker may have reset it meanwhile
  return CThread::Stop();
}

int CTcpClient::IsConnected() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_connected;
}

void CTcpClient::SetConnected(int value) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_connected = value;
}

int CTcpClient::GetReconnectDelay() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_reconnectDelay;
}

int CTcpClient::Run() {
  char buffer[RECEIVE_BUFFER_SIZE];

  // Connect phase: failed attempts are counted afresh in every cycle.
  int failed = 0;
  while (!StopRequested()) {
    m_wakeEvent.Reset();
    // A Stop that came between the test above and the reset has already
    // closed the socket; it must not be missed by a new attempt.
    if (StopRequested()) break;
    SetConnected(Connect(m_host.c_str(), m_port, AF_INET,
                         m_wakeEvent.Descriptor()));
    if (IsConnected()) {
      OnConnect();
      break;
    }
    Close();
    OnConnectFailed();
    if (m_maxAttempts != -1 && ++failed == m_maxAttempts) {
      RequestStop();
      break;
    }
    m_wakeEvent.Wait(GetReconnectDelay());
  }
  if (StopRequested()) return 0;

  // Receive phase: ends only with the connection (Stop closes the socket).
  while (IsConnected()) {
    const int r = SelectRead(RECEIVE_SELECT_TIMEOUT_S);
    if (r == 1) {
      const int n = Receive(buffer, RECEIVE_BUFFER_SIZE);
      if (n > 0) {
        OnReceive(buffer, n);
        continue;
      }
    } else if (r != -1) {
      continue;
    }
    Close();
    SetConnected(0);
    OnDisconnect();
  }
  m_wakeEvent.Wait(GetReconnectDelay());
  return m_maxAttempts == -1 ? 1 : 0;
}

void CTcpClient::OnReceive(const char*, int) {}

void CTcpClient::OnConnect() {}

void CTcpClient::OnDisconnect() {}

void CTcpClient::OnConnectFailed() {}
