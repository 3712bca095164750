// MayTrustOwner says whether something found in a folder (a symbolic link
// to follow, a lock file to take) may be taken as its owner's choice that
// this user would make too, or may have been planted by another user to
// steer this user's program to a file of the planter's choosing. It is the
// kernel's rule for links (fs.protected_symlinks): what belongs to this
// user (the effective uid) or to the folder's owner is trusted; so is
// anything in a folder no one else may write. Which folders count as ones
// others may write is the caller's choice: the kernel's (sticky and
// world-writable, as /tmp), or any that its group or others may write.
// SaveFile follows links by the first; the registry's hives and their
// locks are kept by the second.
#ifndef POSBRIDGE_PLATFORM_FILE_MAYTRUSTOWNER_H_
#define POSBRIDGE_PLATFORM_FILE_MAYTRUSTOWNER_H_

#include <sys/types.h>

#include <string>

namespace platform {

// The folders where another user may have planted what is found there.
enum class SharedFolders {
  kStickyWorldWritable,  // the kernel's rule for links: /tmp and its like
  kWritableByOthers,     // any folder its group or others may write
};

// Whether what belongs to `owner` in `folder` may be trusted: true when
// owner is this user or the folder's owner, or when `folder` is not one of
// `shared`. Otherwise false, with *reason the system's text when the
// folder cannot be looked at, else empty.
bool MayTrustOwner(const std::string& folder, uid_t owner, SharedFolders shared,
                   std::string* reason);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_FILE_MAYTRUSTOWNER_H_
