// VRFiskCommand: two hexadecimal digits. K picks the role and the element
// name: 0 the command code ("FunctionNumber", written in decimal), 1 the
// packet checksum ("CheckSumm", never judged: always valid), 2 an error code
// ("ErrorCode"). Valid (K 0 and 2) when both characters are hex digits.
#ifndef POSBRIDGE_FISCAL_VRFISKCOMMAND_H_
#define POSBRIDGE_FISCAL_VRFISKCOMMAND_H_

#include "fiscal/VRFiskDataSome.h"

template <class CharT = char, int K = 0, class Traits = std::char_traits<CharT>, int Width = 2>
class VRFiskCommand final : public VRFiskDataSome<CharT, Traits> {
  static_assert(K >= 0 && K <= 2, "K is 0 (command code), 1 (checksum) or 2 (error code)");
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskCommand(typename Base::ostream_type* out) : Base(out, Width) {}

  typename Base::istream_type& Read(typename Base::istream_type& in) override;
  typename Base::ostream_type& Write(typename Base::ostream_type& out) const override;
};

extern template class VRFiskCommand<char, 0, std::char_traits<char>, 2>;
extern template class VRFiskCommand<char, 1, std::char_traits<char>, 2>;
extern template class VRFiskCommand<char, 2, std::char_traits<char>, 2>;

#endif  // POSBRIDGE_FISCAL_VRFISKCOMMAND_H_
