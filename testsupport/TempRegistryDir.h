// For tests: points the registry at a fresh temporary folder for the
// object's lifetime, then removes the folder and makes every hive writable
// again.
#ifndef POSBRIDGE_TESTSUPPORT_TEMPREGISTRYDIR_H_
#define POSBRIDGE_TESTSUPPORT_TEMPREGISTRYDIR_H_

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/registry/Registry.h"

namespace testsupport {

class TempRegistryDir {
 public:
  TempRegistryDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "posbridge_registry.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    setenv("POSBRIDGE_REGISTRY_DIR", path_.c_str(), 1);
  }
  ~TempRegistryDir() {
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      platform::SetHiveReadOnly(root, false);
    }
    unsetenv("POSBRIDGE_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempRegistryDir(const TempRegistryDir&) = delete;
  TempRegistryDir& operator=(const TempRegistryDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_TEMPREGISTRYDIR_H_
