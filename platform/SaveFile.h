// SaveFile is the one routine that writes a whole file a user named, for
// every program of the project. The old file stays as it was until the new
// one is complete: the bytes go to a temporary file beside it, which then
// replaces it (a link is followed, so the link stays a link and its target
// gets the new bytes; the old file's permissions are kept). Where no
// temporary file can be made beside a file the user may write, and where
// the file has a second hard link, which a replacement would split from
// it, the file is written in place.
//
// Nothing waits: a FIFO, a device or a folder at the path is refused with
// the reason before anything is opened. A write the disk cuts short (full,
// or past the file size limit) is followed by one that says why, so it is
// reported ("No space left on device", "File too large") and no temporary
// file is left behind when SaveFile returns.
#ifndef POSBRIDGE_PLATFORM_SAVEFILE_H_
#define POSBRIDGE_PLATFORM_SAVEFILE_H_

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

#endif  // POSBRIDGE_PLATFORM_SAVEFILE_H_
