// CTcpSender writes the texts of a CTcpClient to its socket on a thread of
// its own, one after the other in the order they were queued. A text is
// sent only if the client is connected when the sender takes it off the
// queue; otherwise, or when its send fails, it is dropped and never retried.
//
// The queue is bounded: a text that would take it past MAX_QUEUED_BYTES is
// dropped at once (an empty queue takes a text of any length), so a peer
// that stops reading costs its host a few MiB, not all its memory. Texts
// that are queued still go out whole and in order.
//
// The thread starts in the constructor and runs until Stop(), which drops
// whatever is still queued. A sender is always stopped before it is
// destroyed. If its thread outlives Stop's deadline (a send blocked on a
// peer that reads nothing), the thread is detached and keeps the sender and
// its client alive until it ends; closing the client's socket ends it.
#ifndef POSBRIDGE_TCPCLIENT_CTCPSENDER_H_
#define POSBRIDGE_TCPCLIENT_CTCPSENDER_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/Event.h"
#include "tcpclient/CThread.h"

class CTcpClient;

// One queued text: the bytes to send, without the terminating NUL that the
// copy keeps.
struct Packet {
  std::unique_ptr<char[]> data;
  int len = 0;
};

class CTcpSender final : public CThread {
 public:
  // What the queue may hold: the bytes of its texts plus
  // PACKET_OVERHEAD_BYTES for each (its record and allocations).
  static constexpr size_t MAX_QUEUED_BYTES = 4 << 20;
  static constexpr size_t PACKET_OVERHEAD_BYTES = 64;

  // owner must outlive the sender (or be kept alive by its lifeline).
  explicit CTcpSender(CTcpClient* owner);
  ~CTcpSender() override;

  // Appends a packet (the queue owns data from now on) and wakes the thread;
  // false when it did not fit and was dropped.
  bool Enqueue(std::unique_ptr<char[]> data, int len);

  // What the queue holds now, counted as for MAX_QUEUED_BYTES.
  size_t QueuedBytes();

  // Signals the stop event, then CThread::Stop; its result.
  int Stop();

 protected:
  // The send loop; returns 0, and only after a stop request.
  int Run() override;
  // The sender and its client, both needed by a detached send loop.
  std::shared_ptr<void> Lifeline() override;

 private:
  CTcpClient* const m_owner;
  platform::Event m_stopEvent;
  platform::Event m_dataEvent;  // signalled while the queue may hold packets
  std::deque<Packet> m_queue;
  size_t m_queuedBytes = 0;     // m_queue's cost, as QueuedBytes() counts it
  std::mutex m_lock;            // guards m_queue, m_queuedBytes and resetting
                                // m_dataEvent
};

#endif  // POSBRIDGE_TCPCLIENT_CTCPSENDER_H_
