// KeepAttributes gives a new file, about to take an old file's place, what
// the old one carried besides its bytes, so that the replacement is that
// file again and no one may do more with it than before:
//   - its group, and its owner when the caller is root (only root may give
//     a file away; a change of owner clears setuid and setgid, so it comes
//     first);
//   - its mode, the setuid, setgid and sticky bits included;
//   - its extended attributes (user.* and the rest this caller may set),
//     the ACL among them (system.posix_acl_access, set after the mode: the
//     mode's group bits are the ACL's mask, so the group entry keeps its
//     own bits), and none the old file lacked (such as an ACL the new
//     file took from its folder's default).
// Both SaveFile and the registry's hive writer replace files through it.
#ifndef POSBRIDGE_PLATFORM_FILE_KEEPATTRIBUTES_H_
#define POSBRIDGE_PLATFORM_FILE_KEEPATTRIBUTES_H_

#include <sys/stat.h>

#include <string>

namespace platform {

// Gives the file open at `fd` the attributes of the file at `old_path`,
// whose stat is `old`. False with errno set when any of them could not be
// given (EPERM when the kernel silently left a mode bit or the group
// otherwise): the new file then must not replace the old one.
bool KeepAttributes(const std::string& old_path, const struct stat& old, int fd);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_FILE_KEEPATTRIBUTES_H_
