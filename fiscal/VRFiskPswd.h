// VRFiskPswd: the packet password, exactly Width (4) characters of any value
// ("Password" unless named); valid when all of them were there.
#ifndef POSBRIDGE_FISCAL_VRFISKPSWD_H_
#define POSBRIDGE_FISCAL_VRFISKPSWD_H_

#include "fiscal/VRFiskFixedText.h"

inline constexpr char kPasswordTag[] = "Password";

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 4>
using VRFiskPswd = VRFiskFixedText<kPasswordTag, CharT, Traits, Width>;

#endif  // POSBRIDGE_FISCAL_VRFISKPSWD_H_
