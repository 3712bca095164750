// VRFiskId: one character of any value ("CommandId" unless named); valid when
// it was there. Without an output stream it is the decoder's silent reader
// of the STX and ETX bytes.
#ifndef POSBRIDGE_FISCAL_VRFISKID_H_
#define POSBRIDGE_FISCAL_VRFISKID_H_

#include "fiscal/VRFiskFixedText.h"

inline constexpr char kCommandIdTag[] = "CommandId";

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 1>
using VRFiskId = VRFiskFixedText<kCommandIdTag, CharT, Traits, Width>;

#endif  // POSBRIDGE_FISCAL_VRFISKID_H_
