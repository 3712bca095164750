/*
 * Trusts what is found in a folder as fs.protected_symlinks does: the caller's own things, those
 * of the folder's owner, or anything in a folder others may not write.
 */
#include "platform/file/MayTrustOwner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool OthersMayWrite(mode_t folder_mode, SharedFolders shared) {
  if (shared == SharedFolders::kWritableByOthers) return (folder_mode & (S_IWGRP | S_IWOTH)) != 0;
  // The kernel's rule: a folder counts only when it is both sticky and world-writable.
  return (folder_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

}  // namespace

bool MayTrustOwner(const std::string& folder, uid_t owner, SharedFolders shared,
                   std::string* reason) {
  if (owner == geteuid()) return true;
  struct stat holder {};
  if (stat(folder.c_str(), &holder) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  reason->clear();
  if (holder.st_uid == owner) return true;
  return !OthersMayWrite(holder.st_mode, shared);
}

}  // namespace platform
