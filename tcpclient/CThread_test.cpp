/*
 * Tests CThread's life cycle through three small subclasses: one that counts its passes, one that
 * blocks in Run until released, and one that deletes itself. Each test starts a thread, waits with
 * bounded polling (WaitUntil) instead of fixed sleeps, and checks what Start, Stop and Resume
 * return and whether a handle remains. CountingThread returns nonzero from Run to ask for another
 * pass. StuckThread ignores the stop request, so Stop has to give up at its deadline.
 * SelfDeletingThread sets m_autoDelete before Start, so the test never deletes it.
 */
#include "tcpclient/CThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tcpclient/TestSupport.h"

namespace {

using testsupport::Clock;
using testsupport::SecondsSince;
using testsupport::WaitUntil;

// Counts passes; ends by itself after `passes_` passes (0: never).
class CountingThread : public CThread {
 public:
  explicit CountingThread(int passes) : passes_(passes) {}
  // Stopping in the derived destructor ends the worker before runs_ and after_runs_, which Run and
  // AfterRun touch, are destroyed.
  ~CountingThread() override { Stop(); }

  int runs() const { return runs_.load(); }
  int after_runs() const { return after_runs_.load(); }

 protected:
  int Run() override {
    const int done = ++runs_;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Nonzero asks for another pass. With passes_ 3, done goes 1, 2, 3 and the results are 1, 1,
    // 0, so there are exactly three passes; with passes_ 0 the loop never ends by itself.
    return passes_ == 0 || done < passes_;
  }
  void AfterRun() override { ++after_runs_; }

 private:
  const int passes_;
  std::atomic<int> runs_{0};
  std::atomic<int> after_runs_{0};
};

TEST(CThreadTest, StopWithoutThreadReturnsZero) {
  CountingThread thread(0);
  EXPECT_EQ(thread.Stop(), 0);
  EXPECT_EQ(thread.Resume(), 0u);
  ASSERT_EQ(thread.Start(0), 1);
  EXPECT_EQ(thread.Stop(), 1);
  EXPECT_FALSE(thread.HasThread());
  EXPECT_EQ(thread.Stop(), 0);  // already stopped
}

TEST(CThreadTest, LoopEndsWhenRunReturnsZero) {
  CountingThread thread(3);
  ASSERT_EQ(thread.Start(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }, 5000));
  EXPECT_EQ(thread.runs(), 3);
  EXPECT_EQ(thread.after_runs(), 2);  // between passes only
  EXPECT_TRUE(thread.HasThread());    // the handle waits for Stop
  const auto start = Clock::now();
  EXPECT_EQ(thread.Stop(), 1);
  // Stop of a thread whose loop has already ended is expected to return almost at once, not to
  // wait for any deadline.
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_FALSE(thread.HasThread());
}

TEST(CThreadTest, StartReplacesOnlyAnEndedThread) {
  CountingThread thread(2);
  ASSERT_EQ(thread.Start(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }, 5000));
  ASSERT_EQ(thread.Start(0), 1);  // the ended thread is released first
  // The first thread made 2 passes, and runs_ is not reset, so the new thread's first pass has
  // done 3 >= passes_ 2 and ends at once: runs() reaches exactly 3.
  EXPECT_TRUE(WaitUntil([&] { return thread.runs() == 3; }, 5000));  // it ran again
  EXPECT_EQ(thread.Stop(), 1);

  CountingThread endless(0);
  ASSERT_EQ(endless.Start(0), 1);
  EXPECT_EQ(endless.Start(0), 0);  // still running: left alone
  EXPECT_TRUE(endless.IsRunning());
  EXPECT_EQ(endless.Stop(), 1);
}

TEST(CThreadTest, StartAfterStopRunsAgain) {
  CountingThread thread(0);
  ASSERT_EQ(thread.Start(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return thread.runs() > 0; }, 5000));
  EXPECT_EQ(thread.Stop(), 1);
  const int before = thread.runs();
  ASSERT_EQ(thread.Start(0), 1);  // the stop request is reset
  // Needing more than two further passes shows that the loop keeps going after the restart, not
  // just a single pass.
  EXPECT_TRUE(WaitUntil([&] { return thread.runs() > before + 2; }, 5000));
  EXPECT_EQ(thread.Stop(), 1);
}

TEST(CThreadTest, SuspendedThreadWaitsForResume) {
  CountingThread thread(0);
  ASSERT_EQ(thread.Start(CThread::CREATE_SUSPENDED), 1);
  // Gives the thread time to run a pass if it had not been created suspended.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(thread.runs(), 0);
  EXPECT_EQ(thread.Resume(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return thread.runs() > 0; }, 5000));
  // The thread is no longer suspended, so a second Resume is expected to return 0.
  EXPECT_EQ(thread.Resume(), 0u);
  EXPECT_EQ(thread.Stop(), 1);
}

TEST(CThreadTest, StopOfSuspendedThreadLetsItEnd) {
  CountingThread thread(0);
  ASSERT_EQ(thread.Start(CThread::CREATE_SUSPENDED), 1);
  EXPECT_EQ(thread.Stop(), 1);  // resumes it, so it can see the request
  EXPECT_FALSE(thread.HasThread());
  EXPECT_LE(thread.runs(), 1);  // at most the pass already under way
}

// Blocks in Run() until released, whatever the stop request says.
class StuckThread : public CThread {
 public:
  // Releasing before Stop lets Run return at once, so destruction does not wait out the whole stop
  // deadline.
  ~StuckThread() override {
    Release();
    Stop();
  }
  // Notifies under the lock: once released, the thread may end and free
  // the object at any moment.
  void Release() {
    std::lock_guard<std::mutex> guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  bool entered() {
    std::lock_guard<std::mutex> guard(lock_);
    return entered_;
  }
  std::atomic<int>* finished_flag = nullptr;

 protected:
  int Run() override {
    std::unique_lock<std::mutex> lock(lock_);
    entered_ = true;
    // Waits only on released_, so a stop request alone never ends this pass.
    changed_.wait(lock, [&] { return released_; });
    // Counts the finished pass, so the test can see that Run really returned after the object lost
    // its last outside owner.
    if (finished_flag) ++*finished_flag;
    return 0;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

TEST(CThreadTest, StuckThreadIsDetachedAfterDeadlineAndKeptAlive) {
  std::atomic<int> finished{0};
  // Held by a shared_ptr so that the weak_ptr `watch` can show when the last owner of the object
  // lets go.
  auto thread = std::make_shared<StuckThread>();
  thread->finished_flag = &finished;
  std::weak_ptr<StuckThread> watch = thread;
  ASSERT_EQ(thread->Start(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return thread->entered(); }, 5000));

  const auto start = Clock::now();
  EXPECT_EQ(thread->Stop(), 1);
  const double waited = SecondsSince(start);
  // Stop is expected to take about THREAD_STOP_TIMEOUT_MS: at least half a second less, and less
  // than five seconds more.
  EXPECT_GE(waited, CThread::THREAD_STOP_TIMEOUT_MS / 1000.0 - 0.5);
  EXPECT_LT(waited, CThread::THREAD_STOP_TIMEOUT_MS / 1000.0 + 5.0);
  EXPECT_FALSE(thread->HasThread());

  // The owner lets go; the detached thread still holds the object.
  StuckThread* raw = thread.get();
  thread.reset();
  ASSERT_FALSE(watch.expired());
  raw->Release();
  // Once released, Run returns 0, the detached thread ends and lets go of the object, and watch
  // expires.
  EXPECT_TRUE(WaitUntil([&] { return watch.expired(); }, 10000));
  EXPECT_EQ(finished.load(), 1);
}

class SelfDeletingThread : public CThread {
 public:
  explicit SelfDeletingThread(std::atomic<bool>* deleted) : deleted_(deleted) {
    // Set in the constructor, before Start, so the thread itself deletes the object once Run
    // returns 0.
    m_autoDelete = true;
  }
  ~SelfDeletingThread() override { *deleted_ = true; }

 protected:
  int Run() override { return 0; }

 private:
  std::atomic<bool>* deleted_;
};

TEST(CThreadTest, AutoDeletingThreadDeletesItself) {
  std::atomic<bool> deleted{false};
  // Never deleted here; the destructor's flag shows that the thread did it.
  auto* thread = new SelfDeletingThread(&deleted);
  ASSERT_EQ(thread->Start(0), 1);
  EXPECT_TRUE(WaitUntil([&] { return deleted.load(); }, 5000));
}

}  // namespace
