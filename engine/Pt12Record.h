// Pt12Record is one record of the "POS Casio chinese" register stream: a
// receipt line whose bytes the register scrambled with a key made from three
// header bytes and each byte's position.
//
//   offset   size    content
//   0        2       1B 1B, record start
//   2        3       key bytes A, B, C
//   5        1       n, signed: the number of bytes after it, CR LF included
//   6        n - 2   payload, scrambled
//   n + 4    2       0D 0A, record end
//
// The functions read a whole record, start and end included, as `length`
// bytes at `record`; they keep no state.
#ifndef POSBRIDGE_ENGINE_PT12RECORD_H_
#define POSBRIDGE_ENGINE_PT12RECORD_H_

#include <string>

class Pt12Record {
 public:
  static constexpr int kKeyOffset = 2;
  static constexpr int kLengthOffset = 5;
  static constexpr int kPayloadOffset = 6;
  static constexpr int kEndSize = 2;

  // True when the length byte, read as a signed value, counts the bytes
  // after it. Only records of 8 to 133 bytes can pass.
  static bool LengthMatches(const unsigned char* record, int length);

  // The key of the key bytes A, B, C (each read as a signed value). Only
  // its low 8 bits are used.
  static int Key(signed char a, signed char b, signed char c);

  // The payload unscrambled: byte j of the payload less the key and less j,
  // modulo 256; plain '_' and NUL bytes are left out.
  static std::string PlainText(const unsigned char* record, int length);
};

#endif  // POSBRIDGE_ENGINE_PT12RECORD_H_
