// VRFiskFixedText: exactly Width characters of any value, written under Tag;
// valid when all of them were there. VRFiskPswd (the packet password, 4
// characters) and VRFiskId (one character: the command id, or without an
// output stream the decoder's silent reader of STX and ETX) are this kind.
#ifndef POSBRIDGE_FISCAL_VRFISKFIXEDTEXT_H_
#define POSBRIDGE_FISCAL_VRFISKFIXEDTEXT_H_

#include "fiscal/VRFiskKind.h"

template <const char* Tag, class CharT, class Traits, int Width>
class VRFiskFixedText final
    : public VRFiskKind<VRFiskFixedText<Tag, CharT, Traits, Width>, CharT, Traits> {
  using Kind = VRFiskKind<VRFiskFixedText, CharT, Traits>;

 public:
  static constexpr const char* kTag = Tag;
  static constexpr int kFill = Width;

  explicit VRFiskFixedText(typename Kind::ostream_type* out) : Kind(out) {}

  template <class Source>
  void ReadValue(Source& in) {
    this->m_valid = this->ReadFixed(in, Width) == static_cast<size_t>(Width);
  }
};

#endif  // POSBRIDGE_FISCAL_VRFISKFIXEDTEXT_H_
