#include "engine/Pt8LetterTable.h"

#include <array>

const unsigned char Pt8LetterTable[2 * kPt8LetterCount] = {
    // Register bytes.
    0x70, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA9, 0xAA, 0xAB,
    0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5,
    0xB6, 0xB9, 0xBA, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xFF,
    // Windows-1251: Р А Б В Г Д Е З И Й К Л М Н О П Р С Т У Ф Ч Ш Ы Ь Э Ю Я А.
    0xD0, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC7, 0xC8, 0xC9,
    0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3,
    0xD4, 0xD7, 0xD8, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xC0,
};

namespace {

// Every byte value to its translation, built once from the pairs (the
// first pair of a register byte wins), so a byte costs one look-up.
std::array<unsigned char, 256> BuildLookup() {
  std::array<unsigned char, 256> lookup{};
  for (int c = 0; c < 256; ++c) lookup[c] = static_cast<unsigned char>(c);
  for (int i = kPt8LetterCount - 1; i >= 0; --i) {
    lookup[Pt8LetterTable[i]] = Pt8LetterTable[kPt8LetterCount + i];
  }
  return lookup;
}

const std::array<unsigned char, 256> kLookup = BuildLookup();

}  // namespace

unsigned char MapPt8Letter(unsigned char c) { return kLookup[c]; }
