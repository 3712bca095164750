#include "engine/WincorLatvianTable.h"

namespace {

constexpr unsigned char kFirstLetter = 0x86;
constexpr unsigned char kHighText = 0xA0;
constexpr unsigned char kHighBit = 0x80;

}  // namespace

const unsigned char WincorLatvianTable[2 * kWincorLatvianCount] = {
    // Register bytes 0x86..0x9D.
    0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91,
    0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D,
    // Windows-1257: A a C c E e G g I i K k L l N n O o S s U u Z z with
    // macron, caron or cedilla.
    0xC2, 0xE2, 0xC8, 0xE8, 0xC7, 0xE7, 0xCC, 0xEC, 0xCE, 0xEE, 0xCD, 0xED,
    0xCF, 0xEF, 0xD2, 0xF2, 0xD4, 0xF4, 0xD0, 0xF0, 0xDB, 0xFB, 0xDE, 0xFE,
};

char MapWincorLatvianByte(unsigned char c) {
  if (c >= kHighText) return static_cast<char>(c - kHighBit);
  // The register bytes are consecutive, so a byte's pair is found by its
  // distance from the first.
  const int index = c - kFirstLetter;
  if (index >= 0 && index < kWincorLatvianCount) {
    return static_cast<char>(WincorLatvianTable[kWincorLatvianCount + index]);
  }
  return static_cast<char>(c);
}
