// VRFiskRandom: a free text field of variable width ("Customtext" unless
// named). A run of blanks inside the text collapses to one blank (a text
// that starts with blanks keeps two); always valid.
#ifndef POSBRIDGE_FISCAL_VRFISKRANDOM_H_
#define POSBRIDGE_FISCAL_VRFISKRANDOM_H_

#include "fiscal/VRFiskKind.h"

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 0>
class VRFiskRandom final
    : public VRFiskKind<VRFiskRandom<CharT, Traits, Width>, CharT, Traits> {
  using Kind = VRFiskKind<VRFiskRandom, CharT, Traits>;

 public:
  static constexpr const char* kTag = "Customtext";
  static constexpr int kFill = Width;

  explicit VRFiskRandom(typename Kind::ostream_type* out) : Kind(out) {}

  template <class Source>
  void ReadValue(Source& in) {
    const CharT blank(' ');
    this->ReadVariable(in, [blank](const auto& value, CharT c) {
      return !(c == blank && value.size() >= 2 && value.back() == blank);
    });
    this->m_valid = true;
  }
};

#endif  // POSBRIDGE_FISCAL_VRFISKRANDOM_H_
