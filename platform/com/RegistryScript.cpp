/*
 * Carries out registry scripts by walking each RegistryScriptKey tree depth first, each key's path
 * being its parent's path and its name joined by a backslash. Register creates keys and sets
 * values and stops at the first failure; Unregister removes from the bottom up, keeps going and
 * reports the first error. The text helpers below it are also used by the type library code for
 * single values.
 */
#include "platform/com/RegistryScript.h"

namespace platform {

namespace {

using Removal = RegistryScriptKey::Removal;

// Existence is tested by opening for reading, so a key that exists but cannot be opened that way
// counts as missing.
bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

LONG Register(HKEY root, const std::string& parent, const RegistryScriptKey& entry) {
  const std::string path = parent.empty() ? entry.name : parent + "\\" + entry.name;
  // A ForceRemove key is deleted before it is created again, so values and subkeys not in the
  // script are dropped; a key that does not exist yet is simply created.
  if (entry.removal == Removal::kForceRemove && KeyExists(root, path)) {
    const LONG result = RegDeleteTreeA(root, path.c_str());
    if (result != ERROR_SUCCESS) return result;
  }
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  // The handle is closed at once; SetRegistryText opens the key again for each value.
  RegCloseKey(key);
  // The default value is set before the named values and the subkeys; a failure at any step
  // returns that error and skips everything after it.
  if (entry.value) {
    result = SetRegistryText(root, path, nullptr, *entry.value);
    if (result != ERROR_SUCCESS) return result;
  }
  for (const auto& [name, text] : entry.values) {
    result = SetRegistryText(root, path, name.c_str(), text);
    if (result != ERROR_SUCCESS) return result;
  }
  for (const RegistryScriptKey& subkey : entry.subkeys) {
    result = Register(root, path, subkey);
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

LONG Unregister(HKEY root, const std::string& parent, const RegistryScriptKey& entry) {
  const std::string path = parent.empty() ? entry.name : parent + "\\" + entry.name;
  // A missing key counts as success, so unregistering twice does not fail.
  if (!KeyExists(root, path)) return ERROR_SUCCESS;
  if (entry.removal == Removal::kForceRemove) return RegDeleteTreeA(root, path.c_str());
  // first keeps the earliest subkey error, while later subkeys are still processed.
  LONG first = ERROR_SUCCESS;
  for (const RegistryScriptKey& subkey : entry.subkeys) {
    const LONG result = Unregister(root, path, subkey);
    if (first == ERROR_SUCCESS) first = result;
  }
  // A key that still has subkeys after its own were removed, such as one another component added,
  // is kept, and so is a NoRemove key.
  if (entry.removal == Removal::kNoRemove || HasRegistrySubkeys(root, path)) return first;
  const LONG result = RegDeleteKeyA(root, path.c_str());
  // A subkey error takes precedence over the result of deleting this key.
  return first != ERROR_SUCCESS ? first : result;
}

}  // namespace

HRESULT RunRegistryScript(HKEY root, const std::vector<RegistryScriptKey>& keys,
                          bool do_register) {
  LONG first = ERROR_SUCCESS;
  for (const RegistryScriptKey& entry : keys) {
    const LONG result = do_register ? Register(root, "", entry) : Unregister(root, "", entry);
    if (first == ERROR_SUCCESS) first = result;
    // Registering stops at the first failing top-level key; unregistering visits every one.
    if (do_register && result != ERROR_SUCCESS) break;
  }
  return HRESULT_FROM_WIN32(first);
}

LONG SetRegistryText(HKEY root, const std::string& path, const char* name,
                     const std::string& text) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return result;
}

bool ReadRegistryText(HKEY root, const std::string& path, const char* name,
                      std::string* text) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  DWORD type = REG_NONE;
  // The first query passes no buffer and only learns the value's size and type.
  LONG result = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  std::string data(size, '\0');
  if (result == ERROR_SUCCESS && size > 0) {
    result = RegQueryValueExA(key, name, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
  }
  RegCloseKey(key);
  // A value of any type other than REG_SZ is reported as missing.
  if (result != ERROR_SUCCESS || type != REG_SZ) return false;
  data.resize(size);
  // The text is cut at its first NUL: 4 stored bytes "abc\0" give "abc"; with no NUL, npos keeps
  // the whole.
  const size_t end = data.find('\0');
  *text = data.substr(0, end);
  return true;
}

bool HasRegistrySubkeys(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char name[256];
  DWORD size = sizeof name;
  // Index 0 is enough to know whether any subkey exists; ERROR_MORE_DATA means one exists whose
  // name is longer than the 256-byte buffer.
  const LONG result = RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

}  // namespace platform
