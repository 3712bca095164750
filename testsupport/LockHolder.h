// LockHolder: for tests, another program holding the exclusive flock of a
// file (a hive's lock file) until the object lets it go. A child process,
// which keeps none of the test's descriptors but its own pipes, opens the
// file (for writing, made when it is missing; or, where its user may not
// write it, for reading, which flock takes too), takes the lock,
// says so, and keeps it until the test lets it go or ends. It runs as root
// or, when `user` is given and the test runs as root, as that user, who
// may fail to open the file: held() is then false and error() says why.
#ifndef POSBRIDGE_TESTSUPPORT_LOCKHOLDER_H_
#define POSBRIDGE_TESTSUPPORT_LOCKHOLDER_H_

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/WaitForChild.h"

namespace testsupport {

class LockHolder {
 public:
  // The child's word that it holds the lock; any other byte is an errno.
  static constexpr char kHeld = 'h';

  explicit LockHolder(const std::filesystem::path& path, std::optional<uid_t> user = std::nullopt) {
    int word[2];
    int input[2];
    if (pipe2(word, O_CLOEXEC) != 0) return;
    if (pipe2(input, O_CLOEXEC) != 0) {
      close(word[0]);
      close(word[1]);
      return;
    }
    child_ = fork();
    if (child_ == 0) {
      // Only its own two pipe ends: a copy of another holder's input would
      // keep that holder from seeing its end.
      for (int fd = 3; fd < kMaxDescriptors; ++fd) {
        if (fd != word[1] && fd != input[0]) close(fd);
      }
      const gid_t group = user.value_or(0);
      if (user && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*user) != 0)) {
        _exit(126);
      }
      int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      const char said = fd >= 0 && flock(fd, LOCK_EX) == 0 ? kHeld : static_cast<char>(errno);
      if (write(word[1], &said, 1) != 1) _exit(1);
      char byte;
      while (read(input[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(word[1]);
    close(input[0]);
    input_ = input[1];
    if (child_ < 0) {
      close(word[0]);
      Release();
      return;
    }
    pollfd said{word[0], POLLIN, 0};
    char byte = 0;
    if (poll(&said, 1, kWordMilliseconds) == 1 && read(word[0], &byte, 1) == 1) {
      held_ = byte == kHeld;
      if (!held_) error_ = std::strerror(static_cast<unsigned char>(byte));
    } else {
      error_ = "the holder said nothing";
    }
    close(word[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }
  const std::string& error() const { return error_; }

  // Lets the lock go and waits for the child to end; its exit status, or
  // -1 (see WaitForChild).
  int Release() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (child_ <= 0) return -1;
    const int status = WaitForChild(child_);
    child_ = -1;
    return status;
  }

 private:
  static constexpr int kWordMilliseconds = 60000;
  static constexpr int kMaxDescriptors = 1024;

  pid_t child_ = -1;
  int input_ = -1;
  bool held_ = false;
  std::string error_;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_LOCKHOLDER_H_
