// CPatStr::SetHex against a second reading of the same hex list.
// Input: the spec up to the first NUL, then a stream (the rest).
//
// The list is read here independently: split at '|', ',' and ';', each
// token to a byte (white space, a sign and "0x" accepted, hex digits up to
// the first other character, 0 without digits, clamped to the 32-bit signed
// range, the low 8 bits). Then:
//   - the matcher's length is the number of tokens (0 beyond the longest
//     pattern; a spec without tokens builds nothing);
//   - fed the pattern bytes it completes at the last one, and fed the stream
//     it reports a match and a state at every byte exactly as the matching
//     rule written out directly does; rebuilt from the same spec halfway
//     through, it keeps its state;
//   - a matcher built before keeps its state across SetHex while the new
//     pattern can hold it, and keeps everything when the spec has no token.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "engine/CPatStr.h"

namespace {

bool IsDelimiter(char c) { return c == '|' || c == ',' || c == ';'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

unsigned char TokenByte(std::string_view token) {
  // Any value past this is clamped alike.
  constexpr int64_t kSaturated = int64_t{1} << 40;
  size_t i = 0;
  while (i < token.size() && IsSpace(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i + 2 < token.size() && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X') &&
      HexDigit(token[i + 2]) >= 0) {
    i += 2;
  }
  int64_t value = 0;
  for (; i < token.size() && HexDigit(token[i]) >= 0; ++i) {
    value = std::min(value * 16 + HexDigit(token[i]), kSaturated);
  }
  if (negative) value = -value;
  value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max());
  return static_cast<unsigned char>(static_cast<uint32_t>(value) & 0xFFu);
}

// The bytes of the list, one per token; empty when it has no token.
std::string ListBytes(std::string_view spec) {
  std::string bytes;
  size_t i = 0;
  while (i < spec.size()) {
    if (IsDelimiter(spec[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < spec.size() && !IsDelimiter(spec[end])) ++end;
    bytes += static_cast<char>(TokenByte(spec.substr(i, end - i)));
    i = end;
  }
  return bytes;
}

// The matching rule written out: a byte equal to the next pattern byte
// advances and the last one completes (back to the start); any other byte
// goes back to the start and is not tried again as a first byte.
struct DirectMatcher {
  std::string pattern;
  int state = 0;

  bool Step(unsigned char c) {
    if (pattern.empty()) return false;
    if (static_cast<unsigned char>(pattern[static_cast<size_t>(state)]) != c) {
      state = 0;
      return false;
    }
    if (++state < static_cast<int>(pattern.size())) return false;
    state = 0;
    return true;
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void StepBoth(CPatStr& matcher, DirectMatcher& direct, unsigned char c) {
  const bool matched = matcher.Step(c);
  Check(matched == direct.Step(c));
  Check(matcher.State() == direct.state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string spec(input.substr(0, nul));
  const std::string_view stream = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  const std::string bytes = ListBytes(spec);
  const bool built = !bytes.empty() && bytes.size() <= static_cast<size_t>(CPatStr::kMaxLength);
  DirectMatcher direct{built ? bytes : std::string()};

  CPatStr matcher;
  matcher.SetHex(spec);
  Check(matcher.Length() == static_cast<int>(direct.pattern.size()));
  Check(matcher.State() == 0);
  for (size_t i = 0; i < direct.pattern.size(); ++i) {
    const bool matched = matcher.Step(static_cast<unsigned char>(direct.pattern[i]));
    Check(matched == (i + 1 == direct.pattern.size()));
  }
  for (size_t i = 0; i < stream.size(); ++i) {
    if (i == stream.size() / 2) {
      const int state = matcher.State();
      matcher.SetHex(spec);
      Check(matcher.State() == state);
    }
    StepBoth(matcher, direct, static_cast<unsigned char>(stream[i]));
  }

  // A matcher built before, one byte into its pattern ESC '!'.
  CPatStr rebuilt;
  rebuilt.Init("\x1B!", 2);
  rebuilt.Step(0x1B);
  rebuilt.SetHex(spec);
  DirectMatcher after{bytes.empty() ? std::string("\x1B!") : direct.pattern};
  after.state = after.pattern.size() > 1 ? 1 : 0;
  Check(rebuilt.Length() == static_cast<int>(after.pattern.size()));
  Check(rebuilt.State() == after.state);
  for (const char c : stream) StepBoth(rebuilt, after, static_cast<unsigned char>(c));
  return 0;
}
