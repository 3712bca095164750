// MemoCodec shows the bytes of a multi-line edit control (ByteMemo) as
// characters and turns the edited characters back into bytes, in one of two
// character sets: Windows-1251 (the default) or Big5 (the Taiwan font).
//
// Which bytes break lines is the codec's line-end rule: CR LF alone (kCrLf,
// the edit control's own rule), or CR LF, a lone LF and a lone CR alike
// (kAny, for texts from other systems). A line break shows as '\n'.
//
// Decoding keeps every byte apart from the kind of a line break, so
// Encode(Decode(b), nl) == b for any bytes b whose line breaks are all nl
// (under kCrLf: any bytes, with nl CR LF):
//   - a control byte (0x00..0x1F but TAB, and under kCrLf a CR or LF not in
//     a CR LF pair) shows as its control picture (U+2400 + byte, U+2421 for
//     0x7F);
//   - a byte that the character set cannot show (1251's 0x98, whose
//     character is the C1 control U+0098; a Big5 lead byte without a valid
//     trail, which has none) shows as U+F700 + byte;
// none of these stand-ins is a character of either set, and Encode turns
// each back into its byte. A stand-in is how a byte is drawn, not what it
// is: Characters gives the text's own characters, for other programs.
// Encode takes every character of the set to its bytes (1251's are
// CodePages', U+0098 among them, and the C0 controls are ASCII); '\n',
// U+2028 and U+2029 encode as the line break given (CR LF unless said);
// any other character the set lacks encodes as '?'.
//
// Text is UTF-16, as the window toolkit keeps it; every character of both
// sets is one UTF-16 unit, so positions in the text are character positions.
#ifndef POSBRIDGE_PLATFORM_MEMO_MEMOCODEC_H_
#define POSBRIDGE_PLATFORM_MEMO_MEMOCODEC_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class MemoCodec {
 public:
  enum class Charset { kDefault, kBig5 };
  enum class LineEnds { kCrLf, kAny };
  static constexpr std::string_view kCrLfBytes = "\r\n";

  explicit MemoCodec(Charset charset, LineEnds ends = LineEnds::kCrLf);

  Charset charset() const { return charset_; }
  LineEnds line_ends() const { return ends_; }

  std::u16string Decode(std::string_view bytes) const;
  std::string Encode(std::u16string_view text, std::string_view line_break = kCrLfBytes) const;

  // The bytes as the characters they are, position for position with
  // Decode: a control byte is its control character (ESC: U+001B; a line
  // break stays '\n') and 1251's 0x98 is U+0098; a byte without a
  // character in the set (a Big5 byte out of a pair) keeps its stand-in,
  // and so does NUL, which would end the text for most programs that take
  // it (a C string, a registry text, a pattern).
  // Encode(Characters(b), nl) == b for bytes b whose line breaks are all nl
  // and that hold no LF outside a line break (Encode reads U+000A as one).
  std::u16string Characters(std::string_view bytes) const;

  // The position in Decode(bytes) of the character that holds the byte at
  // offset; Decode(bytes).size() for an offset at or past the end.
  size_t CharIndexOfByte(std::string_view bytes, size_t offset) const;

  // The character at bytes[pos] (pos < bytes.size()) and the number of
  // bytes it takes: 2 for CR LF and a Big5 pair, else 1.
  struct Step {
    char16_t ch;
    size_t length;
  };
  Step DecodeStep(std::string_view bytes, size_t pos) const;

  // The byte that a stand-in character shows (a control picture or
  // U+F700 + byte); none for any other character.
  static std::optional<unsigned char> StandInByte(char16_t ch);

  struct Tables;

 private:
  Charset charset_;
  LineEnds ends_;
  const Tables* tables_;
};

#endif  // POSBRIDGE_PLATFORM_MEMO_MEMOCODEC_H_
