// WaitForChild: for tests, waits for a child process the test started, for
// at most a deadline. When the deadline passes first, the child is killed
// by its process id (SIGKILL) and reaped, and the test fails saying so, so
// a test whose child hangs fails instead of hanging with it.
#ifndef POSBRIDGE_TESTSUPPORT_WAITFORCHILD_H_
#define POSBRIDGE_TESTSUPPORT_WAITFORCHILD_H_

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace testsupport {

// Generous: a child of a test that has not ended by then never will.
inline constexpr std::chrono::seconds kChildDeadline{120};

// The child's exit status, or -1 when it did not exit normally (a signal,
// the deadline) or cannot be waited for.
inline int WaitForChild(pid_t child, std::chrono::seconds deadline = kChildDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::chrono::milliseconds pause{1};
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ADD_FAILURE() << "child process " << child << " still running after its deadline of "
                << deadline.count() << " s, killed";
  return -1;
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_WAITFORCHILD_H_
