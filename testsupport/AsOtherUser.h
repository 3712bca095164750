// AsOtherUser: for tests of permissions, which root passes whatever they
// say. Runs `body` in a child process that is not root (user and group
// `user`, kNobody unless named, when the test runs as root; the test's own
// user otherwise) and gives body's return value as the child's exit
// status, or -1 when the child did not exit normally. Assertions inside
// body do not reach the test: body says what it found through its return
// value. A body still running after `limit` is killed, and the test fails
// saying so.
#ifndef POSBRIDGE_TESTSUPPORT_ASOTHERUSER_H_
#define POSBRIDGE_TESTSUPPORT_ASOTHERUSER_H_

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "testsupport/WaitForChild.h"

namespace testsupport {

inline constexpr uid_t kNobody = 65534;

inline int AsOtherUser(const std::function<int()>& body,
                       std::chrono::seconds limit = kChildDeadline, uid_t user = kNobody) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) {
      _exit(126);
    }
    _exit(body());
  }
  return WaitForChild(child, limit);
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_ASOTHERUSER_H_
