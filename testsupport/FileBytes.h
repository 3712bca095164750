// FileBytes: for tests, every byte of the file at `path` (empty when it
// cannot be read), to compare what a program left on disk.
#ifndef POSBRIDGE_TESTSUPPORT_FILEBYTES_H_
#define POSBRIDGE_TESTSUPPORT_FILEBYTES_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_FILEBYTES_H_
