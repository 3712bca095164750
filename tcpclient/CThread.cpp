#include "tcpclient/CThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// Shared by the object and its thread, so that whichever ends last frees it.
struct CThread::ThreadState {
  std::mutex lock;
  std::condition_variable changed;
  bool published = false;       // Start has stored the handle
  unsigned long suspend_count = 0;
  bool finished = false;        // the loop has ended
  std::shared_ptr<void> lifeline;  // set when the thread is detached
  std::thread thread;
};

CThread::CThread() = default;

CThread::~CThread() { Stop(); }

int CThread::Start(unsigned flags) {
  if (m_hThread) {
    // A loop that ended by itself leaves its thread to be released here;
    // a thread that still runs is never replaced.
    if (IsRunning()) return 0;
    WaitForExit();
  }
  m_stop.store(0);
  auto state = std::make_shared<ThreadState>();
  state->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
  try {
    state->thread = std::thread(&CThread::ThreadProc, this, state);
  } catch (const std::system_error&) {
    return 0;
  }
  if (m_autoDelete) state->thread.detach();
  m_hThread = state;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->published = true;
  }
  state->changed.notify_all();
  return 1;
}

int CThread::Stop() {
  if (!m_hThread) return 0;
  Resume();
  RequestStop();
  WaitForExit();
  return 1;
}

void CThread::WaitForExit() {
  if (!m_hThread) return;
  std::shared_ptr<ThreadState> state = std::move(m_hThread);
  std::unique_lock<std::mutex> lock(state->lock);
  const bool ended = state->changed.wait_for(
      lock, std::chrono::milliseconds(THREAD_STOP_TIMEOUT_MS),
      [&] { return state->finished; });
  if (!ended) state->lifeline = Lifeline();
  if (ended || !state->lifeline) {
    // Ended, or nothing could keep its data alive: wait it out.
    state->changed.wait(lock, [&] { return state->finished; });
    lock.unlock();
    state->thread.join();
    return;
  }
  lock.unlock();
  state->thread.detach();
}

unsigned long CThread::Resume() {
  if (!m_hThread) return 0;
  ThreadState& state = *m_hThread;
  unsigned long previous;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    previous = state.suspend_count;
    if (state.suspend_count > 0) --state.suspend_count;
  }
  state.changed.notify_all();
  return previous;
}

void CThread::Delete() { delete this; }

bool CThread::IsRunning() const {
  if (!m_hThread) return false;
  std::lock_guard<std::mutex> guard(m_hThread->lock);
  return !m_hThread->finished;
}

std::shared_ptr<void> CThread::Lifeline() { return weak_from_this().lock(); }

int CThread::ThreadLoop() {
  while (!StopRequested()) {
    if (Run() == 0) break;
    AfterRun();
  }
  return 0;
}

void CThread::ThreadProc(CThread* self, std::shared_ptr<ThreadState> state) {
  {
    std::unique_lock<std::mutex> lock(state->lock);
    state->changed.wait(lock, [&] {
      return state->published && state->suspend_count == 0;
    });
  }
  self->ThreadLoop();
  if (self->m_autoDelete) {
    // Nobody waits for this thread: it releases its own handle.
    self->m_hThread.reset();
    self->Delete();
    return;
  }
  std::shared_ptr<void> lifeline;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->finished = true;
    lifeline = std::move(state->lifeline);
  }
  state->changed.notify_all();
  // `self` may be gone from here on; dropping the lifeline may destroy it.
}
