// XvfbServer: for tests, an Xvfb server (scripts/setup installs it) for the
// object's lifetime, on a display number of its own choosing and without
// TCP. Spawned() tells whether the program could be run at all; Name() is
// the display (":<number>"), empty when the server did not come up within
// kXvfbStart. The server is ended (SIGTERM, then waited for) with the
// object.
#ifndef POSBRIDGE_TESTSUPPORT_XVFBSERVER_H_
#define POSBRIDGE_TESTSUPPORT_XVFBSERVER_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern "C" char** environ;

namespace testsupport {

inline constexpr std::chrono::milliseconds kXvfbStart{20000};

class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // The server writes its display number to the write end, once it
    // takes connections.
    const int writeEnd = fcntl(fds[1], F_DUPFD, 3);
    const std::string fd = std::to_string(writeEnd);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
                          "-screen", "0", "640x480x24", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    close(writeEnd);
    close(fds[1]);
    std::string number;
    pollfd in{fds[0], POLLIN, 0};
    char c = 0;
    const int wait = static_cast<int>(kXvfbStart.count());
    while (pid_ > 0 && poll(&in, 1, wait) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty() && c == '\n') name_ = ":" + number;
  }
  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Spawned() const { return pid_ > 0; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_XVFBSERVER_H_
