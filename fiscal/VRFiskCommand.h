// VRFiskCommand: two hexadecimal digits. K picks the role and the element
// name: 0 the command code ("FunctionNumber", written in decimal), 1 the
// packet checksum ("CheckSumm", never judged: always valid), 2 an error code
// ("ErrorCode"). Valid (K 0 and 2) when both characters are hex digits.
#ifndef POSBRIDGE_FISCAL_VRFISKCOMMAND_H_
#define POSBRIDGE_FISCAL_VRFISKCOMMAND_H_

#include "fiscal/VRFiskKind.h"

// Element names by role: the command code, the checksum, an error code.
inline constexpr const char* kFiskCommandTags[] = {"FunctionNumber", "CheckSumm", "ErrorCode"};

template <class CharT = char, int K = 0, class Traits = std::char_traits<CharT>, int Width = 2>
class VRFiskCommand final
    : public VRFiskKind<VRFiskCommand<CharT, K, Traits, Width>, CharT, Traits> {
  static_assert(K >= 0 && K <= 2, "K is 0 (command code), 1 (checksum) or 2 (error code)");
  using Kind = VRFiskKind<VRFiskCommand, CharT, Traits>;
  static constexpr int kChecksumRole = 1;

 public:
  static constexpr const char* kTag = kFiskCommandTags[K];
  static constexpr int kFill = Width;

  explicit VRFiskCommand(typename Kind::ostream_type* out) : Kind(out) {}

  template <class Source>
  void ReadValue(Source& in) {
    const bool complete = this->ReadFixed(in, Width) == static_cast<size_t>(Width);
    bool digits = true;
    for (CharT c : this->m_value) digits = digits && IsHexDigit(c);
    this->m_valid = K == kChecksumRole || (complete && digits);
  }

 private:
  static bool IsHexDigit(CharT c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
};

#endif  // POSBRIDGE_FISCAL_VRFISKCOMMAND_H_
