#include "platform/registry/HiveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/registry/LinkWalk.h"

namespace platform {
namespace {

constexpr mode_t kLockFileMode = 0644;
// The pause between two tries of a held lock grows to this. Short: a
// writer that lets the lock go and takes it again at once leaves a gap of
// well under a millisecond, which a longer pause would miss time after
// time while that writer goes on.
constexpr std::chrono::milliseconds kLongestPause{2};

}  // namespace

HiveLock::HiveLock(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
  if (fd_ < 0) {
    const int error_number = errno;
    struct stat st {};
    if (error_number == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      Fail(path + " is a symbolic link");
      return;
    }
    Fail(std::strerror(error_number));
    return;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    Fail(std::strerror(errno));
    return;
  }
  std::string reason;
  if (!LinkWalk::MayTrust(std::filesystem::path(path).parent_path(), st.st_uid, &reason)) {
    Fail(reason.empty() ? path + " belongs to another user (" + std::to_string(st.st_uid) +
                              ") in a folder others may write"
                        : reason);
    return;
  }
  Wait(path);
}

HiveLock::~HiveLock() {
  if (fd_ >= 0) close(fd_);
}

bool HiveLock::Fail(std::string reason) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  reason_ = std::move(reason);
  return false;
}

bool HiveLock::Wait(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kMaxWait;
  std::chrono::milliseconds pause{1};
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Fail(std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) {
      return Fail(path + " is held by another program (waited " +
                  std::to_string(kMaxWait.count() / 1000) + " s)");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  return true;
}

}  // namespace platform
