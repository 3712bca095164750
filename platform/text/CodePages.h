// Single-byte code page conversion for the engines: OEM 866 <-> ANSI 1251,
// and case mapping within 1251, with the contracts of the Windows calls the
// engines were written against.
//
// The 256-byte tables are built once, on first use, from glibc's iconv.
// A byte that iconv cannot carry into the other code page gets a best fit:
//   - an 866 box-drawing character becomes '-' (horizontal line), '|'
//     (vertical line) or '+' (corner, tee, cross);
//   - anything else becomes '?'.
// Bytes 0x00..0x7F map to themselves in both directions.
//
// Every conversion keeps the length: one byte in, one byte out, so a text
// converted in place stays NUL-terminated at the same place.
//
// Each 1251 byte is one Unicode character, and each such character one
// byte: the one byte the page leaves unassigned (0x98) stands for the C1
// control of its own value (U+0098), as the Windows conversion has it, so
// every byte survives a trip to Unicode and back. AnsiText, the viewer's
// AnsiCodec and the edit control's MemoCodec take their characters from
// here.
#ifndef POSBRIDGE_PLATFORM_TEXT_CODEPAGES_H_
#define POSBRIDGE_PLATFORM_TEXT_CODEPAGES_H_

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace platform {

class CodePages {
 public:
  using Table = std::array<unsigned char, 256>;

  // The process-wide tables, built on first call (thread-safe).
  static const CodePages& Get();

  unsigned char OemToAnsi(unsigned char c) const { return oem_to_ansi_[c]; }
  unsigned char AnsiToOem(unsigned char c) const { return ansi_to_oem_[c]; }
  unsigned char Upper(unsigned char c) const { return upper_[c]; }
  unsigned char Lower(unsigned char c) const { return lower_[c]; }
  // The Unicode code point of an ANSI byte (0x98: U+0098).
  unsigned AnsiCodePoint(unsigned char c) const { return ansi_points_[c]; }
  // The ANSI byte of a code point; none when 1251 has no such character.
  std::optional<unsigned char> AnsiByte(char32_t cp) const;

  const Table& oem_to_ansi() const { return oem_to_ansi_; }
  const Table& ansi_to_oem() const { return ansi_to_oem_; }

  // Converts n bytes from src to dst through table; src may equal dst.
  static void Apply(const Table& table, const char* src, char* dst, size_t n);

 private:
  CodePages();

  Table oem_to_ansi_;
  Table ansi_to_oem_;
  Table upper_;
  Table lower_;
  std::array<unsigned, 256> ansi_points_;
  // (code point, byte) of every byte, by code point.
  std::array<std::pair<unsigned, unsigned char>, 256> ansi_bytes_;
};

}  // namespace platform

// The Win32 names the engines call. Each converts a NUL-terminated text
// (or, for the Buff forms, exactly len bytes) and may work in place
// (src == dst). They return true, as the Windows calls do on success.
bool OemToCharA(const char* src, char* dst);
bool CharToOemA(const char* src, char* dst);
bool OemToCharBuffA(const char* src, char* dst, unsigned long len);
bool CharToOemBuffA(const char* src, char* dst, unsigned long len);

// 1251 case mapping of a NUL-terminated text, in place; returns text.
char* CharUpperA(char* text);
char* CharLowerA(char* text);
// The same for exactly len bytes; returns len.
unsigned long CharUpperBuffA(char* text, unsigned long len);
unsigned long CharLowerBuffA(char* text, unsigned long len);

#endif  // POSBRIDGE_PLATFORM_TEXT_CODEPAGES_H_
