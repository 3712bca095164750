// FiscalFrame builds a frame of the fiscal register (model 36) as the
// register sends it, for tests and benchmarks: STX, the body, ETX, and the
// checksum, the low byte of the sum of the body's bytes and ETX in two
// upper-case hex digits. The decoder never checks the checksum.
#ifndef POSBRIDGE_ENGINE_FISCALFRAME_H_
#define POSBRIDGE_ENGINE_FISCALFRAME_H_

#include <cstdio>
#include <string>
#include <string_view>

inline std::string FiscalFrame(std::string_view body) {
  std::string frame = "\x02";
  frame += body;
  frame += '\x03';
  unsigned sum = 0;
  for (size_t i = 1; i < frame.size(); ++i) sum += static_cast<unsigned char>(frame[i]);
  char hex[3];
  std::snprintf(hex, sizeof(hex), "%02X", sum & 0xFF);
  return frame + hex;
}

#endif  // POSBRIDGE_ENGINE_FISCALFRAME_H_
