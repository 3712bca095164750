#include "platform/file/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace platform {

namespace {

// The room added past the size a file claims, and the least it grows by
// once that is filled.
constexpr size_t kReadChunk = 1 << 16;

constexpr char kNoMemory[] = "Not enough memory";

std::string NotRegular(mode_t mode) {
  const char* kind = "a special file";
  if (S_ISDIR(mode)) kind = "a folder";
  if (S_ISFIFO(mode)) kind = "a FIFO";
  if (S_ISCHR(mode)) kind = "a character device";
  if (S_ISBLK(mode)) kind = "a block device";
  if (S_ISSOCK(mode)) kind = "a socket";
  return std::string(kind) + ", not a regular file";
}

std::string LargerThan(size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

// The machine's memory in bytes; a file claiming more can never be held.
size_t MemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return SIZE_MAX;
  const unsigned long long bytes =
      static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
}

}  // namespace

RegularFile RegularFile::Open(const std::string& path) {
  // Looked at before the open, so not even a device's open is attempted;
  // and again on the descriptor, in case the name changed in between.
  struct stat named {};
  if (path.empty()) return RegularFile(-1, std::strerror(ENOENT), true);
  if (stat(path.c_str(), &named) != 0) return RegularFile(-1, std::strerror(errno), errno == ENOENT);
  if (!S_ISREG(named.st_mode)) return RegularFile(-1, NotRegular(named.st_mode));
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return RegularFile(-1, std::strerror(errno), errno == ENOENT);
  RegularFile file(fd, std::string());
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return RegularFile(-1, std::strerror(errno));
  if (!S_ISREG(opened.st_mode)) return RegularFile(-1, NotRegular(opened.st_mode));
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

bool RegularFile::CheckBeforeRead(const std::string& path, std::string* reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  *reason = NotRegular(st.st_mode);
  return false;
}

bool RegularFile::CheckBeforeWrite(const std::string& path, std::string* reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *reason = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  *reason = NotRegular(st.st_mode);
  return false;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)),
      missing_(other.missing_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::move(other.error_);
    missing_ = other.missing_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) close(fd_);
}

int RegularFile::Release() { return std::exchange(fd_, -1); }

bool RegularFile::ReadAll(std::string* bytes, size_t limit) {
  bytes->clear();
  if (fd_ < 0) return false;
  const auto fail = [&](std::string reason) {
    std::string().swap(*bytes);  // gives the room back, not only the length
    error_ = std::move(reason);
    return false;
  };
  // The size the file claims decides a refusal at once and the first room;
  // the read itself goes by what read() gives, on past that room should
  // the file have grown, and short of it should it have shrunk.
  struct stat st {};
  const size_t claimed = fstat(fd_, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  if (claimed > limit) return fail(LargerThan(limit));
  const size_t memory = MemoryBytes();
  if (limit == kNoLimit && claimed > memory) return fail(kNoMemory);
  try {
    // One chunk more than claimed, so the read that finds the end needs no
    // more room.
    size_t room = (claimed <= memory ? claimed : 0) + kReadChunk;
    bytes->resize(room);
    size_t size = 0;
    for (;;) {
      if (size == room) {
        room = size + std::max(size / 2, kReadChunk);
        bytes->resize(room);
      }
      const ssize_t got = read(fd_, bytes->data() + size, room - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(std::strerror(errno));
      size += static_cast<size_t>(got);
      if (size > limit) return fail(LargerThan(limit));
      if (got == 0) break;
    }
    bytes->resize(size);
    if (bytes->capacity() / 2 > size) bytes->shrink_to_fit();
    return true;
  } catch (const std::bad_alloc&) {
    return fail(kNoMemory);
  }
}

}  // namespace platform
