// HiveLock: the exclusive flock a hive writer holds on the hive's lock file
// ("<hive>.reg.lock", beside the file where the hive's links end) while it
// reads the freshest content, changes it and replaces the file. The lock
// file is made when it is missing and never written.
//
// The lock file is opened without following a symbolic link: a link in its
// place, followed, would make a file wherever it points. A lock file that
// another user may have planted is refused too, by LinkWalk's rule (it
// belongs to neither this user nor the folder's owner, and others may write
// the folder). A lock another program holds is waited for at most kMaxWait:
// a holder that never lets go fails each writer after that wait instead of
// stopping every one of them for ever.
#ifndef POSBRIDGE_PLATFORM_REGISTRY_HIVELOCK_H_
#define POSBRIDGE_PLATFORM_REGISTRY_HIVELOCK_H_

#include <chrono>
#include <string>

namespace platform {

class HiveLock {
 public:
  static constexpr std::chrono::milliseconds kMaxWait{5000};

  // Takes the lock on the file at `path`; held() says whether it did.
  explicit HiveLock(const std::string& path);
  ~HiveLock();  // closing the file releases the lock
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Why the lock was not taken: the system's text, or what refused it
  // ("<path> is a symbolic link", "<path> is held by another program ...").
  const std::string& reason() const { return reason_; }

 private:
  // Gives up the descriptor with the reason; false.
  bool Fail(std::string reason);
  // Waits for the flock up to kMaxWait; false with the reason when it is
  // not taken.
  bool Wait(const std::string& path);

  int fd_ = -1;
  std::string reason_;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGISTRY_HIVELOCK_H_
