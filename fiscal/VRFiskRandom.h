// VRFiskRandom: a free text field of variable width ("Customtext" unless
// named). A run of blanks inside the text collapses to one blank (a text
// that starts with blanks keeps two); always valid.
#ifndef POSBRIDGE_FISCAL_VRFISKRANDOM_H_
#define POSBRIDGE_FISCAL_VRFISKRANDOM_H_

#include "fiscal/VRFiskDataSome.h"

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 0>
class VRFiskRandom final : public VRFiskDataSome<CharT, Traits> {
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskRandom(typename Base::ostream_type* out) : Base(out, Width) {}

  typename Base::istream_type& Read(typename Base::istream_type& in) override;
  typename Base::ostream_type& Write(typename Base::ostream_type& out) const override;
};

extern template class VRFiskRandom<char, std::char_traits<char>, 0>;

#endif  // POSBRIDGE_FISCAL_VRFISKRANDOM_H_
