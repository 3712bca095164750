// LinkWalk follows a path to the file it names as the kernel does, one name
// at a time, and gives that file's canonical path: every symbolic link met
// on the way (for a folder or for the file) is followed, and "." and ".."
// are taken where they stand, so the result holds no link and no dot
// however long the links' texts were. Folders and a file that do not
// exist yet are passed through as named: the result is where a write
// would create them.
//
// A link is followed only when it belongs to this user or to the owner of
// the folder that holds it, or when no one else may write that folder
// (neither its group nor others). This is the kernel's rule for links in
// sticky world-writable folders, applied to every folder: wherever other
// users may write, any of them could have planted the link to make this
// user's program read or replace a file of the link's choosing.
#ifndef POSBRIDGE_PLATFORM_REGISTRY_LINKWALK_H_
#define POSBRIDGE_PLATFORM_REGISTRY_LINKWALK_H_

#include <sys/types.h>

#include <string>

namespace platform {

class LinkWalk {
 public:
  // Links followed before a walk counts as a loop (the kernel's limit).
  static constexpr int kMaxLinks = 40;

  static LinkWalk Follow(const std::string& path);

  // The rule above for anything in `folder` that belongs to `owner`: true
  // when owner is this user or the folder's owner, or when no one else may
  // write the folder. Otherwise false, with *reason the system's text when
  // the folder cannot be looked at, else empty.
  static bool MayTrust(const std::string& folder, uid_t owner, std::string* reason);

  // Whether the walk reached its end; otherwise reason() says why not.
  bool ok() const { return ok_; }
  // The canonical path where the walk ended (when ok()).
  const std::string& path() const { return path_; }
  // The system's text for a failed step (strerror: "Permission denied",
  // "Too many levels of symbolic links", "Not a directory"...), or which
  // link was refused and why.
  const std::string& reason() const { return reason_; }

 private:
  LinkWalk(bool ok, std::string path, std::string reason)
      : ok_(ok), path_(std::move(path)), reason_(std::move(reason)) {}

  bool ok_;
  std::string path_;
  std::string reason_;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGISTRY_LINKWALK_H_
