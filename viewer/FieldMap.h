// The viewer's ordered maps. Keys are ordered by their bytes compared as
// unsigned values, a proper prefix first ("key order"), whatever the
// platform's char signedness: "a" < "b" < "\xC0".
#ifndef POSBRIDGE_VIEWER_FIELDMAP_H_
#define POSBRIDGE_VIEWER_FIELDMAP_H_

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

struct ByteOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const size_t n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    return c < 0 || (c == 0 && a.size() < b.size());
  }
};

// One transaction: field name -> field value.
using FieldMap = std::map<std::string, std::string, ByteOrder>;

#endif  // POSBRIDGE_VIEWER_FIELDMAP_H_
