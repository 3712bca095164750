// XvfbServer: for tests, an Xvfb server (scripts/setup installs it) for the
// object's lifetime, started as a ChildProcess: on a display number of its
// own choosing, listening on no TCP port and no file. Its lock file
// (/tmp/.X<n>-lock, the server's own, removed when it ends) is what keeps
// servers that tests start side by side on numbers of their own. It does
// not reset when its last client leaves (a reset closes its socket for a
// moment, and a test that connects again then would be refused).
// Spawned() tells whether the program could be run at all; Name() is the
// display (":<number>"), empty when the server did not take connections
// within kXvfbStart, and error() then says why. The server is ended with
// the object (SIGTERM, SIGKILL when that is not enough).
#ifndef POSBRIDGE_TESTSUPPORT_XVFBSERVER_H_
#define POSBRIDGE_TESTSUPPORT_XVFBSERVER_H_

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "testsupport/ChildProcess.h"

namespace testsupport {

inline constexpr std::chrono::seconds kXvfbStart{30};

class XvfbServer {
 public:
  explicit XvfbServer(const std::string& screen = "640x480x24") {
    int fds[2];
    if (pipe(fds) != 0) {
      error_ = "pipe failed";
      return;
    }
    // The server writes its display number to the write end, which it
    // inherits, once it takes connections.
    const std::string fd = std::to_string(fds[1]);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-nolisten", "unix",
                                 "-noreset", "-screen", "0", screen},
        EnvironmentWith({}));
    close(fds[1]);
    if (!server_->started()) {
      close(fds[0]);
      error_ = server_->error();
      return;
    }
    std::string number;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    server_->WaitUntil(
        [&] {
          char c = 0;
          while (read(fds[0], &c, 1) == 1) number += c;
          return !number.empty() && number.back() == '\n';
        },
        kXvfbStart);
    close(fds[0]);
    if (number.empty() || number.back() != '\n') {
      error_ = "Xvfb did not take connections within " + std::to_string(kXvfbStart.count()) +
               " s: " + server_->output();
      return;
    }
    number.pop_back();
    name_ = ":" + number;
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Spawned() const { return server_ != nullptr && server_->started(); }
  const std::string& Name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<ChildProcess> server_;  // stopped by its destructor
  std::string name_;
  std::string error_;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_XVFBSERVER_H_
