// VRFiskPswd: the packet password, exactly Width (4) characters of any value
// ("Password" unless named); valid when all of them were there.
#ifndef POSBRIDGE_FISCAL_VRFISKPSWD_H_
#define POSBRIDGE_FISCAL_VRFISKPSWD_H_

#include "fiscal/VRFiskDataSome.h"

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 4>
class VRFiskPswd final : public VRFiskDataSome<CharT, Traits> {
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskPswd(typename Base::ostream_type* out) : Base(out, Width) {}

  typename Base::istream_type& Read(typename Base::istream_type& in) override;
  typename Base::ostream_type& Write(typename Base::ostream_type& out) const override;
};

extern template class VRFiskPswd<char, std::char_traits<char>, 4>;

#endif  // POSBRIDGE_FISCAL_VRFISKPSWD_H_
