// SameBytes compares the bytes a test got with the bytes it expected. On a
// difference it reports both sizes and the first offset where they differ,
// with a little escaped context from each side, instead of printing whole
// strings that may run to megabytes. Use as EXPECT_TRUE(SameBytes(a, b)).
#ifndef POSBRIDGE_DESIGNER_SAMEBYTES_H_
#define POSBRIDGE_DESIGNER_SAMEBYTES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace same_bytes_internal {

constexpr size_t kContext = 24;

// The bytes of s around at, printable ASCII as it is, the rest as \xNN.
inline std::string Around(std::string_view s, size_t at) {
  const size_t from = at > kContext ? at - kContext : 0;
  std::string out;
  for (const char c : s.substr(std::min(from, s.size()), 2 * kContext)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
  }
  return out;
}

}  // namespace same_bytes_internal

inline ::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  const size_t common = std::min(actual.size(), expected.size());
  const size_t at = static_cast<size_t>(
      std::mismatch(actual.begin(), actual.begin() + common, expected.begin()).first - actual.begin());
  if (at == common && actual.size() == expected.size()) return ::testing::AssertionSuccess();
  using same_bytes_internal::Around;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; the first difference is at byte " << at
                                       << "\n  got:      \"" << Around(actual, at) << "\"\n  expected: \""
                                       << Around(expected, at) << "\"";
}

#endif  // POSBRIDGE_DESIGNER_SAMEBYTES_H_
