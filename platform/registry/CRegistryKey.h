// CRegistryKey opens one registry key for a program's few settings: the
// machine-wide key when it can be opened with full access, else the
// user's, and creates it (machine first, then user) when asked. It reads
// and writes string values and closes the key when it goes. Used on the
// stack for one short task. A read stays inside its buffer and takes no
// byte the query did not return.
#ifndef POSBRIDGE_PLATFORM_REGISTRY_CREGISTRYKEY_H_
#define POSBRIDGE_PLATFORM_REGISTRY_CREGISTRYKEY_H_

#include <optional>
#include <string>

#include "platform/registry/Registry.h"

class CRegistryKey {
 public:
  // root null: HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER. A root given
  // explicitly is used for creation only, as the callers always pass null.
  CRegistryKey(const char* subKey, bool create, HKEY root = nullptr);
  ~CRegistryKey();

  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // Creates the key under root (or HKEY_LOCAL_MACHINE, then
  // HKEY_CURRENT_USER when root is null); true when it is open.
  bool Create(const char* subKey, HKEY root);

  // The value's bytes up to the first NUL or the end of the data, read into
  // a maxBytes buffer; empty when the key is not open, the value is missing
  // or longer than maxBytes. With a default, an empty text yields the
  // default.
  std::string ReadString(const char* name, const char* defaultValue, int maxBytes);

  // The whole value, however long: its bytes up to the first NUL or the
  // end of the data. Empty when the value is missing; none when it could
  // not be read (the key is not open, or the query failed), so that a
  // caller can tell a text it never read from an empty one.
  std::optional<std::string> ReadText(const char* name);

  // Stores value as REG_SZ of strlen(value) bytes (no NUL); false when the
  // key is not open or the write fails.
  bool WriteString(const char* name, const char* value);

  bool IsOpen() const { return m_lastError == ERROR_SUCCESS; }
  LONG LastError() const { return m_lastError; }

 private:
  LONG m_lastError;
  HKEY m_hKey = nullptr;
  std::string m_strSubKey;
};

#endif  // POSBRIDGE_PLATFORM_REGISTRY_CREGISTRYKEY_H_
