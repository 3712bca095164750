// The Win32 registry calls, on hive files of our own.
//
// Three hives exist: HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT. Each is one text file in the REGEDIT4 export format,
// named after its root ("HKEY_CURRENT_USER.reg"). They live in the folder
// named by the environment variable POSBRIDGE_REGISTRY_DIR; without it the
// user hive lives in $XDG_CONFIG_HOME/posbridge (~/.config/posbridge) and
// the two machine hives in /var/lib/posbridge/registry.
//
// The calls keep the Windows contracts callers rely on: the parameter lists,
// LONG results with Win32 error codes, case-insensitive key and value names,
// intermediate keys created by RegCreateKeyExA, RegDeleteKeyA refusing a key
// that has subkeys, ERROR_MORE_DATA with the needed size for a short buffer.
// Value data is stored byte for byte as given (a REG_SZ written without its
// NUL is read back without it).
//
// Every call reads the hive file (re-parsed only when it changed on disk),
// so several programs share one registry. A change is made under an
// advisory lock (flock on "<hive>.reg.lock") on the freshest content, then
// written to a temporary file that is renamed over the hive: two writers
// lose nothing and a crash leaves the old or the new hive, never half.
// The lock file may be opened only by those who may write the hive (so no
// one else can hold it), is never opened through a link nor taken when
// another user may have planted it, and a lock another program holds for
// more than a few seconds fails the change with ERROR_CANTWRITE, the hive
// unchanged; the changes of one platform::RegistryOperation (a settings
// save, a registration) wait that long in all.
// A hive that the user may not write (file or folder permissions, or
// platform::SetHiveReadOnly) refuses every call that asks for write access
// with ERROR_ACCESS_DENIED, as a machine hive does for a plain user on
// Windows.
//
// A damaged hive file is read as far as it is valid: every line that cannot
// be read is skipped with a message on standard error naming the file and
// the line. Before a damaged hive is replaced, the old file is kept as
// "<hive>.reg.bak". A hive file that cannot be read for any reason but its
// absence (no read permission, a read error, a symbolic link into a folder
// that may not be entered or a loop of links, a link that another user
// made in a folder others may write, or not a regular file: a FIFO or a
// folder in its place, which is never waited on) reads as an empty hive,
// with a message on standard error; every call that would change it fails
// with ERROR_CANTREAD and the file, or the link, stays as it is.
// A hive file that is a symbolic link is written through it: the file where
// the links end is replaced (its lock, temporary file and backup beside it,
// its folders made if they are missing) and the links stay.
//
// Limitations: volatile keys are stored like any other, there is no
// security, no notification, no HKEY_USERS. Key and value names may not
// hold CR or LF (ERROR_INVALID_PARAMETER). All calls are thread-safe.
#ifndef POSBRIDGE_PLATFORM_REGISTRY_REGISTRY_H_
#define POSBRIDGE_PLATFORM_REGISTRY_REGISTRY_H_

#include <cstdint>

#include "platform/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined root keys (the Windows handle values). Macros, as on
// Windows, so that they can be used during static initialisation.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(std::uintptr_t{0x80000000}))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(std::uintptr_t{0x80000001}))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(std::uintptr_t{0x80000002}))

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// RegCreateKeyExA options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult);
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                     DWORD dwOptions, REGSAM samDesired,
                     const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);

// lpValueName null or "" is the key's default value ("@" in the file).
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE* lpData, DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

// Deletes a key without subkeys (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Deletes a key with everything below it; with lpSubKey null, empties hKey
// (its subkeys and values) and keeps it.
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

// Subkeys and values in a stable order (case-insensitive by name). The class
// is always empty and the write time zero.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                   LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                   PFILETIME lpftLastWriteTime);
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

namespace platform {

// Marks a predefined root's hive as read-only for this process (or writable
// again, subject to the file permissions). Used by tests, and by programs
// that must never write the machine hive.
void SetHiveReadOnly(HKEY root, bool readOnly);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGISTRY_REGISTRY_H_
