// Names of the control bytes that register streams carry, for the feeds.
#ifndef POSBRIDGE_ENGINE_CONTROLBYTES_H_
#define POSBRIDGE_ENGINE_CONTROLBYTES_H_

namespace ctl {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kSoh = 0x01;
constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEtx = 0x03;
constexpr unsigned char kAck = 0x06;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kVt = 0x0B;
constexpr unsigned char kFf = 0x0C;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kDle = 0x10;
constexpr unsigned char kDc1 = 0x11;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kGs = 0x1D;
constexpr unsigned char kBlank = 0x20;

// CR and LF end the lines of most feeds.
constexpr bool IsLineEnd(unsigned char c) { return c == kCr || c == kLf; }

}  // namespace ctl

#endif  // POSBRIDGE_ENGINE_CONTROLBYTES_H_
