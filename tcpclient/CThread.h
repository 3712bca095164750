// CThread runs one virtual operation, Run(), over and over on a thread of
// its own until Run() returns 0 or a stop is requested, and can be stopped
// from another thread within a bounded time.
//
//   Start(flags)  resets the stop request and starts the thread (flags 0
//                 runs it at once; CREATE_SUSPENDED holds it until Resume).
//   Stop()        asks the loop to end and waits for the thread for at most
//                 THREAD_STOP_TIMEOUT_MS; 0 when there was no thread, else 1.
//
// The stop request is tested only between two passes of Run(); a Run() that
// blocks must be woken by the subclass's own means.
//
// A thread cannot be killed safely on POSIX, so a thread that has not ended
// by the deadline is detached instead, and what it touches is kept alive
// until it ends: Lifeline() names that. By default it is the object itself,
// which must then be owned by a std::shared_ptr; an object that is not (or
// whose last owner is already gone, as in its destructor) has no lifeline,
// and Stop then waits for its thread for as long as it takes. Owners should
// therefore call Stop() before they drop their reference.
//
// A subclass whose Run() uses its own members must call Stop() in its own
// destructor: the base destructor's Stop() comes too late for them. Stop()
// is never called on the object's own thread.
#ifndef POSBRIDGE_TCPCLIENT_CTHREAD_H_
#define POSBRIDGE_TCPCLIENT_CTHREAD_H_

#include <atomic>
#include <memory>

class CThread : public std::enable_shared_from_this<CThread> {
 public:
  // How long Stop() waits for the thread before detaching it.
  static constexpr int THREAD_STOP_TIMEOUT_MS = 10000;
  // Start flag: create the thread suspended, to run after Resume().
  static constexpr unsigned CREATE_SUSPENDED = 0x4;

  CThread();
  virtual ~CThread();

  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts the thread; 1 on success, 0 when it could not be created (the
  // object stays usable). A thread whose loop has ended is released first;
  // while the thread still runs, Start returns 0 and changes nothing.
  int Start(unsigned flags);

  // 0 when there is no thread. Otherwise resumes it, raises the stop
  // request, waits (WaitForExit) and returns 1.
  int Stop();

  // Waits up to THREAD_STOP_TIMEOUT_MS for the thread to end, then joins it,
  // or detaches it when it is still running; either way the object has no
  // thread afterwards. Nothing when there is no thread.
  void WaitForExit();

  // Lets a suspended thread run; returns the previous suspend count (0 when
  // there is no thread or it was not suspended).
  unsigned long Resume();

  // Destroys the object; nothing on a null object. Used by auto-deleting
  // threads; objects held by a std::shared_ptr are never Delete()d.
  virtual void Delete();

  // True from Start until the thread has been waited for (or detached).
  bool HasThread() const { return m_hThread != nullptr; }
  // True while the thread's loop has not ended yet.
  bool IsRunning() const;

 protected:
  // One pass of the thread's work: nonzero asks to be called again.
  virtual int Run() = 0;
  // Called between two passes of Run().
  virtual void AfterRun() {}
  // What a detached thread needs kept alive (see above); null: cannot be.
  virtual std::shared_ptr<void> Lifeline();

  bool StopRequested() const { return m_stop.load() != 0; }
  void RequestStop() { m_stop.fetch_add(1); }

  // When true, the thread deletes its own object once its loop has ended.
  bool m_autoDelete = false;

 private:
  struct ThreadState;

  int ThreadLoop();
  static void ThreadProc(CThread* self, std::shared_ptr<ThreadState> state);

  std::shared_ptr<ThreadState> m_hThread;  // null: no thread
  std::atomic<long> m_stop{0};             // only zero or non-zero matters
};

#endif  // POSBRIDGE_TCPCLIENT_CTHREAD_H_
