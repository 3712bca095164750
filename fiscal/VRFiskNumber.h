// VRFiskNumber: a number field of variable width. Blanks are dropped wherever
// they stand; valid when anything else was read. Written as "Numeric" unless
// named, with m_precision decimals (-1: as read).
#ifndef POSBRIDGE_FISCAL_VRFISKNUMBER_H_
#define POSBRIDGE_FISCAL_VRFISKNUMBER_H_

#include "fiscal/VRFiskDataSome.h"

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 0>
class VRFiskNumber final : public VRFiskDataSome<CharT, Traits> {
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskNumber(typename Base::ostream_type* out) : Base(out, Width) {}

  typename Base::istream_type& Read(typename Base::istream_type& in) override;
  typename Base::ostream_type& Write(typename Base::ostream_type& out) const override;

  // Decimals to write; -1 writes the value as read.
  void SetPrecision(int precision) { m_precision = precision; }

 private:
  int m_precision = -1;
};

extern template class VRFiskNumber<char, std::char_traits<char>, 0>;

#endif  // POSBRIDGE_FISCAL_VRFISKNUMBER_H_
