// FileSizeLimit: for tests, the process's file size limit (RLIMIT_FSIZE)
// lowered for the object's lifetime, so that a write past `bytes` fails
// with EFBIG as a write to a full disk fails with ENOSPC: cut short after
// what fits. SIGXFSZ, which the kernel sends with it, is ignored meanwhile.
// Applies to every file the process writes, its output included.
#ifndef POSBRIDGE_TESTSUPPORT_FILESIZELIMIT_H_
#define POSBRIDGE_TESTSUPPORT_FILESIZELIMIT_H_

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_FILESIZELIMIT_H_
