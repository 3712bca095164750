#include "platform/SaveFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/RegularFile.h"

namespace platform {

namespace {

bool Fail(std::string* error, int error_number) {
  *error = std::strerror(error_number);
  return false;
}

// Where the bytes go: the end of the chain of links when the path is one.
std::string Resolved(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved(real);
  free(real);
  return resolved;
}

// The mode a new file gets: what open() would give it under the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool SaveInPlace(const std::string& target, std::string_view bytes, std::string* error) {
  // O_NONBLOCK: should a FIFO have taken the file's place since the check,
  // the open fails instead of waiting for a reader.
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(error, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = "not a regular file";
    return false;
  }
  bool ok = WriteAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  return ok || Fail(error, saved);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool SaveFile(const std::string& path, std::string_view bytes, std::string* error) {
  if (!RegularFile::CheckBeforeWrite(path, error)) return false;
  const std::string target = Resolved(path);
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && old.st_nlink > 1) return SaveInPlace(target, bytes, error);

  std::string temporary = target + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // A folder the user may not write, around a file the user may.
    if (exists && access(target.c_str(), W_OK) == 0) return SaveInPlace(target, bytes, error);
    return Fail(error, errno);
  }
  const auto discard = [&](int error_number) {
    close(fd);
    unlink(temporary.c_str());
    return Fail(error, error_number);
  };
  if (fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode()) != 0) return discard(errno);
  if (exists && geteuid() == 0 && fchown(fd, old.st_uid, old.st_gid) != 0) return discard(errno);
  if (!WriteAll(fd, bytes) || fdatasync(fd) != 0) return discard(errno);
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(temporary.c_str());
    return Fail(error, saved);
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    unlink(temporary.c_str());
    return Fail(error, saved);
  }
  return true;
}

}  // namespace platform
