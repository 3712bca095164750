// VRFiskDate: a date field of variable width ("Date" unless named). Valid when
// it starts with Width (6) digits, which are then kept as 31.12.24 (the rest
// is dropped); an invalid date keeps its text as read.
#ifndef POSBRIDGE_FISCAL_VRFISKDATE_H_
#define POSBRIDGE_FISCAL_VRFISKDATE_H_

#include "fiscal/VRFiskDataSome.h"

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 6>
class VRFiskDate final : public VRFiskDataSome<CharT, Traits> {
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskDate(typename Base::ostream_type* out) : Base(out, 0) {}

  typename Base::istream_type& Read(typename Base::istream_type& in) override;
  typename Base::ostream_type& Write(typename Base::ostream_type& out) const override;
};

extern template class VRFiskDate<char, std::char_traits<char>, 6>;

#endif  // POSBRIDGE_FISCAL_VRFISKDATE_H_
