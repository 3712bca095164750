// regsvr32 [/u] [/s] library.so
//
// Registers (or with /u unregisters) a COM in-process server by loading it
// and calling its DllRegisterServer (DllUnregisterServer) export, then
// prints the result; /s prints nothing. Exit status: 0 success, 1 bad
// arguments, 3 the library cannot be loaded (also a path that names a FIFO,
// a device or a folder, refused before any open: it could wait for ever),
// 4 it lacks the entry point, 5 the entry point failed. A failure where
// this user may not write the registry folder of HKEY_CLASSES_ROOT says
// which folder and why beside the return code, and how to run it instead
// (as root, or with a registry folder of one's own).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file/FileSizeSignal.h"
#include "platform/com/Com.h"
#include "platform/com/RegistrationAdvice.h"

namespace {

constexpr int kFailArgs = 1;
constexpr int kFailLoad = 3;
constexpr int kFailEntry = 4;
constexpr int kFailRegister = 5;

int Usage() {
  std::fprintf(stderr, "usage: regsvr32 [/u] [/s] library.so\n");
  return kFailArgs;
}

// Says which registry folder this user may not write, and why, after a
// failure; nothing where they may (the failure had another cause).
void SayWhereTheRegistryIsRefused(bool unregister, const std::string& path) {
  const std::string refusal = platform::ClassesRootRefusal();
  if (refusal.empty()) return;
  std::vector<std::string> words = {platform::ThisProgram("regsvr32")};
  if (unregister) words.push_back("/u");
  std::error_code ec;
  words.push_back(std::filesystem::absolute(path, ec).string());
  std::fprintf(stderr, "%s\n",
               platform::RegistrationRefusedText(platform::CommandLine(words), refusal,
                                                 "the programs that use it", "")
                   .c_str());
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  bool unregister = false;
  bool silent = false;
  std::string library;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcasecmp(arg, "/u") == 0 || strcasecmp(arg, "-u") == 0) {
      unregister = true;
    } else if (strcasecmp(arg, "/s") == 0 || strcasecmp(arg, "-s") == 0) {
      silent = true;
    } else if (library.empty()) {
      library = arg;
    } else {
      return Usage();
    }
  }
  if (library.empty()) return Usage();
  // A bare file name means the one in the current folder, as on Windows.
  const std::string path = library.find('/') == std::string::npos ? "./" + library : library;
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";

  std::string reason;
  void* handle = platform::LoadLibraryFile(path, &reason);
  if (handle == nullptr) {
    if (!silent) {
      std::fprintf(stderr, "LoadLibrary(\"%s\") failed: %s\n", library.c_str(), reason.c_str());
    }
    return kFailLoad;
  }
  auto function = reinterpret_cast<DllExportFunction>(dlsym(handle, entry));
  if (function == nullptr) {
    if (!silent) {
      std::fprintf(stderr, "%s was loaded, but the %s entry point was not found.\n",
                   library.c_str(), entry);
    }
    dlclose(handle);
    return kFailEntry;
  }
  const HRESULT hr = function();
  dlclose(handle);
  if (FAILED(hr)) {
    if (!silent) {
      std::fprintf(stderr, "%s in %s failed.\nReturn code was: 0x%08x\n", entry,
                   library.c_str(), static_cast<unsigned>(hr));
      SayWhereTheRegistryIsRefused(unregister, path);
    }
    return kFailRegister;
  }
  if (!silent) std::printf("%s in %s succeeded.\n", entry, library.c_str());
  return 0;
}
