// RegularFile opens a file that a user named, on a thread that must not
// wait: the open never blocks (a FIFO without a writer, a device) and
// anything but a regular file, or a symbolic link to one, is refused with
// the reason, before any byte is read. The descriptor belongs to the
// object and is closed with it.
//
// ReadAll is the one whole-file read: the size a file claims is its first
// room, never the end of the read, and it fails with a message rather than
// an exception.
//
// CheckBeforeRead and CheckBeforeWrite are the same rule without an open:
// before a read (or a load by another library) the path must name a
// regular file; before a write nothing may be there yet, or a regular file.
#ifndef POSBRIDGE_PLATFORM_FILE_REGULARFILE_H_
#define POSBRIDGE_PLATFORM_FILE_REGULARFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class RegularFile {
 public:
  // ReadAll's limit when the caller names none: as much as memory allows.
  static constexpr size_t kNoLimit = SIZE_MAX;

  // Opens `path` for reading. On failure ok() is false and error() says
  // why: the system's text (strerror), or what the path names instead of a
  // regular file ("a FIFO, not a regular file").
  static RegularFile Open(const std::string& path);

  // Whether `path` names a regular file (a link is followed), without
  // opening it; otherwise false with the reason in *reason.
  static bool CheckBeforeRead(const std::string& path, std::string* reason);

  // Whether a file may be written at `path`: true when nothing is there or
  // it is a regular file; otherwise false with the reason in *reason.
  static bool CheckBeforeWrite(const std::string& path, std::string* reason);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // Whether the open failed because nothing is at the path (ENOENT).
  bool missing() const { return missing_; }
  // The open descriptor, in blocking mode; -1 when the open failed.
  int fd() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it.
  int Release();

  // Reads the rest of the file into *bytes (replacing what it held). The
  // size the file claims is the first room taken; the read goes by what
  // read() gives, on past that room should the file have grown. False, with
  // *bytes empty and error() set, on a read error, when the file holds more
  // than `limit` bytes ("larger than N bytes"), or when memory runs out
  // ("Not enough memory"); a file that claims more than `limit`, or with no
  // limit more than the machine's memory, fails at once, before any read.
  bool ReadAll(std::string* bytes, size_t limit = kNoLimit);

 private:
  RegularFile(int fd, std::string error, bool missing = false)
      : fd_(fd), error_(std::move(error)), missing_(missing) {}

  int fd_;
  std::string error_;
  bool missing_;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_FILE_REGULARFILE_H_
