/*
 * Opens one registry key, trying HKEY_LOCAL_MACHINE first and then HKEY_CURRENT_USER, and creates
 * it in the same order when asked. m_lastError records the outcome of the last open or create.
 * Each read and write checks it first, so a key that never opened reads as empty or as the default
 * and writes nothing.
 */
#include "platform/registry/CRegistryKey.h"

#include <cstring>
#include <vector>

namespace {
// How often ReadText asks again for a value that keeps growing.
constexpr int kReadAttempts = 4;
}  // namespace

CRegistryKey::CRegistryKey(const char* subKey, bool create, HKEY root)
    : m_strSubKey(subKey) {
  // root is not used when opening: the machine hive is always tried first, and a given root only
  // skips the user hive.
  m_lastError = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_ALL_ACCESS, &m_hKey);
  if (m_lastError != ERROR_SUCCESS && root == nullptr) {
    m_lastError = RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_ALL_ACCESS, &m_hKey);
  }
  // Create overwrites m_lastError, so IsOpen and the destructor follow whichever open or create
  // ran last.
  if (m_lastError != ERROR_SUCCESS && create) Create(subKey, root);
}

CRegistryKey::~CRegistryKey() {
  // Only a successful open or create left a handle, so this is the same test IsOpen makes.
  if (m_lastError == ERROR_SUCCESS) RegCloseKey(m_hKey);
}

bool CRegistryKey::Create(const char* subKey, HKEY root) {
  m_lastError = RegCreateKeyExA(root != nullptr ? root : HKEY_LOCAL_MACHINE, subKey, 0,
                                nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                &m_hKey, nullptr);
  if (m_lastError != ERROR_SUCCESS && root == nullptr) {
    m_lastError = RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_hKey,
                                  nullptr);
  }
  return m_lastError == ERROR_SUCCESS;
}

std::string CRegistryKey::ReadString(const char* name, const char* defaultValue,
                                     int maxBytes) {
  std::string text;
  if (m_lastError == ERROR_SUCCESS && maxBytes > 0) {
    std::vector<BYTE> buffer(static_cast<size_t>(maxBytes));
    // A value longer than maxBytes makes the query fail, so text stays empty: 10241 bytes against
    // a 10240-byte buffer give the default.
    DWORD size = static_cast<DWORD>(maxBytes);
    if (RegQueryValueExA(m_hKey, name, nullptr, nullptr, buffer.data(), &size) ==
        ERROR_SUCCESS) {
      const char* data = reinterpret_cast<const char*>(buffer.data());
      // strnlen is bounded by the returned size, so a value stored without a NUL, as WriteString
      // stores it, is taken whole and nothing past it is read.
      text.assign(data, strnlen(data, size));
    }
  }
  if (defaultValue == nullptr || !text.empty()) return text;
  return defaultValue;
}

std::optional<std::string> CRegistryKey::ReadText(const char* name) {
  if (m_lastError != ERROR_SUCCESS) return std::nullopt;
  // Another program may store a longer value between the size query and
  // the read: then the read says so, and both are made again.
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD size = 0;
    LONG result = RegQueryValueExA(m_hKey, name, nullptr, nullptr, nullptr, &size);
    // A missing value is the empty text, not a failure.
    if (result == ERROR_FILE_NOT_FOUND) return std::string();
    if (result != ERROR_SUCCESS) return std::nullopt;
    std::string text(size, '\0');
    result = RegQueryValueExA(m_hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
    // The value grew after the size query: the next attempt queries the new size; after
    // kReadAttempts tries the result is none.
    if (result == ERROR_MORE_DATA) continue;
    if (result == ERROR_FILE_NOT_FOUND) return std::string();
    if (result != ERROR_SUCCESS) return std::nullopt;
    text.resize(strnlen(text.data(), size));
    return text;
  }
  return std::nullopt;
}

bool CRegistryKey::WriteString(const char* name, const char* value) {
  if (m_lastError != ERROR_SUCCESS) return false;
  // The length is strlen(value), so no NUL is stored: "m" takes exactly one byte.
  return RegSetValueExA(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value))) == ERROR_SUCCESS;
}
