// The keys and values of one registry hive in memory, and their REGEDIT4
// text form.
//
// Keys are held by their path below the root ("SOFTWARE\Velmar\POS"; the
// root itself is ""), compared without regard to ASCII case and spelled as
// first created. Every ancestor of a key exists as a key of its own.
//
// Text form, as the Windows registry editor exports it:
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\SOFTWARE\Velmar]
//   "name"="text"            REG_SZ: printable text with one closing NUL
//   @="text"                 the default value
//   "n"=dword:0000001f       REG_DWORD
//   "b"=hex:01,02,\          REG_BINARY, long lists continued with "\"
//     03
//   "x"=hex(1):61,0d,0a      any other type, or a REG_SZ the quoted form
//                            cannot carry exactly (CR, LF, no closing NUL)
// Quoted names and texts escape "\" and '"' with a backslash. Bytes are
// kept as they are (Windows-1251 in practice).
#ifndef POSBRIDGE_PLATFORM_REGISTRY_REGISTRYHIVE_H_
#define POSBRIDGE_PLATFORM_REGISTRY_REGISTRYHIVE_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// Orders texts bytewise after folding ASCII letters to lower case.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

class RegistryHive {
 public:
  struct Value {
    std::string name;  // "" is the default value
    DWORD type = 0;
    std::string data;  // the bytes exactly as stored
  };
  struct Key {
    std::string path;
    std::map<std::string, Value, NoCaseLess> values;
  };

  // Receives "<line number>: <reason>" for every line Parse skips.
  using SkipReporter = std::function<void(int line, const std::string& reason)>;

  // rootName is the hive's root as written in key headers, such as
  // "HKEY_CURRENT_USER".
  explicit RegistryHive(std::string rootName);

  const std::string& root_name() const { return root_name_; }

  // Adds the keys and values of REGEDIT4 text; keeps what it can read and
  // reports every other line. Returns the number of lines skipped. A line
  // starting with "[" is a key header only when it ends with "]" and names
  // a root key ("[HKEY_..."); any other such line is skipped alone and the
  // values after it stay in the key before it. A header of a key this hive
  // cannot hold is skipped with the values under it.
  int Parse(std::string_view text, const SkipReporter& report);
  std::string Serialize() const;

  // Null when the key does not exist.
  const Key* Find(std::string_view path) const;
  Key* Find(std::string_view path);
  // Creates the key and its missing ancestors; true when it was missing.
  bool Create(std::string_view path);
  // Names of the direct subkeys of path, in order.
  std::vector<std::string> SubKeyNames(std::string_view path) const;
  // Removes the key (not the root) and everything below it.
  void Erase(std::string_view path);
  // Removes every subkey and value of the key, keeping the key.
  void Clear(std::string_view path);

  bool operator==(const RegistryHive& other) const;

 private:
  // True when `path` is `ancestor` or lies below it.
  static bool IsAtOrBelow(std::string_view path, std::string_view ancestor);

  std::string root_name_;
  std::map<std::string, Key, NoCaseLess> keys_;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGISTRY_REGISTRYHIVE_H_
