// The Latvian letters of the "Wincor Latvian" register, which sends them as
// the bytes 0x86..0x9D (capital and small letter alternating), and the
// Windows-1257 bytes they stand for.
#ifndef POSBRIDGE_ENGINE_WINCORLATVIANTABLE_H_
#define POSBRIDGE_ENGINE_WINCORLATVIANTABLE_H_

inline constexpr int kWincorLatvianCount = 24;

// The 24 register bytes, then the 24 Windows-1257 bytes, pair by pair.
extern const unsigned char WincorLatvianTable[2 * kWincorLatvianCount];

// The Windows-1257 byte for one register byte: a byte of 0xA0 or above is
// plain text with its high bit set and comes back less 0x80 (0xA0 gives a
// blank); a Latvian letter byte gives its letter; any other byte comes back
// unchanged.
char MapWincorLatvianByte(unsigned char c);

#endif  // POSBRIDGE_ENGINE_WINCORLATVIANTABLE_H_
