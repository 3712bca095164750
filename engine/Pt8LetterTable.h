// The Cyrillic capitals of the "Marketer ISM-3000" register and the
// Windows-1251 bytes they stand for. Two register bytes give А and two
// give Р; no register byte occurs twice.
#ifndef POSBRIDGE_ENGINE_PT8LETTERTABLE_H_
#define POSBRIDGE_ENGINE_PT8LETTERTABLE_H_

inline constexpr int kPt8LetterCount = 29;

// The 29 register bytes, then the 29 Windows-1251 bytes, pair by pair.
extern const unsigned char Pt8LetterTable[2 * kPt8LetterCount];

// The Windows-1251 byte of the first pair whose register byte is c; c
// itself when there is none.
unsigned char MapPt8Letter(unsigned char c);

#endif  // POSBRIDGE_ENGINE_PT8LETTERTABLE_H_
