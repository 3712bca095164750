// VRFiskDigitPairs: a field of variable width, written under Tag, that is
// valid when it starts with Width (6) decimal digits; those are then kept as
// three pairs joined by Separator (the rest is dropped). An invalid field
// keeps its text as read. VRFiskDate (31.12.24) and VRFiskTime (12:34:56)
// are this kind.
#ifndef POSBRIDGE_FISCAL_VRFISKDIGITPAIRS_H_
#define POSBRIDGE_FISCAL_VRFISKDIGITPAIRS_H_

#include "fiscal/VRFiskKind.h"

template <const char* Tag, char Separator, class CharT, class Traits, int Width>
class VRFiskDigitPairs final
    : public VRFiskKind<VRFiskDigitPairs<Tag, Separator, CharT, Traits, Width>, CharT, Traits> {
  using Kind = VRFiskKind<VRFiskDigitPairs, CharT, Traits>;

 public:
  static constexpr const char* kTag = Tag;
  static constexpr int kFill = 0;

  explicit VRFiskDigitPairs(typename Kind::ostream_type* out) : Kind(out) {}

  template <class Source>
  void ReadValue(Source& in) {
    this->ReadVariable(in, [](const auto&, CharT) { return true; });
    this->m_valid = this->FormatPairs(Width, CharT(Separator));
  }
};

#endif  // POSBRIDGE_FISCAL_VRFISKDIGITPAIRS_H_
