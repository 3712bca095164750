// A registry script in the manner of the registrar of the Windows COM
// framework: a tree of keys under one root, each with an optional default
// text, named text values and a removal rule, run in registering or in
// unregistering mode.
//
// Registering: a ForceRemove key is deleted with everything below it first
// (so it is replaced whole); every key is created, its default and named
// values are set and its subkeys registered.
// Unregistering: a NoRemove key is kept and only its subkeys are processed;
// a ForceRemove key is deleted with everything below it; any other key has
// its subkeys processed and is then deleted if nothing else lies below it.
// Keys that do not exist are skipped.
#ifndef POSBRIDGE_PLATFORM_COM_REGISTRYSCRIPT_H_
#define POSBRIDGE_PLATFORM_COM_REGISTRYSCRIPT_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Com.h"
#include "platform/registry/Registry.h"

namespace platform {

struct RegistryScriptKey {
  enum class Removal { kNormal, kNoRemove, kForceRemove };

  std::string name = {};
  std::optional<std::string> value = {};  // the default value, REG_SZ
  Removal removal = Removal::kNormal;
  std::vector<std::pair<std::string, std::string>> values = {};  // named, REG_SZ
  std::vector<RegistryScriptKey> subkeys = {};
};

// S_OK, or HRESULT_FROM_WIN32 of the first registry call that failed
// (registering stops there; unregistering goes on and reports the first).
HRESULT RunRegistryScript(HKEY root, const std::vector<RegistryScriptKey>& keys,
                          bool do_register);

// Creates root\path (with the keys above it) and sets its value `name`
// (null: the default value) to text, stored with its NUL as Windows
// programs store texts. A Win32 error code.
LONG SetRegistryText(HKEY root, const std::string& path, const char* name,
                     const std::string& text);

// The default (or named) text value of root\path; false when missing.
bool ReadRegistryText(HKEY root, const std::string& path, const char* name,
                      std::string* text);

// True when root\path exists and has at least one subkey.
bool HasRegistrySubkeys(HKEY root, const std::string& path);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_COM_REGISTRYSCRIPT_H_
