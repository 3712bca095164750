#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll(); kInfinite stays kInfinite.
int Remaining(int timeout_ms, Clock::time_point deadline) {
  if (timeout_ms == Event::kInfinite) return Event::kInfinite;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Event::Event() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Event::~Event() {
  if (m_fd >= 0) close(m_fd);
}

void Event::Set() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_signalled) return;
  m_signalled = true;
  if (m_fd < 0) return;
  const std::uint64_t one = 1;
  // A write of 1 cannot block or fail on a counter that holds 0.
  [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

void Event::Reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_signalled) return;
  m_signalled = false;
  if (m_fd < 0) return;
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = read(m_fd, &value, sizeof value);
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_signalled;
}

bool Event::Wait(int timeout_ms) {
  Event* self = this;
  return WaitAny(&self, 1, timeout_ms) == 0;
}

int Event::WaitAny(Event* const* events, int count, int timeout_ms) {
  std::vector<pollfd> fds(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (events[i]->m_fd < 0) return kFailed;
    fds[static_cast<size_t>(i)] = {events[i]->m_fd, POLLIN, 0};
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(
                                           timeout_ms > 0 ? timeout_ms : 0);
  for (;;) {
    for (int i = 0; i < count; ++i) {
      if (events[i]->IsSet()) return i;
    }
    const int wait = Remaining(timeout_ms, deadline);
    const int r = poll(fds.data(), fds.size(), wait);
    if (r < 0 && errno != EINTR) return kFailed;
    // A wake-up whose event was reset again before we looked goes round
    // once more with the time that is left.
    if (r == 0 && wait != kInfinite && Remaining(timeout_ms, deadline) == 0) {
      return kTimeout;
    }
  }
}

}  // namespace platform
