/*
 * Reads and writes the two-character hex fields of a packet. K selects the role and is used as an
 * index into kCommandTags: 0 is the command code, 1 the checksum and 2 an error code.
 */
#include "fiscal/VRFiskCommand.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Element names by role: the command code, the checksum, an error code.
constexpr const char* kCommandTags[] = {"FunctionNumber", "CheckSumm", "ErrorCode"};
constexpr int kChecksumRole = 1;

}  // namespace

template <class CharT, int K, class Traits, int Width>
auto VRFiskCommand<CharT, K, Traits, Width>::Read(typename Base::istream_type& in) ->
    typename Base::istream_type& {
  const bool complete = this->ReadFixed(in, Width) == Width;
  bool digits = true;
  for (CharT c : this->m_value) digits = digits && IsHexDigit(c);
  // The checksum role is valid whatever was read. For the other roles, a short read leaves a NUL
  // from the fill, which fails the hex test as well.
  this->m_valid = K == kChecksumRole || (complete && digits);
  return this->Done(in);
}

template <class CharT, int K, class Traits, int Width>
auto VRFiskCommand<CharT, K, Traits, Width>::Write(typename Base::ostream_type& out) const ->
    typename Base::ostream_type& {
  return this->WriteElement(out, kCommandTags[K], -1);
}

template class VRFiskCommand<char, 0, std::char_traits<char>, 2>;
template class VRFiskCommand<char, 1, std::char_traits<char>, 2>;
template class VRFiskCommand<char, 2, std::char_traits<char>, 2>;
