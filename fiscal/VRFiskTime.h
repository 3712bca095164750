// VRFiskTime: a time field of variable width ("Time" unless named). Valid when
// it starts with Width (6) digits, which are then kept as 12:34:56 (the
// rest is dropped); an invalid time keeps its text as read.
#ifndef POSBRIDGE_FISCAL_VRFISKTIME_H_
#define POSBRIDGE_FISCAL_VRFISKTIME_H_

#include "fiscal/VRFiskDigitPairs.h"

inline constexpr char kTimeTag[] = "Time";

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 6>
using VRFiskTime = VRFiskDigitPairs<kTimeTag, ':', CharT, Traits, Width>;

#endif  // POSBRIDGE_FISCAL_VRFISKTIME_H_
