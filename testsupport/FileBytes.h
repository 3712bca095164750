// FileBytes: for tests, every byte of the file at `path` (empty when it
// cannot be opened or read; a /proc file of a process that ends while it
// is read fails its read), to compare what a program left on disk.
#ifndef POSBRIDGE_TESTSUPPORT_FILEBYTES_H_
#define POSBRIDGE_TESTSUPPORT_FILEBYTES_H_

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>

namespace testsupport {

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {  // a read that failed
    return std::string();
  }
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_FILEBYTES_H_
