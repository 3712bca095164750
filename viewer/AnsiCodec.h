// AnsiCodec converts between the viewer's ANSI text (Windows-1251 bytes) and
// Unicode, losslessly for every byte: the characters are CodePages' (where
// the one byte 1251 leaves unassigned, 0x98, stands for the C1 control
// U+0098), so any byte sequence survives a trip to Unicode and back. A
// character that 1251 lacks becomes '?'.
//
// The tables are built once, on first use, from platform/text/CodePages and
// serve the XML reader.
#ifndef POSBRIDGE_VIEWER_ANSICODEC_H_
#define POSBRIDGE_VIEWER_ANSICODEC_H_

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class AnsiCodec {
 public:
  // The process-wide tables (thread-safe first use).
  static const AnsiCodec& Get();

  // The BMP character of one 1251 byte.
  char16_t ToUnicode(unsigned char byte) const { return to_unicode_[byte]; }
  // The 1251 byte of a code point; '?' when 1251 has none.
  unsigned char FromUnicode(char32_t cp) const {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    if (cp > 0xFFFF) return '?';
    return from_unicode_[cp];
  }

  // Appends `ansi` as UTF-8 to `out`.
  void AppendUtf8(std::string_view ansi, std::string& out) const;
  // Appends UTF-8 text (as libxml2 gives it: valid) as 1251 to `out`; a
  // malformed sequence gives '?' as AnsiText's Utf8ToAnsi does
  // (platform/text/Utf8.h reads both).
  void AppendAnsi(std::string_view utf8, std::string& out) const;

 private:
  AnsiCodec();

  std::array<char16_t, 256> to_unicode_;
  // UTF-8 of each byte: length, then up to three bytes.
  std::array<std::array<char, 4>, 256> utf8_;
  std::unique_ptr<unsigned char[]> from_unicode_;  // 0x10000 entries
};

#endif  // POSBRIDGE_VIEWER_ANSICODEC_H_
