// HiveLock: the exclusive flock a hive writer holds on the hive's lock file
// ("<hive>.reg.lock", beside the file where the hive's links end) while it
// reads the freshest content, changes it and replaces the file. The lock
// file is made when it is missing and never written.
//
// Only those who may write the hive may hold its lock. flock takes any
// descriptor, one opened only for reading too, so a lock file that anyone
// may read could be held by anyone, and every writer would then fail. The
// lock file therefore gives read and write to each class of users (owner,
// group, others) that may write the hive and nothing to the rest, with the
// hive's group: 0600 beside a machine hive of 0644, beside a user's hive of
// 0600. A lock file with other rights (made 0644 by earlier versions) gets
// these from its owner, or root, on their next write.
//
// The lock file is opened without following a symbolic link: a link in its
// place, followed, would make a file wherever it points. A lock file that
// another user may have planted is refused too, by LinkWalk's rule (it
// belongs to neither this user nor the folder's owner, and others may write
// the folder). A lock another program holds is waited for at most kMaxWait,
// or what is left of the RegistryOperation's allowance: a holder that never
// lets go fails each writer after that wait instead of stopping every one
// of them for ever, and an operation that gave up on the lock once fails
// at once.
#ifndef POSBRIDGE_PLATFORM_REGISTRY_HIVELOCK_H_
#define POSBRIDGE_PLATFORM_REGISTRY_HIVELOCK_H_

#include <sys/types.h>

#include <chrono>
#include <string>

namespace platform {

class HiveLock {
 public:
  static constexpr std::chrono::milliseconds kMaxWait{5000};

  // Takes the lock on the file at `path`, the lock of a hive whose mode is
  // `hive_mode` and whose group is `hive_group`; held() says whether it did.
  HiveLock(const std::string& path, mode_t hive_mode, gid_t hive_group);
  ~HiveLock();  // closing the file releases the lock
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;

  // The rights of the lock file of a hive whose mode is `hive_mode`.
  static mode_t LockMode(mode_t hive_mode);

  bool held() const { return fd_ >= 0; }
  // Why the lock was not taken: the system's text, or what refused it
  // ("<path> is a symbolic link", "<path> is held by another program ...").
  const std::string& reason() const { return reason_; }
  // Whether the lock was not tried at all: the running operation gave up
  // on it before, and said so then.
  bool given_up() const { return given_up_; }

 private:
  // Gives up the descriptor with the reason; false.
  bool Fail(std::string reason);
  // Waits for the flock up to kMaxWait (or the operation's allowance);
  // false with the reason when it is not taken.
  bool Wait(const std::string& path);

  int fd_ = -1;
  std::string reason_;
  bool given_up_ = false;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGISTRY_HIVELOCK_H_
