#include "platform/registry/HiveStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/file/KeepAttributes.h"
#include "platform/file/RegularFile.h"
#include "platform/file/SaveFile.h"
#include "platform/registry/HiveLock.h"
#include "platform/registry/LinkWalk.h"
#include "platform/registry/RegistryOperation.h"

namespace platform {
namespace {

constexpr const char* kMachineFolder = "/var/lib/posbridge/registry";
constexpr const char* kUserSubFolder = "posbridge";
constexpr mode_t kUserFileMode = 0600;
constexpr mode_t kMachineFileMode = 0644;
// A temporary file is "<hive>.reg" + this + six characters from mkstemp.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr size_t kTempRandomLength = 6;

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string UserConfigFolder() {
  std::string base = Getenv("XDG_CONFIG_HOME");
  if (!base.empty()) return base;
  std::string home = Getenv("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return home + "/.config";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

// Says why a hive could not be written, and keeps it as the running
// operation's reason.
void SayCannotWrite(const std::string& path, const std::string& reason) {
  const std::string text = path + ": cannot be written: " + reason;
  std::fprintf(stderr, "registry: %s\n", text.c_str());
  RegistryOperation::Note(text);
}

// True for the name of a temporary file beside the hive file `base`.
bool IsTempName(std::string_view name, std::string_view base) {
  return name.size() == base.size() + kTempInfix.size() + kTempRandomLength &&
         name.substr(0, base.size()) == base &&
         name.substr(base.size(), kTempInfix.size()) == kTempInfix;
}

// Removes the temporary files beside the hive at `path` that no writer
// holds: a writer keeps its file flocked from creation to rename, so a
// file whose lock can be taken was left by a writer that died. Called under
// the hive's lock, which every writer holds while its file exists.
void RemoveStrayTemps(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsTempName(name, base)) continue;
    const std::string temp = entry.path().string();
    const int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
        lstat(temp.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      unlink(temp.c_str());
    }
    close(fd);
  }
}

}  // namespace

HiveStore& HiveStore::Get() {
  static HiveStore* store = new HiveStore();  // never destroyed: used until exit
  return *store;
}

const char* HiveStore::RootName(Hive hive) {
  switch (hive) {
    case Hive::kClassesRoot: return "HKEY_CLASSES_ROOT";
    case Hive::kCurrentUser: return "HKEY_CURRENT_USER";
    case Hive::kLocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  return "";
}

std::string HiveStore::UserFolder() {
  return UserConfigFolder() + "/" + kUserSubFolder;
}

std::string HiveStore::FilePath(Hive hive) {
  const std::string file = std::string(RootName(hive)) + ".reg";
  const std::string folder = Getenv(kFolderVariable);
  if (!folder.empty()) return folder + "/" + file;
  if (hive == Hive::kCurrentUser) return UserFolder() + "/" + file;
  return std::string(kMachineFolder) + "/" + file;
}

const HiveStore::Cached& HiveStore::Refresh(Hive hive, bool verify) {
  Cached& entry = cache_[static_cast<int>(hive)];
  const std::string path = FilePath(hive);
  // The file is opened where the walk ended, past every link it checked.
  const LinkWalk walk = LinkWalk::Follow(path);
  if (!walk.ok()) return Unreadable(entry, hive, path, std::string(), false, walk.reason());
  // Only a file that is not there is missing: a link into a folder we may
  // not enter, or a FIFO in the hive's place, is a hive whose content is
  // unknown.
  RegularFile file = RegularFile::Open(walk.path());
  if (!file.ok()) {
    return Unreadable(entry, hive, path, walk.path(), file.missing(), file.error());
  }
  struct stat st {};
  if (fstat(file.fd(), &st) != 0) {
    return Unreadable(entry, hive, path, walk.path(), false, std::strerror(errno));
  }
  const bool cached = entry.content && entry.exists && !entry.unreadable &&
                      entry.path == path && entry.target == walk.path();
  if (cached && !verify && entry.device == st.st_dev && entry.inode == st.st_ino &&
      entry.size == st.st_size && entry.modified.tv_sec == st.st_mtim.tv_sec &&
      entry.modified.tv_nsec == st.st_mtim.tv_nsec) {
    return entry;
  }
  std::string text;
  if (!file.ReadAll(&text)) {
    return Unreadable(entry, hive, path, walk.path(), false, file.error());
  }
  if (cached && text == entry.text) {
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.modified = st.st_mtim;
    entry.size = st.st_size;
    entry.mode = static_cast<mode_t>(st.st_mode & 07777);
    return entry;
  }
  auto content = std::make_shared<RegistryHive>(RootName(hive));
  const int skipped = content->Parse(text, [&](int line, const std::string& reason) {
    std::fprintf(stderr, "registry: %s: line %d skipped: %s\n", path.c_str(), line,
                 reason.c_str());
  });
  entry = Cached{path, walk.path(), true, st.st_dev, st.st_ino, st.st_mtim, st.st_size,
                 static_cast<mode_t>(st.st_mode & 07777), skipped > 0, false, std::move(text),
                 std::move(content)};
  return entry;
}

const HiveStore::Cached& HiveStore::Unreadable(Cached& entry, Hive hive, const std::string& path,
                                               const std::string& target, bool missing,
                                               const std::string& reason) {
  // Said once, not on every call that finds the file in the same state.
  if (entry.content && entry.path == path && entry.target == target &&
      entry.exists == !missing && entry.unreadable == !missing) {
    return entry;
  }
  entry = Cached{};
  entry.path = path;
  entry.target = target;
  entry.content = std::make_shared<RegistryHive>(RootName(hive));
  if (!missing) {
    std::fprintf(stderr, "registry: %s: cannot be read: %s\n", path.c_str(), reason.c_str());
    entry.exists = true;
    entry.unreadable = true;
  }
  return entry;
}

std::shared_ptr<const RegistryHive> HiveStore::Read(Hive hive) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Refresh(hive).content;
}

bool HiveStore::Writable(Hive hive) { return WhyNotWritable(hive).empty(); }

std::string HiveStore::WhyNotWritable(Hive hive) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Written where its links end; a path that cannot be followed there is
  // never written (Modify refuses it as unreadable).
  const LinkWalk walk = LinkWalk::Follow(FilePath(hive));
  if (!walk.ok()) return walk.reason();
  std::string why;
  WritableLocked(hive, walk.path(), &why);
  return why;
}

void HiveStore::SetReadOnly(Hive hive, bool readOnly) {
  std::lock_guard<std::mutex> lock(mutex_);
  read_only_[static_cast<int>(hive)] = readOnly;
}

bool HiveStore::WritableLocked(Hive hive, const std::string& target, std::string* why) const {
  const auto refused = [why](const std::string& path) {
    const int error_number = errno;
    if (why != nullptr) *why = path + ": " + std::strerror(error_number);
    return false;
  };
  if (read_only_[static_cast<int>(hive)]) {
    if (why != nullptr) *why = std::string(RootName(hive)) + " is read-only for this program";
    return false;
  }
  std::string folder = FolderOf(target);
  if (access(target.c_str(), F_OK) == 0) {
    if (access(target.c_str(), W_OK) != 0) return refused(target);
    return access(folder.c_str(), W_OK) == 0 || refused(folder);
  }
  // The file (and maybe its folder) will be created: the nearest existing
  // folder decides.
  while (access(folder.c_str(), F_OK) != 0 && folder != "/" && folder != ".") {
    folder = FolderOf(folder);
  }
  return access(folder.c_str(), W_OK) == 0 || refused(folder);
}

namespace {

// Says why a hive could not be written (a full disk, the file size limit),
// as a hive that cannot be read is said; the call then fails.
bool CannotWrite(const std::string& path, int error_number) {
  SayCannotWrite(path, std::strerror(error_number));
  return false;
}

}  // namespace

bool HiveStore::Replace(const std::string& path, const std::string& text, mode_t mode,
                        bool backup) {
  RemoveStrayTemps(path);
  std::string temp = path + std::string(kTempInfix) + std::string(kTempRandomLength, 'X');
  const int fd = mkstemp(temp.data());
  if (fd < 0) return CannotWrite(path, errno);
  // Held until the file is renamed or removed: the mark of a live writer.
  auto give_up = [&] {
    const int error_number = errno;
    unlink(temp.c_str());
    close(fd);
    return CannotWrite(path, error_number);
  };
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return give_up();
  // The new file is the old one again: its owner, mode, ACL and extended
  // attributes; where they cannot all be kept, the hive is not replaced.
  struct stat old {};
  const bool kept = stat(path.c_str(), &old) == 0 ? KeepAttributes(path, old, fd)
                                                  : fchmod(fd, mode) == 0;
  if (!kept || !WriteAll(fd, text) || fsync(fd) != 0) return give_up();
  if (backup) {
    // Keep the damaged file as it was: it may hold what we could not read.
    const std::string saved = path + ".bak";
    unlink(saved.c_str());
    if (link(path.c_str(), saved.c_str()) != 0 && !CopyFile(path, saved)) return give_up();
    std::fprintf(stderr, "registry: %s was damaged; the old file is kept as %s\n",
                 path.c_str(), saved.c_str());
  }
  if (rename(temp.c_str(), path.c_str()) != 0) return give_up();
  close(fd);  // written and synced already; closing also drops the lock
  return true;
}

LONG HiveStore::Modify(Hive hive, const Change& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A hive whose content is unknown is refused as such before anything
  // else: no write may take its place.
  const Cached& found = Refresh(hive);
  if (found.unreadable) return ERROR_CANTREAD;
  // A hive behind symbolic links is written where they end, under the lock
  // of that file, whichever link a writer came through; the folders there
  // are made as they would be for the hive's own path.
  const std::string target = found.target;
  if (!WritableLocked(hive, target, nullptr)) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(target), ec);
  if (ec) {
    SayCannotWrite(target, FolderOf(target) + ": " + ec.message());
    return ERROR_CANTWRITE;
  }
  // Those who may write the hive may hold its lock: a new hive will be
  // this user's, with the mode below.
  const bool user_hive = hive == Hive::kCurrentUser;
  struct stat hive_file {};
  if (stat(target.c_str(), &hive_file) != 0) {
    hive_file.st_mode = user_hive ? kUserFileMode : kMachineFileMode;
    hive_file.st_gid = getegid();
  }
  const HiveLock file_lock(target + ".lock", hive_file.st_mode, hive_file.st_gid);
  if (!file_lock.held()) {
    if (!file_lock.given_up()) SayCannotWrite(target, file_lock.reason());
    return ERROR_CANTWRITE;
  }

  const Cached& current = Refresh(hive, /*verify=*/true);
  // What the file holds is unknown: writing would lose it.
  if (current.unreadable) return ERROR_CANTREAD;
  RegistryHive copy = *current.content;
  bool changed = false;
  const LONG result = change(copy, changed);
  if (result != ERROR_SUCCESS || !changed) return result;

  const mode_t mode =
      current.exists ? current.mode : (user_hive ? kUserFileMode : kMachineFileMode);
  if (!Replace(target, copy.Serialize(), mode, current.exists && current.damaged)) {
    return ERROR_CANTWRITE;
  }
  Refresh(hive);
  return ERROR_SUCCESS;
}

}  // namespace platform
