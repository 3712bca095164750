/*
 * Keeps a bounded queue of packets that a worker thread drains to the owning client. Enqueue
 * charges each packet its length plus a fixed overhead under m_lock, then signals m_dataEvent. Run
 * wakes on the stop or data event, pops one packet per wake and passes it to the owner's SendAll
 * only while the owner reports a connection. Stop signals m_stopEvent before CThread::Stop, so a
 * loop waiting on the events returns.
 */
#include "tcpclient/CTcpSender.h"

#include <optional>
#include <utility>

#include "tcpclient/CTcpClient.h"

CTcpSender::CTcpSender(CTcpClient* owner) : m_owner(owner) { CThread::Start(0); }

CTcpSender::~CTcpSender() {
  Stop();  // finds no thread: the owner stopped it already
}

namespace {

// Each packet is charged its length plus the fixed overhead: a 100-byte packet costs 164.
size_t Cost(int len) {
  return static_cast<size_t>(len) + CTcpSender::PACKET_OVERHEAD_BYTES;
}

}  // namespace

bool CTcpSender::Enqueue(std::unique_ptr<char[]> data, int len) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t cost = Cost(len);
    // The empty-queue test lets one packet of any size in, so a 5 MiB text is accepted when
    // nothing is queued.
    if (!m_queue.empty() && m_queuedBytes + cost > MAX_QUEUED_BYTES) return false;
    m_queue.push_back(Packet{std::move(data), len});
    m_queuedBytes += cost;
  }
  m_dataEvent.Set();
  return true;
}

size_t CTcpSender::QueuedBytes() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_queuedBytes;
}

int CTcpSender::Stop() {
  m_stopEvent.Set();
  return CThread::Stop();
}

int CTcpSender::Run() {
  platform::Event* const events[] = {&m_stopEvent, &m_dataEvent};
  for (;;) {
    const int which = platform::Event::WaitAny(events, 2, platform::Event::kInfinite);
    // Index 0 is m_stopEvent, and any result other than 0 or 1 just waits again.
    if (which == 0) break;
    if (which != 1) continue;
    std::optional<Packet> packet;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_queue.empty()) {
        packet = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= Cost(packet->len);
      }
      // The event is reset only once the queue is empty and under the lock, so each later wake
      // still finds a packet, and a push from Enqueue can never be cleared unseen.
      if (m_queue.empty()) m_dataEvent.Reset();
    }
    if (packet && m_owner->IsConnected()) {
      m_owner->SendAll(packet->data.get(), packet->len);
    }
  }
  // After a stop, every packet still queued is dropped and the count returns to zero.
  std::lock_guard<std::mutex> guard(m_lock);
  m_queue.clear();
  m_queuedBytes = 0;
  return 0;
}

std::shared_ptr<void> CTcpSender::Lifeline() {
  auto self = CThread::Lifeline();
  auto owner = m_owner->weak_from_this().lock();
  // If either lifeline is missing, null makes WaitForExit wait for the thread for as long as it
  // takes.
  if (!self || !owner) return nullptr;
  return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
      std::move(self), std::move(owner));
}
