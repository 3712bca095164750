// SaveFile is the one routine that writes a whole file a user named, for
// every program of the project. The old file stays as it was until the new
// one is complete: the bytes go to a temporary file beside it, which then
// replaces it. A link is followed to its end, so the link stays a link and
// the file there gets the new bytes; a link whose end is missing makes the
// file there, in a folder that must exist. Links are followed as the
// kernel follows them where it protects them (fs.protected_symlinks),
// whatever the machine's setting: another user's link in a sticky folder
// others may write, which may have been planted there, is refused with the
// reason. The new file keeps what the old one carried (KeepAttributes:
// mode, group, owner when root saves, ACL and extended attributes), so no
// one may do more with it than before; a file that is new gets what
// open(O_CREAT, 0666) gives any file there (the umask, or the folder's
// default ACL).
//
// Where a replacement would change what the file is (a second hard link,
// which it would split off; another user's file, which would become this
// user's; attributes the new file cannot be given) or cannot be made (no
// file can be made in the folder), the bytes are written in place, into
// room reserved first: a full disk or the file size limit then refuses the
// save with the old bytes whole.
//
// Refused with the reason, before anything is written: an existing file
// the effective ids may not write (root may write what the kernel lets
// it), and a FIFO, a device or a folder at the path, which is never opened,
// so nothing waits. A write the disk cuts short (full, or past the file
// size limit) is followed by one that says why, so it is reported ("No
// space left on device", "File too large") and no temporary file is left
// behind when SaveFile returns.
#ifndef POSBRIDGE_PLATFORM_FILE_SAVEFILE_H_
#define POSBRIDGE_PLATFORM_FILE_SAVEFILE_H_

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` as the whole file at `path`. False with the reason in
// *error (the system's text, or what the path names instead of a regular
// file) when the file could not be written.
bool SaveFile(const std::string& path, std::string_view bytes, std::string* error);

// Writes every byte of `bytes` to `fd`, the loop SaveFile (and the registry's
// hive writer) uses: a short write is followed by the one that says why it
// stopped. False with errno set.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_FILE_SAVEFILE_H_
