// Any text through the REGEDIT4 hive reader.
//
// What the reader keeps, written out, is a fixpoint: read again it skips no
// line and writes the same text. And a damaged line costs itself alone: the
// written text with a stray "[" line put between two of its lines (where no
// hex list continues) is read with exactly that one line skipped, to the
// same hive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryHive.h"

namespace {

constexpr const char* kRoot = "HKEY_CURRENT_USER";

// Lines that start with "[" and are no key header.
constexpr const char* kStrayLines[] = {"[x", "[", "[x]", "[HKEY_CURRENT_USER\\lost"};

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n--- text ---\n%s\n---\n", what, text.c_str());
  std::abort();
}

// Offsets just after each line end where a new line may go: not before the
// first line (the REGEDIT4 header) and not inside a continued hex list.
std::vector<size_t> InsertionPoints(const std::string& text) {
  std::vector<size_t> points;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
    if (end > 0 && text[end - 1] == '\\') continue;
    points.push_back(end + 1);
  }
  return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  platform::RegistryHive first(kRoot);
  first.Parse(input, nullptr);
  const std::string written = first.Serialize();

  platform::RegistryHive second(kRoot);
  if (second.Parse(written, nullptr) != 0) Fail("written text has a skipped line", written);
  if (second.Serialize() != written) Fail("written text reads back to another hive", written);

  const std::vector<size_t> points = InsertionPoints(written);
  if (points.empty()) return 0;
  const size_t at = points[size % points.size()];
  const char* stray = kStrayLines[(size / points.size()) % std::size(kStrayLines)];
  const std::string damaged = written.substr(0, at) + stray + "\n" + written.substr(at);
  platform::RegistryHive third(kRoot);
  if (third.Parse(damaged, nullptr) != 1) Fail("a stray line costs more than itself", damaged);
  if (third.Serialize() != written) Fail("a stray line changes the hive", damaged);
  return 0;
}
