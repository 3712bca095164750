// The Latvian letters that the "Latvian mode" register prints from its
// user-defined character set, where they take the codes 'a'..'v', and the
// Windows-1257 bytes they stand for.
#ifndef POSBRIDGE_ENGINE_LATVIANLETTERTABLE_H_
#define POSBRIDGE_ENGINE_LATVIANLETTERTABLE_H_

inline constexpr int kLatvianLetterCount = 22;

// The 22 register bytes, then the 22 Windows-1257 bytes, pair by pair.
extern const unsigned char LatvianLetterTable[2 * kLatvianLetterCount];

// Replaces c by its Windows-1257 letter when c is one of the register bytes;
// leaves any other value unchanged.
void MapLatvianLetter(char& c);

#endif  // POSBRIDGE_ENGINE_LATVIANLETTERTABLE_H_
