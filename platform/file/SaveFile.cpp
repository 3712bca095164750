#include "platform/file/SaveFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file/KeepAttributes.h"
#include "platform/file/RegularFile.h"

namespace platform {

namespace {

// Links followed before a chain counts as a loop (the kernel's limit).
constexpr int kMaxLinks = 40;
// What mkostemp() replaces with random characters; the temporary file's
// name is the file's own with this after it, cut where it would not fit.
constexpr char kTemporarySuffix[] = ".XXXXXX";
constexpr char kCannotReserve[] = ": the file system cannot reserve room for the new bytes";

bool Fail(std::string* error, int error_number) {
  *error = std::strerror(error_number);
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool Canonical(const std::string& path, std::string* canonical) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  *canonical = real;
  free(real);
  return true;
}

// Where the bytes go: the canonical path of the file at the end of the
// path's chain of links. A missing file there (the path's own, or where a
// dangling link points) is named in its folder, as open() would create
// it, and that folder must exist. False with the reason otherwise.
bool LinkEnd(const std::string& path, std::string* end, std::string* error) {
  if (Canonical(path, end)) return true;
  if (errno != ENOENT) return Fail(error, errno);
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(error, errno);
      break;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (links == kMaxLinks) return Fail(error, ELOOP);
    std::error_code ec;
    const std::string text = std::filesystem::read_symlink(current, ec).string();
    if (ec) return Fail(error, ec.value());
    // A relative link goes on from the folder that holds it.
    current = !text.empty() && text[0] == '/' ? text : Join(FolderOf(current), text);
  }
  const std::string name = NameOf(current);
  if (name.empty() || name == "." || name == "..") return Fail(error, EISDIR);
  std::string folder;
  if (!Canonical(FolderOf(current), &folder)) {
    const int saved = errno;
    Fail(error, saved);
    // Reached through a link: the folder is not one the user named.
    if (current != path) *error = FolderOf(current) + ": " + *error;
    return false;
  }
  *end = Join(folder, name);
  return true;
}

// The temporary file's name beside `target`, as long as the folder's file
// system allows a name to be.
std::string TemporaryName(const std::string& target) {
  const std::string folder = FolderOf(target);
  std::string name = NameOf(target);
  long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const size_t room = static_cast<size_t>(name_max) - (sizeof(kTemporarySuffix) - 1);
  if (name.size() > room) name.resize(room);
  return Join(folder, name) + kTemporarySuffix;
}

// The mode a new file gets: what open() would give it under the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Room on the disk and under the file size limit for `size` bytes of the
// file open at `fd` (whose stat is `st`), taken before the first byte is
// written over the old ones. Where the file system cannot reserve, only
// bytes that go over ones the file already holds are let through. False
// with errno set otherwise (EOPNOTSUPP: the file system cannot reserve).
bool Reserve(int fd, const struct stat& st, size_t size) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  if (size == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
  return errno == EOPNOTSUPP && static_cast<off_t>(size) <= st.st_size;
}

// Writes the bytes over the old ones, for a file a replacement would change
// (a second hard link, another user's file) or cannot replace (no file can
// be made in its folder). Nothing is written unless the room is reserved.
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
  bool ok = Reserve(fd, st, bytes.size()) && WriteAll(fd, bytes) &&
            ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok) return true;
  Fail(error, saved);
  if (saved == EOPNOTSUPP) *error += kCannotReserve;
  return false;
}

enum class Outcome { kSaved, kFailed, kWriteInPlace };

// Writes the bytes to a temporary file beside `target` and renames it over
// it. `old` is the file there now, or null where there is none; when the
// new file cannot be given all it carries, or cannot be made at all, the
// answer is kWriteInPlace.
Outcome Replace(const std::string& target, const struct stat* old, std::string_view bytes,
                std::string* error) {
  std::string temporary = TemporaryName(target);
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail(error, errno);
    return old != nullptr ? Outcome::kWriteInPlace : Outcome::kFailed;
  }
  // Removes the temporary file (closed first while `open`) and says why.
  const auto discard = [&](bool open, Outcome outcome) {
    const int error_number = errno;
    if (open) close(fd);
    unlink(temporary.c_str());
    Fail(error, error_number);
    return outcome;
  };
  if (old != nullptr && !KeepAttributes(target, *old, fd)) return discard(true, Outcome::kWriteInPlace);
  if (old == nullptr && fchmod(fd, NewFileMode()) != 0) return discard(true, Outcome::kFailed);
  if (!WriteAll(fd, bytes) || fdatasync(fd) != 0) return discard(true, Outcome::kFailed);
  if (close(fd) != 0) return discard(false, Outcome::kFailed);
  if (rename(temporary.c_str(), target.c_str()) != 0) return discard(false, Outcome::kFailed);
  return Outcome::kSaved;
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
  std::string target;
  if (!LinkEnd(path, &target, error)) return false;
  struct stat old {};
  if (stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) return Fail(error, errno);
    return Replace(target, nullptr, bytes, error) == Outcome::kSaved;
  }
  // The kernel's answer for the effective ids, ACL entries included.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(error, errno);
  // A replacement would split a second hard link from the file, and would
  // make another user's file this user's own.
  const uid_t user = geteuid();
  if (old.st_nlink > 1 || (user != 0 && old.st_uid != user)) {
    return SaveInPlace(target, bytes, error);
  }
  const Outcome outcome = Replace(target, &old, bytes, error);
  if (outcome == Outcome::kWriteInPlace) return SaveInPlace(target, bytes, error);
  return outcome == Outcome::kSaved;
}

}  // namespace platform
