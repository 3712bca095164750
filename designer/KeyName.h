// The names of connection-string keys, file-DSN keys and ODBC sections
// compare without regard to ASCII case, as the drivers and the driver
// manager compare them. One rule for ConnectionString, ConnectionBuilder
// and OdbcIni.
#ifndef POSBRIDGE_DESIGNER_KEYNAME_H_
#define POSBRIDGE_DESIGNER_KEYNAME_H_

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

// `name` in lower case (ASCII letters only).
inline std::string LowerKey(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Whether a and b are the same name, ASCII case aside.
inline bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

#endif  // POSBRIDGE_DESIGNER_KEYNAME_H_
