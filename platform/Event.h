// Event is a manual-reset event in the manner of the Win32 event objects the
// TCP engine was written against: it stays signalled from Set() until
// Reset(), and any number of threads may wait on it with a time-out.
//
// Besides the timed waits, an event offers a descriptor that is readable
// exactly while the event is signalled, so a thread can wait for it and for
// sockets in one poll() (a connect attempt that Stop must be able to cut
// short does this). The descriptor belongs to the event; never close it.
//
// Set, Reset, IsSet and the waits may be called from any thread. An event is
// destroyed only when no thread waits on it any more.
#ifndef POSBRIDGE_PLATFORM_EVENT_H_
#define POSBRIDGE_PLATFORM_EVENT_H_

#include <mutex>

namespace platform {

class Event {
 public:
  // Time-out value that waits for ever.
  static constexpr int kInfinite = -1;
  // Results of WaitAny besides the index of a signalled event.
  static constexpr int kTimeout = -1;
  static constexpr int kFailed = -2;

  // Created non-signalled. If the system refuses a descriptor, the event is
  // still usable for Set/Reset/IsSet, but its waits fail (WaitAny answers
  // kFailed and Wait false at once) and Descriptor() is -1.
  Event();
  ~Event();

  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // Waits until the event is signalled or timeout_ms passes (kInfinite: no
  // time-out, 0: poll). True when it was signalled.
  bool Wait(int timeout_ms);

  // Waits for any of count events. Returns the lowest index among the
  // events signalled when the wait ends (so an earlier event wins when
  // several are), kTimeout, or kFailed.
  static int WaitAny(Event* const* events, int count, int timeout_ms);

  // Readable while the event is signalled; -1 when there is none.
  int Descriptor() const { return m_fd; }

 private:
  mutable std::mutex m_lock;
  bool m_signalled = false;  // mirrors the eventfd counter (1 or 0)
  const int m_fd;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_EVENT_H_
