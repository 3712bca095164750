// VRFiskNumber: a number field of variable width. Blanks are dropped wherever
// they stand; valid when anything else was read. Written as "Numeric" unless
// named, with m_precision decimals (-1: as read).
#ifndef POSBRIDGE_FISCAL_VRFISKNUMBER_H_
#define POSBRIDGE_FISCAL_VRFISKNUMBER_H_

#include "fiscal/VRFiskKind.h"

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 0>
class VRFiskNumber final
    : public VRFiskKind<VRFiskNumber<CharT, Traits, Width>, CharT, Traits> {
  using Kind = VRFiskKind<VRFiskNumber, CharT, Traits>;

 public:
  static constexpr const char* kTag = "Numeric";
  static constexpr int kFill = Width;

  explicit VRFiskNumber(typename Kind::ostream_type* out) : Kind(out) {}

  template <class Source>
  void ReadValue(Source& in) {
    this->ReadVariable(in, [](const auto&, CharT c) { return c != CharT(' '); });
    this->m_valid = !this->m_value.empty();
  }

  // Decimals to write; -1 writes the value as read.
  void SetPrecision(int precision) { m_precision = precision; }
  int Precision() const { return m_precision; }

 private:
  int m_precision = -1;
};

#endif  // POSBRIDGE_FISCAL_VRFISKNUMBER_H_
