// The control bytes that the register feeds test for, named once.
#ifndef POSBRIDGE_ENGINE_CONTROLBYTES_H_
#define POSBRIDGE_ENGINE_CONTROLBYTES_H_

namespace ctl {

inline constexpr unsigned char kNul = 0x00;
inline constexpr unsigned char kSoh = 0x01;
inline constexpr unsigned char kStx = 0x02;
inline constexpr unsigned char kEtx = 0x03;
inline constexpr unsigned char kEnq = 0x05;
inline constexpr unsigned char kAck = 0x06;
inline constexpr unsigned char kBel = 0x07;
inline constexpr unsigned char kTab = 0x09;
inline constexpr unsigned char kLf = 0x0A;
inline constexpr unsigned char kVt = 0x0B;
inline constexpr unsigned char kFf = 0x0C;
inline constexpr unsigned char kCr = 0x0D;
inline constexpr unsigned char kDle = 0x10;
inline constexpr unsigned char kDc1 = 0x11;
inline constexpr unsigned char kCan = 0x18;
inline constexpr unsigned char kEsc = 0x1B;
inline constexpr unsigned char kGs = 0x1D;
inline constexpr unsigned char kBlank = 0x20;

// CR and LF end the lines of most feeds.
inline constexpr bool IsLineEnd(unsigned char c) { return c == kCr || c == kLf; }

}  // namespace ctl

#endif  // POSBRIDGE_ENGINE_CONTROLBYTES_H_
