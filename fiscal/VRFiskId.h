// VRFiskId: one character of any value ("CommandId" unless named); valid when
// it was there. Without an output stream it is the decoder's silent reader
// of the STX and ETX bytes.
#ifndef POSBRIDGE_FISCAL_VRFISKID_H_
#define POSBRIDGE_FISCAL_VRFISKID_H_

#include "fiscal/VRFiskDataSome.h"

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 1>
class VRFiskId final : public VRFiskDataSome<CharT, Traits> {
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskId(typename Base::ostream_type* out) : Base(out, Width) {}

  typename Base::istream_type& Read(typename Base::istream_type& in) override;
  typename Base::ostream_type& Write(typename Base::ostream_type& out) const override;
};

extern template class VRFiskId<char, std::char_traits<char>, 1>;

#endif  // POSBRIDGE_FISCAL_VRFISKID_H_
