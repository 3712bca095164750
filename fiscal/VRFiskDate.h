// VRFiskDate: a date field of variable width ("Date" unless named). Valid when
// it starts with Width (6) digits, which are then kept as 31.12.24 (the rest
// is dropped); an invalid date keeps its text as read.
#ifndef POSBRIDGE_FISCAL_VRFISKDATE_H_
#define POSBRIDGE_FISCAL_VRFISKDATE_H_

#include "fiscal/VRFiskDigitPairs.h"

inline constexpr char kDateTag[] = "Date";

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 6>
using VRFiskDate = VRFiskDigitPairs<kDateTag, '.', CharT, Traits, Width>;

#endif  // POSBRIDGE_FISCAL_VRFISKDATE_H_
