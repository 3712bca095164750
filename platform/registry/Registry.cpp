/*
 * Implements the Win32 registry calls on top of the hives kept by HiveStore. Predefined roots
 * resolve straight to their hive, at its root and with full rights. Every other handle is a heap
 * HKEY__ recorded in a global set under a mutex, so a handle that was closed or never issued is
 * refused before it is dereferenced. Reads look up the handle's path in a snapshot from
 * HiveStore::Read. Changes go through HiveStore::Modify with a callback that finds the key again
 * on the content it is given and sets `changed` when something was altered. A handle holds only a
 * path, so a key deleted after it was opened reports ERROR_KEY_DELETED.
 */
#include "platform/registry/Registry.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/registry/HiveStore.h"
#include "platform/registry/RegistryHive.h"

// An open key: which hive, which path, which rights.
struct HKEY__ {
  platform::Hive hive;
  // Path below the hive root, names joined by backslashes, empty for the root itself; it is looked
  // up again on every call.
  std::string path;
  // The rights asked for at open time; each call checks the one right it needs against this mask.
  REGSAM access;
};

namespace {

using platform::Hive;
using platform::HiveStore;
using platform::RegistryHive;

// Any of these bits in samDesired makes OpenExisting demand a writable hive. KEY_READ (0x00020019)
// holds none of them, so read-only opens still succeed on a read-only hive, while KEY_WRITE
// (0x00020006) holds two and does not.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// The longest key name (one path element) Windows accepts.
constexpr size_t kMaxKeyNameLength = 255;

// Every handle handed out and not yet closed.
std::mutex g_handles_mutex;
// Function-local, so the set is built on first use whatever the order of static initialisation.
std::set<HKEY>& Handles() {
  static auto* handles = new std::set<HKEY>();  // never destroyed: used until exit
  return *handles;
}

// Only the three predefined handle values map to a hive; any other pointer, null included, gives
// nothing.
std::optional<Hive> PredefinedHive(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return Hive::kClassesRoot;
  if (key == HKEY_CURRENT_USER) return Hive::kCurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return Hive::kLocalMachine;
  return std::nullopt;
}

// A copy of what a handle names; nothing for a handle that is not open.
std::optional<HKEY__> Resolve(HKEY key) {
  // Predefined roots are never registered or closed; they act as opened with KEY_ALL_ACCESS at the
  // root path.
  if (std::optional<Hive> hive = PredefinedHive(key)) {
    return HKEY__{*hive, std::string(), KEY_ALL_ACCESS};
  }
  // Membership is checked before *key is read, and the copy is made under the same lock, so a
  // concurrent RegCloseKey cannot delete the object while it is being copied.
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  if (Handles().count(key) == 0) return std::nullopt;
  return *key;
}

// The object is owned by the handle set from here on and is deleted only by RegCloseKey.
HKEY NewHandle(Hive hive, std::string path, REGSAM access) {
  HKEY key = new HKEY__{hive, std::move(path), access};
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  Handles().insert(key);
  return key;
}

// A CR or LF in a name would split an entry across lines of the hive text, so callers refuse names
// that hold either.
bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// Joins a parent path and a subkey path; checks every name in the subkey.
LONG JoinPath(const std::string& parent, LPCSTR sub, std::string& out) {
  // Example: parent "Software" and sub "Acme\Tool" give "Software\Acme\Tool". A null or empty sub
  // leaves the parent's own path.
  out = parent;
  if (sub == nullptr || *sub == '\0') return ERROR_SUCCESS;
  std::string_view rest(sub);
  if (HasLineBreak(rest)) return ERROR_INVALID_PARAMETER;
  while (true) {
    const size_t slash = rest.find('\\');
    const std::string_view name = rest.substr(0, slash);
    // A leading, trailing or doubled backslash yields an empty name here. For example,
    // "Acme\\Tool" fails on its second name with ERROR_BAD_PATHNAME.
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    // No separator is written before the first name when the parent is a root (empty path).
    if (!out.empty()) out += '\\';
    out += name;
    if (slash == std::string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(slash + 1);
  }
}

// The open key behind hKey and the full path of its subkey sub.
LONG ResolvePath(HKEY hKey, LPCSTR sub, HKEY__& parent, std::string& path) {
  const std::optional<HKEY__> key = Resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  parent = *key;
  return JoinPath(parent.path, sub, path);
}

// The current content of the key behind hKey, which must have been opened
// with the rights `need`. hive keeps found alive.
LONG ReadKey(HKEY hKey, REGSAM need, std::shared_ptr<const RegistryHive>& hive,
             const RegistryHive::Key*& found) {
  const std::optional<HKEY__> key = Resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  // Every caller passes a single right, so this asks whether that right was requested at open.
  if ((key->access & need) == 0) return ERROR_ACCESS_DENIED;
  // found points into this shared snapshot, so the caller must keep `hive` alive for as long as it
  // uses found. A root is always found.
  hive = HiveStore::Get().Read(key->hive);
  found = hive->Find(key->path);
  return found == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

// Null and "" both name the key's default value.
std::string ValueName(LPCSTR name) { return name == nullptr ? std::string() : name; }

// Copies bytes into a caller's buffer with the Win32 size protocol.
LONG CopyOut(const std::string& bytes, LPBYTE data, LPDWORD size) {
  // Cases: both pointers null gives success with nothing written; a size without a buffer is a
  // size query. With a 4-byte buffer and 6 bytes of data, *size becomes 6 and the result is
  // ERROR_MORE_DATA, with nothing copied.
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  if (size == nullptr) return ERROR_SUCCESS;
  const DWORD available = *size;
  *size = static_cast<DWORD>(bytes.size());
  if (data == nullptr) return ERROR_SUCCESS;
  if (bytes.size() > available) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

// Copies a name with its NUL; count in characters, NUL included on the way
// in, not included on the way out.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD count) {
  // Name "Tool" with *count 5 copies 5 bytes and sets *count to 4. With *count 4 it gives
  // ERROR_MORE_DATA and leaves *count as it was.
  if (buffer == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *count) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *count = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG OpenExisting(const HKEY__& parent, const std::string& path, REGSAM access,
                  PHKEY result) {
  HiveStore& store = HiveStore::Get();
  // Existence is checked on the freshest content before writability, so a missing key reports
  // ERROR_FILE_NOT_FOUND even on a read-only hive; RegCreateKeyExA relies on that code to decide
  // whether to create.
  if (store.Read(parent.hive)->Find(path) == nullptr) return ERROR_FILE_NOT_FOUND;
  if ((access & kWriteRights) != 0 && !store.Writable(parent.hive)) {
    return ERROR_ACCESS_DENIED;
  }
  *result = NewHandle(parent.hive, path, access);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                   PHKEY phkResult) {
  // The result is cleared first, so every failure after this point leaves the caller with null.
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  HKEY__ parent{};
  std::string path;
  if (LONG rc = ResolvePath(hKey, lpSubKey, parent, path); rc != ERROR_SUCCESS) return rc;
  return OpenExisting(parent, path, samDesired, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                     DWORD /*dwOptions*/, REGSAM samDesired,
                     const SECURITY_ATTRIBUTES* /*lpSecurityAttributes*/, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  HKEY__ parent{};
  std::string path;
  if (LONG rc = ResolvePath(hKey, lpSubKey, parent, path); rc != ERROR_SUCCESS) return rc;

  // An existing key is simply opened. Only ERROR_FILE_NOT_FOUND goes on to creation; any other
  // failure, such as a refusal for write rights, is returned as is.
  LONG rc = OpenExisting(parent, path, samDesired, phkResult);
  if (rc == ERROR_SUCCESS) {
    if (lpdwDisposition != nullptr) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    return rc;
  }
  if (rc != ERROR_FILE_NOT_FOUND) return rc;
  // Creating a key needs KEY_CREATE_SUB_KEY on the handle it is created under, not on the new key.
  if ((parent.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;

  bool created = false;
  rc = HiveStore::Get().Modify(parent.hive, [&](RegistryHive& hive, bool& changed) {
    // The parent is checked again on the content held under the lock, since it may have been
    // deleted since it was resolved.
    if (hive.Find(parent.path) == nullptr) return ERROR_KEY_DELETED;
    // Create makes every missing intermediate key. It returns false when all of them already
    // exist, for example when another writer created the key after the open attempt; the
    // disposition then reports an existing key.
    created = changed = hive.Create(path);
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  *phkResult = NewHandle(parent.hive, path, samDesired);
  if (lpdwDisposition != nullptr) {
    *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  // Closing a predefined root does nothing and succeeds.
  if (PredefinedHive(hKey)) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(g_handles_mutex);
    // After the erase, Resolve can no longer copy the object, so deleting it outside the lock is
    // not racing a reader; a second close of the same handle gets ERROR_INVALID_HANDLE.
    if (Handles().erase(hKey) == 0) return ERROR_INVALID_HANDLE;
  }
  delete hKey;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
  std::shared_ptr<const RegistryHive> hive;
  const RegistryHive::Key* found = nullptr;
  if (LONG rc = ReadKey(hKey, KEY_QUERY_VALUE, hive, found); rc != ERROR_SUCCESS) return rc;
  const auto value = found->values.find(ValueName(lpValueName));
  if (value == found->values.end()) return ERROR_FILE_NOT_FOUND;
  // The type is stored before the data is copied, so a caller whose buffer is too short still
  // learns it.
  if (lpType != nullptr) *lpType = value->second.type;
  return CopyOut(value->second.data, lpData, lpcbData);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                    const BYTE* lpData, DWORD cbData) {
  const std::optional<HKEY__> key = Resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if ((key->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  // A null buffer is accepted only with cbData 0, which stores an empty value.
  if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
  const std::string name = ValueName(lpValueName);
  if (HasLineBreak(name)) return ERROR_INVALID_PARAMETER;
  RegistryHive::Value value{name, dwType,
                            std::string(reinterpret_cast<const char*>(lpData), cbData)};
  // The value is built before Modify, so the callback only stores it. changed is set even when the
  // bytes are unchanged.
  return HiveStore::Get().Modify(key->hive, [&](RegistryHive& hive, bool& changed) {
    RegistryHive::Key* found = hive.Find(key->path);
    if (found == nullptr) return ERROR_KEY_DELETED;
    // Keep the spelling the name was first stored with.
    const auto old = found->values.find(name);
    if (old != found->values.end()) value.name = old->second.name;
    found->values[name] = value;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  const std::optional<HKEY__> key = Resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if ((key->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  const std::string name = ValueName(lpValueName);
  return HiveStore::Get().Modify(key->hive, [&](RegistryHive& hive, bool& changed) {
    RegistryHive::Key* found = hive.Find(key->path);
    if (found == nullptr) return ERROR_KEY_DELETED;
    // Only an actual removal marks the hive changed, so a missing name leaves it untouched and
    // reports ERROR_FILE_NOT_FOUND.
    changed = found->values.erase(name) != 0;
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  HKEY__ parent{};
  std::string path;
  if (LONG rc = ResolvePath(hKey, lpSubKey, parent, path); rc != ERROR_SUCCESS) return rc;
  // path is empty only when hKey is a root and lpSubKey is null or "". With an opened key and no
  // subkey, the key itself is the target.
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a root is never deleted
  return HiveStore::Get().Modify(parent.hive, [&](RegistryHive& hive, bool& changed) {
    if (hive.Find(path) == nullptr) return ERROR_FILE_NOT_FOUND;
    // A key with any subkey is refused whole, as the Win32 call does.
    if (!hive.SubKeyNames(path).empty()) return ERROR_ACCESS_DENIED;
    hive.Erase(path);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  HKEY__ parent{};
  std::string path;
  if (LONG rc = ResolvePath(hKey, lpSubKey, parent, path); rc != ERROR_SUCCESS) return rc;
  // JoinPath appends at least one name for any non-empty subkey, so path equals the parent's path
  // exactly when lpSubKey is null or "".
  const bool keep_key = lpSubKey == nullptr || path == parent.path;
  return HiveStore::Get().Modify(parent.hive, [&](RegistryHive& hive, bool& changed) {
    if (hive.Find(path) == nullptr) return ERROR_FILE_NOT_FOUND;
    // A root is always cleared rather than erased; Erase would do nothing for an empty path.
    if (keep_key || path.empty()) {
      hive.Clear(path);
    } else {
      hive.Erase(path);
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                   LPDWORD /*lpReserved*/, LPSTR lpClass, LPDWORD lpcchClass,
                   PFILETIME lpftLastWriteTime) {
  std::shared_ptr<const RegistryHive> hive;
  const RegistryHive::Key* found = nullptr;
  if (LONG rc = ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, hive, found); rc != ERROR_SUCCESS) {
    return rc;
  }
  // The names are taken from a fresh snapshot on every call, so keys added or removed between
  // calls shift the indices.
  const std::vector<std::string> names = hive->SubKeyNames(found->path);
  if (dwIndex >= names.size()) return ERROR_NO_MORE_ITEMS;
  if (LONG rc = CopyName(names[dwIndex], lpName, lpcchName); rc != ERROR_SUCCESS) return rc;
  // The class name is written as "" only when a buffer with room for the NUL is given.
  if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) *lpClass = '\0';
  if (lpcchClass != nullptr) *lpcchClass = 0;
  if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  std::shared_ptr<const RegistryHive> hive;
  const RegistryHive::Key* found = nullptr;
  if (LONG rc = ReadKey(hKey, KEY_QUERY_VALUE, hive, found); rc != ERROR_SUCCESS) return rc;
  if (dwIndex >= found->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = found->values.begin();
  // The walk steps through the map from its start on every call, in the map's order.
  std::advance(it, dwIndex);
  const RegistryHive::Value& value = it->second;
  if (LONG rc = CopyName(value.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS) {
    return rc;
  }
  if (lpType != nullptr) *lpType = value.type;
  return CopyOut(value.data, lpData, lpcbData);
}

namespace platform {

void SetHiveReadOnly(HKEY root, bool readOnly) {
  // Any handle other than a predefined root is ignored.
  if (std::optional<Hive> hive = PredefinedHive(root)) {
    HiveStore::Get().SetReadOnly(*hive, readOnly);
  }
}

}  // namespace platform
