#include "platform/registry/HiveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/registry/LinkWalk.h"
#include "platform/registry/RegistryOperation.h"

namespace platform {
namespace {

// The pause between two tries of a held lock grows to this. Short: a
// writer that lets the lock go and takes it again at once leaves a gap of
// well under a millisecond, which a longer pause would miss time after
// time while that writer goes on.
constexpr std::chrono::milliseconds kLongestPause{2};

// Gives the lock file open at `fd` (its stat `st`) the rights `mode` and
// the hive's group, where this user may: the file is ours, or we are root.
// Otherwise, or where they cannot be given, the file keeps what it has and
// the lock is still taken, as before.
void GiveRights(int fd, const struct stat& st, mode_t mode, gid_t hive_group) {
  if (st.st_uid != geteuid() && geteuid() != 0) return;
  // Group rights are for the hive's group only.
  if ((mode & S_IRWXG) != 0 && st.st_gid != hive_group &&
      fchown(fd, static_cast<uid_t>(-1), hive_group) != 0) {
    mode &= ~S_IRWXG;
  }
  if ((st.st_mode & 07777) != mode) fchmod(fd, mode);
}

}  // namespace

mode_t HiveLock::LockMode(mode_t hive_mode) {
  mode_t mode = 0;
  if ((hive_mode & S_IWUSR) != 0) mode |= S_IRUSR | S_IWUSR;
  if ((hive_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
  if ((hive_mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
  return mode;
}

HiveLock::HiveLock(const std::string& path, mode_t hive_mode, gid_t hive_group) {
  if (RegistryOperation::GaveUpOn(path)) {
    given_up_ = true;
    Fail(path + " is held by another program");
    return;
  }
  const mode_t mode = LockMode(hive_mode);
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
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
  GiveRights(fd_, st, mode, hive_group);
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
  using Clock = RegistryOperation::Clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + RegistryOperation::WaitAllowed(kMaxWait);
  std::chrono::milliseconds pause{1};
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Fail(std::strerror(errno));
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      RegistryOperation::Waited(now - start);
      RegistryOperation::GiveUp(path);
      const double seconds = std::chrono::duration<double>(now - start).count();
      return Fail(path + " is held by another program (waited " +
                  std::to_string(std::lround(seconds)) + " s)");
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
  RegistryOperation::Waited(Clock::now() - start);
  return true;
}

}  // namespace platform
