/*
 * Opens files a user named without ever blocking on a FIFO or device. The path is checked with
 * stat before opening and the descriptor with fstat after it, and any failure is carried as text
 * in the object. The descriptor is owned, moved rather than copied, and closed by the destructor
 * unless Release hands it over. ReadAll then reads it to its end in fixed-size chunks.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Bytes asked of read() at a time.
constexpr size_t kReadChunk = 1 << 16;

// A mode matches at most one of these tests, so their order does not matter; stat follows links,
// so a link is never the kind reported.
std::string NotRegular(mode_t mode) {
  const char* kind = "a special file";
  if (S_ISDIR(mode)) kind = "a folder";
  if (S_ISFIFO(mode)) kind = "a FIFO";
  if (S_ISCHR(mode)) kind = "a character device";
  if (S_ISBLK(mode)) kind = "a block device";
  if (S_ISSOCK(mode)) kind = "a socket";
  return std::string(kind) + ", not a regular file";
}

}  // namespace

RegularFile RegularFile::Open(const std::string& path) {
  // Looked at before the open, so not even a device's open is attempted;
  // and again on the descriptor, in case the name changed in between.
  struct stat named {};
  // Gives the text for ENOENT without calling stat, as the test for "" expects.
  if (path.empty()) return RegularFile(-1, std::strerror(ENOENT));
  if (stat(path.c_str(), &named) != 0) return RegularFile(-1, std::strerror(errno));
  if (!S_ISREG(named.st_mode)) return RegularFile(-1, NotRegular(named.st_mode));
  // O_NONBLOCK keeps a FIFO swapped in after the stat from holding the open; O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return RegularFile(-1, std::strerror(errno));
  // Wrapped at once so that every early return below closes fd in this object's destructor.
  RegularFile file(fd, std::string());
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return RegularFile(-1, std::strerror(errno));
  if (!S_ISREG(opened.st_mode)) return RegularFile(-1, NotRegular(opened.st_mode));
  const int flags = fcntl(fd, F_GETFL);
  // Reads then block as fd() promises; if F_GETFL fails, the descriptor stays non-blocking.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

bool RegularFile::CheckTarget(const std::string& path, std::string* reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    // A missing file may be created; *reason is left untouched on every true result.
    if (errno == ENOENT) return true;
    *reason = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  *reason = NotRegular(st.st_mode);
  return false;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) close(fd_);
}

// Afterwards ok() is false and the destructor closes nothing.
int RegularFile::Release() { return std::exchange(fd_, -1); }

bool RegularFile::ReadAll(std::string* bytes) {
  bytes->clear();
  if (fd_ < 0) return false;
  struct stat st {};
  // Room for the whole file and the read that finds its end.
  if (fstat(fd_, &st) == 0 && st.st_size > 0) bytes->reserve(static_cast<size_t>(st.st_size) + kReadChunk);
  for (;;) {
    const size_t old_size = bytes->size();
    // Grown by a whole chunk before read and cut back to what arrived, so a short read leaves no
    // stray bytes.
    bytes->resize(old_size + kReadChunk);
    const ssize_t got = read(fd_, bytes->data() + old_size, kReadChunk);
    if (got < 0 && errno == EINTR) {
      bytes->resize(old_size);
      continue;
    }
    if (got < 0) {
      error_ = std::strerror(errno);
      bytes->clear();
      return false;
    }
    bytes->resize(old_size + static_cast<size_t>(got));
    // Only end of file stops the loop, so a short read from a signal just reads again.
    if (got == 0) return true;
  }
}

}  // namespace platform
