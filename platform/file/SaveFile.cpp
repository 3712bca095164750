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
#include <random>

#include "platform/file/KeepAttributes.h"
#include "platform/file/MayTrustOwner.h"
#include "platform/file/RegularFile.h"

namespace platform {

namespace {

// Links followed before a path counts as a loop (the kernel's limit).
constexpr int kMaxLinks = 40;
// The temporary file's name is the file's own, cut where it would not fit,
// a dot and this many random characters; O_EXCL, not the name, keeps it
// from another's file, so the name need not be hard to guess.
constexpr size_t kRandomCharacters = 6;
constexpr int kTemporaryAttempts = 100;
// A new file is opened as any program opens one, so the umask or the
// folder's default ACL gives it what they give every file the user makes.
constexpr mode_t kNewFileMode = 0666;
// A file that is to replace an old one starts closed to everyone else, so
// that no one opens it before it carries the old file's attributes.
constexpr mode_t kReplacementMode = 0600;
// A byte 10xxxxxx continues a UTF-8 character begun up to three bytes
// before it.
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuation = 0x80;
constexpr size_t kMaxContinuations = 3;
constexpr char kCannotReserve[] = ": the file system cannot reserve room for the new bytes";

// Says why with the system's text, naming `where` first when it is given.
bool Fail(std::string* error, int error_number, const std::string& where = std::string()) {
  *error = std::strerror(error_number);
  if (!where.empty()) *error = where + ": " + *error;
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

// Follows the link at `link` (its lstat in `st`) in the canonical folder
// `folder`, as the kernel follows links where it protects them
// (fs.protected_symlinks): not when another user's link in a sticky folder
// others may write might have been planted there. The next path to look
// up in *next; false with the reason otherwise. `links` counts the links
// followed for one path, up to the kernel's limit.
bool FollowLink(const std::string& folder, const std::string& link, const struct stat& st,
                int* links, std::string* next, std::string* error) {
  if (++*links > kMaxLinks) return Fail(error, ELOOP);
  if (!MayTrustOwner(folder, st.st_uid, SharedFolders::kStickyWorldWritable, error)) {
    if (error->empty()) {
      *error = link + " is a symbolic link of another user (" + std::to_string(st.st_uid) +
               ") in a sticky folder others may write";
    }
    return false;
  }
  std::error_code ec;
  const std::string text = std::filesystem::read_symlink(link, ec).string();
  if (ec) return Fail(error, ec.value());
  // A relative link goes on from the folder that holds it.
  *next = !text.empty() && text[0] == '/' ? text : Join(folder, text);
  return true;
}

// The canonical path of the folder `path` names, every link on the way
// followed by FollowLink. A folder that is missing (or not a folder) is
// named in the reason when a link led there: it is not one the user named.
bool CanonicalFolder(const std::string& path, int* links, std::string* folder,
                     std::string* error) {
  if (path == "/") {
    *folder = path;
    return true;
  }
  if (path == ".") {
    char* working = getcwd(nullptr, 0);
    if (working == nullptr) return Fail(error, errno);
    *folder = working;
    free(working);
    return true;
  }
  std::string parent;
  if (!CanonicalFolder(FolderOf(path), links, &parent, error)) return false;
  const std::string name = NameOf(path);
  if (name.empty() || name == ".") {
    *folder = parent;
    return true;
  }
  if (name == "..") {
    *folder = FolderOf(parent);
    return true;
  }
  const std::string at = Join(parent, name);
  const std::string where = *links > 0 ? at : std::string();
  struct stat st {};
  if (lstat(at.c_str(), &st) != 0) return Fail(error, errno, where);
  if (S_ISLNK(st.st_mode)) {
    std::string next;
    return FollowLink(parent, at, st, links, &next, error) &&
           CanonicalFolder(next, links, folder, error);
  }
  if (!S_ISDIR(st.st_mode)) return Fail(error, ENOTDIR, where);
  *folder = at;
  return true;
}

// Where the bytes go: the canonical path of the file at the end of the
// path's links, each followed by FollowLink. A missing file there (the
// path's own, or where a dangling link points) is named in its folder, as
// open() would create it, and that folder must exist. False with the
// reason otherwise.
bool LinkEnd(const std::string& path, std::string* end, std::string* error) {
  int links = 0;
  std::string current = path;
  for (;;) {
    const std::string name = NameOf(current);
    if (name.empty() || name == "." || name == "..") return Fail(error, EISDIR);
    std::string folder;
    if (!CanonicalFolder(FolderOf(current), &links, &folder, error)) return false;
    const std::string at = Join(folder, name);
    struct stat st {};
    const bool missing = lstat(at.c_str(), &st) != 0;
    if (missing && errno != ENOENT) return Fail(error, errno);
    if (missing || !S_ISLNK(st.st_mode)) {
      *end = at;
      return true;
    }
    if (!FollowLink(folder, at, st, &links, &current, error)) return false;
  }
}

// `name` cut to at most `size` bytes, between characters: a cut inside a
// UTF-8 character goes back to the character's first byte. A name in
// another encoding loses at most three bytes more than it must.
std::string CutName(std::string name, size_t size) {
  if (name.size() <= size) return name;
  size_t cut = size;
  for (size_t back = 0; back < kMaxContinuations && cut > 0; ++back, --cut) {
    if ((static_cast<unsigned char>(name[cut]) & kContinuationMask) != kContinuation) break;
  }
  name.resize(cut);
  return name;
}

std::string RandomCharacters() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string characters(kRandomCharacters, ' ');
  for (char& c : characters) c = kAlphabet[pick(generator)];
  return characters;
}

// Makes the temporary file beside `target`, opened with `mode` (which the
// umask and the folder's default ACL then narrow, as for any new file),
// under a name no file has, as long as the folder's file system allows a
// name to be. Its descriptor and *name; -1 with errno set when none can be
// made.
int MakeTemporary(const std::string& target, mode_t mode, std::string* name) {
  const std::string folder = FolderOf(target);
  long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const size_t room = static_cast<size_t>(name_max) - 1 - kRandomCharacters;
  const std::string stem = Join(folder, CutName(NameOf(target), room)) + ".";
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    *name = stem + RandomCharacters();
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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
  // the open fails instead of waiting for a reader. O_NOFOLLOW: `target` is
  // where the links end, so a link there now was put there since.
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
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
  std::string temporary;
  const int fd = MakeTemporary(target, old != nullptr ? kReplacementMode : kNewFileMode, &temporary);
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
