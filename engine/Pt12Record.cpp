/*
 * Vets and unscrambles one record: Key folds header bytes A, B, C into a key that PlainText
 * subtracts, along with each byte's payload position, from every payload byte; the feed calls
 * LengthMatches first.
 */
#include "engine/Pt12Record.h"

#include <cstdint>

namespace {

constexpr char kOmitted = '_';

}  // namespace

bool Pt12Record::LengthMatches(const unsigned char* record, int length) {
  if (length <= kLengthOffset) return false;
  const auto n = static_cast<signed char>(record[kLengthOffset]);
  return n == length - kPayloadOffset;
}

int Pt12Record::Key(signed char a, signed char b, signed char c) {
  // Two's-complement 32-bit arithmetic, as the register computes it; the
  // shift extends the sign.
  const std::int32_t t = b + ((a * 8) ^ (c * 16));
  // Key(-128, 1, 0): t = 1 - 1024 = -1023, whose high part is -4 and low byte 1, so -4 ^ 1 = -3.
  return (t >> 8) ^ (t & 0xFF);
}

std::string Pt12Record::PlainText(const unsigned char* record, int length) {
  std::string text;
  const int key = Key(static_cast<signed char>(record[kKeyOffset]),
                      static_cast<signed char>(record[kKeyOffset + 1]),
                      static_cast<signed char>(record[kKeyOffset + 2]));
  for (int i = kPayloadOffset; i < length - kEndSize; ++i) {
    const int j = i - kPayloadOffset;
    // Key -3, j 1, stored byte 0x40: 0x40 + 3 - 1 = 0x42, 'B'.
    const auto plain = static_cast<char>(static_cast<unsigned>(record[i] - key - j) & 0xFFu);
    if (plain == kOmitted || plain == '\0') continue;
    text += plain;
  }
  return text;
}
