// RunCommand: for tests, runs a command line through the shell and gives
// its exit status (-1 when it did not exit normally) and what it printed on
// both outputs.
//
// Every command has a deadline. The command runs in a process group of its
// own; when the deadline passes, the whole group is killed, the test fails
// saying which command it was, and the status is -1. A command that hangs
// therefore costs a test its deadline, never the whole run.
#ifndef POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_
#define POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace testsupport {

// Long enough for a windowed program under the sanitizers; a command that
// is expected to take longer names its own deadline.
inline constexpr std::chrono::seconds kCommandDeadline{120};

namespace internal {

// Waits for `pid`; after `deadline` kills its process group first.
inline int WaitWithDeadline(pid_t pid, std::chrono::steady_clock::time_point deadline,
                            bool* killed) {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      *killed = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    usleep(10000);
  }
}

}  // namespace internal

inline int RunCommand(const std::string& command, std::string* output,
                      std::chrono::seconds limit = kCommandDeadline) {
  output->clear();
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return -1;
  }
  if (child == 0) {
    setpgid(0, 0);
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(child, child);  // also here, so the group exists before any kill
  close(pipe_fds[1]);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{pipe_fds[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // every writer has closed the pipe
    output->append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  // The output ended; the shell may still be on its way out.
  const int status = internal::WaitWithDeadline(child, deadline, &killed);
  if (killed) {
    ADD_FAILURE() << "command still running after its deadline of " << limit.count()
                  << " s, killed: " << command;
    output->append("\n[killed after the deadline of " + std::to_string(limit.count()) + " s]\n");
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_
