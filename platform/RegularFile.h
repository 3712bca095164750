// RegularFile opens a file that a user named, on a thread that must not
// wait: the open never blocks (a FIFO without a writer, a device) and
// anything but a regular file, or a symbolic link to one, is refused with
// the reason, before any byte is read. The descriptor belongs to the
// object and is closed with it.
//
// CheckTarget is the same rule for a file about to be written: nothing
// there yet, or a regular file (a link is followed).
#ifndef POSBRIDGE_PLATFORM_REGULARFILE_H_
#define POSBRIDGE_PLATFORM_REGULARFILE_H_

#include <string>

namespace platform {

class RegularFile {
 public:
  // Opens `path` for reading. On failure ok() is false and error() says
  // why: the system's text (strerror), or what the path names instead of a
  // regular file ("a FIFO, not a regular file").
  static RegularFile Open(const std::string& path);

  // Whether a file may be written at `path`: true when nothing is there or
  // it is a regular file; otherwise false with the reason in *reason.
  static bool CheckTarget(const std::string& path, std::string* reason);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // The open descriptor, in blocking mode; -1 when the open failed.
  int fd() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it.
  int Release();

  // Reads the rest of the file into *bytes (replacing what it held). False
  // with error() set on a read error.
  bool ReadAll(std::string* bytes);

 private:
  RegularFile(int fd, std::string error) : fd_(fd), error_(std::move(error)) {}

  int fd_;
  std::string error_;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGULARFILE_H_
