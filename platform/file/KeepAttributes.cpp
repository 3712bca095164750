/*
 * Copies an old file's owner, group, mode and extended attributes onto an open new file, then
 * re-reads them by fstat to prove the kernel kept them. Names lists attribute names through a path
 * or a descriptor, Value fetches one value by path, and CopyExtendedAttributes first strips the
 * names only the new file has, then sets each old value. KeepAttributes runs the steps in order:
 * owner, then mode, then attributes.
 */
#include "platform/file/KeepAttributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Permission bits with setuid, setgid and sticky; the file-type bits are left out.
constexpr mode_t kModeBits = 07777;

// The names of a file's extended attributes, through `list` (listxattr on a
// path, flistxattr on a descriptor). A file system without them has none.
template <typename List>
bool Names(List list, std::vector<std::string>* names) {
  names->clear();
  std::string buffer;
  for (;;) {
    // A null buffer only asks the size; ENOTSUP means the file system keeps no attributes, which
    // counts as an empty list.
    const ssize_t size = list(nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    buffer.resize(static_cast<size_t>(size));
    const ssize_t got = list(buffer.data(), buffer.size());
    if (got < 0 && errno == ERANGE) continue;  // grew in between
    if (got < 0) return false;
    buffer.resize(static_cast<size_t>(got));
    break;
  }
  std::string_view rest(buffer);
  // The list is names each ended by a NUL, so rest is empty after the last one; "user.a\0user.b\0"
  // gives two names.
  while (!rest.empty()) {
    const size_t end = rest.find('\0');
    names->emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

bool Value(const std::string& path, const std::string& name, std::string* value) {
  for (;;) {
    const ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value->resize(static_cast<size_t>(size));
    const ssize_t got = getxattr(path.c_str(), name.c_str(), value->data(), value->size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    value->resize(static_cast<size_t>(got));
    return true;
  }
}

bool CopyExtendedAttributes(const std::string& old_path, int fd) {
  std::vector<std::string> old_names;
  std::vector<std::string> new_names;
  if (!Names([&](char* list, size_t size) { return listxattr(old_path.c_str(), list, size); },
             &old_names) ||
      !Names([&](char* list, size_t size) { return flistxattr(fd, list, size); }, &new_names)) {
    return false;
  }
  for (const std::string& name : new_names) {
    if (std::find(old_names.begin(), old_names.end(), name) != old_names.end()) continue;
    // Drops what only the new file carries, such as an ACL taken from its folder's default.
    if (fremovexattr(fd, name.c_str()) != 0) return false;
  }
  std::string value;
  for (const std::string& name : old_names) {
    if (!Value(old_path, name, &value)) return false;
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace

bool KeepAttributes(const std::string& old_path, const struct stat& old, int fd) {
  const bool root = geteuid() == 0;
  // An owner of -1 leaves the owner as it is, for callers that are not root.
  if (fchown(fd, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0) return false;
  if (fchmod(fd, old.st_mode & kModeBits) != 0) return false;
  if (!CopyExtendedAttributes(old_path, fd)) return false;
  struct stat now {};
  if (fstat(fd, &now) != 0) return false;
  // A bit or group the kernel dropped without an error fails here, as EPERM.
  if ((now.st_mode & kModeBits) != (old.st_mode & kModeBits) || now.st_gid != old.st_gid ||
      (root && now.st_uid != old.st_uid)) {
    errno = EPERM;
    return false;
  }
  return true;
}

}  // namespace platform
