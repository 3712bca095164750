#include "platform/memo/MemoCodec.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/text/CodePages.h"

namespace {

constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;
constexpr char16_t kRawBytes = 0xF700;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kDel = 0x7F;

bool IsC1Control(char16_t ch) { return ch >= 0x80 && ch < 0xA0; }

bool IsStandIn(char16_t ch) {
  return (ch >= kControlPictures && ch <= kDeletePicture) || (ch >= kRawBytes && ch <= kRawBytes + 0xFF);
}

// One character of `from` as UTF-16, or 0 when iconv has none (or more
// than one UTF-16 unit) for it.
char16_t DecodeOne(iconv_t cd, const char* bytes, size_t n) {
  char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
  char16_t out[4] = {};
  char* in_ptr = in;
  char* out_ptr = reinterpret_cast<char*>(out);
  size_t in_left = n;
  size_t out_left = sizeof(out);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) return 0;
  if (in_left != 0 || out_left != sizeof(out) - 2) return 0;
  return IsStandIn(out[0]) || out[0] < 0x80 ? 0 : out[0];
}

}  // namespace

// Decode tables per character set, 1251's from CodePages, Big5's built once
// from iconv. single[b] is the character shown for a byte >= 0x80 (0: a
// stand-in); unshown[b] the character of a byte shown by a stand-in though
// the set has one (1251's 0x98: a C1 control); pair[lead << 8 | trail] that
// of a double-byte character (Big5 only); encode[ch] the bytes of a
// character (one byte in the low 8 bits, or lead << 8 | trail; 0: none).
struct MemoCodec::Tables {
  std::array<char16_t, 256> single{};
  std::array<char16_t, 256> unshown{};
  std::vector<char16_t> pair;
  std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(0x10000, 0);

  explicit Tables(MemoCodec::Charset charset) {
    if (charset == MemoCodec::Charset::kBig5) {
      BuildBig5();
    } else {
      BuildAnsi();
    }
  }

  void BuildBig5() {
    pair.assign(0x10000, 0);
    iconv_t cd = iconv_open("UTF-16LE", "BIG5");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const char16_t ch = DecodeOne(cd, two, 2);
        // A character reached from two pairs keeps the first, so that
        // every decoded pair encodes back to itself.
        if (ch == 0 || encode[ch] != 0) continue;
        const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
        pair[code] = ch;
        encode[ch] = code;
      }
    }
    iconv_close(cd);
  }

  void BuildAnsi() {
    const platform::CodePages& pages = platform::CodePages::Get();
    for (unsigned b = 0x80; b < 0x100; ++b) {
      const unsigned cp = pages.AnsiCodePoint(static_cast<unsigned char>(b));
      if (cp > 0xFFFF || IsStandIn(static_cast<char16_t>(cp))) continue;
      const auto ch = static_cast<char16_t>(cp);
      encode[ch] = static_cast<std::uint16_t>(b);
      (IsC1Control(ch) ? unshown : single)[b] = ch;
    }
  }
};

namespace {

// Each table is built when a codec first asks for it: the Big5 one only in
// a program that shows Big5.
const MemoCodec::Tables& TablesOf(MemoCodec::Charset charset) {
  if (charset == MemoCodec::Charset::kBig5) {
    static const MemoCodec::Tables big5(MemoCodec::Charset::kBig5);
    return big5;
  }
  static const MemoCodec::Tables ansi(MemoCodec::Charset::kDefault);
  return ansi;
}

}  // namespace

MemoCodec::MemoCodec(Charset charset, LineEnds ends) : charset_(charset), ends_(ends), tables_(&TablesOf(charset)) {}

MemoCodec::Step MemoCodec::DecodeStep(std::string_view bytes, size_t pos) const {
  const auto b = static_cast<unsigned char>(bytes[pos]);
  const bool has_next = pos + 1 < bytes.size();
  const auto next = has_next ? static_cast<unsigned char>(bytes[pos + 1]) : 0;
  if (b == kCr && has_next && next == kLf) return {u'\n', 2};
  if (ends_ == LineEnds::kAny && (b == kCr || b == kLf)) return {u'\n', 1};
  if (b < 0x20) return {b == kTab ? u'\t' : static_cast<char16_t>(kControlPictures + b), 1};
  if (b == kDel) return {kDeletePicture, 1};
  if (b < 0x80) return {static_cast<char16_t>(b), 1};
  if (charset_ == Charset::kBig5) {
    if (has_next && tables_->pair[b << 8 | next] != 0) return {tables_->pair[b << 8 | next], 2};
  } else if (tables_->single[b] != 0) {
    return {tables_->single[b], 1};
  }
  return {static_cast<char16_t>(kRawBytes + b), 1};
}

std::u16string MemoCodec::Decode(std::string_view bytes) const {
  std::u16string text;
  text.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const Step step = DecodeStep(bytes, pos);
    text.push_back(step.ch);
    pos += step.length;
  }
  return text;
}

std::u16string MemoCodec::Characters(std::string_view bytes) const {
  std::u16string text = Decode(bytes);
  for (char16_t& ch : text) {
    const std::optional<unsigned char> b = StandInByte(ch);
    if (!b || *b == 0) continue;
    if (*b < 0x80) {
      ch = *b;
    } else if (tables_->unshown[*b] != 0) {
      ch = tables_->unshown[*b];
    }
  }
  return text;
}

size_t MemoCodec::CharIndexOfByte(std::string_view bytes, size_t offset) const {
  size_t index = 0;
  for (size_t pos = 0; pos < bytes.size(); ++index) {
    const Step step = DecodeStep(bytes, pos);
    if (offset < pos + step.length) return index;
    pos += step.length;
  }
  return index;
}

std::optional<unsigned char> MemoCodec::StandInByte(char16_t ch) {
  if (ch >= kControlPictures && ch < kControlPictures + 0x20) return static_cast<unsigned char>(ch - kControlPictures);
  if (ch == kDeletePicture) return kDel;
  if (ch >= kRawBytes && ch <= kRawBytes + 0xFF) return static_cast<unsigned char>(ch - kRawBytes);
  return std::nullopt;
}

std::string MemoCodec::Encode(std::u16string_view text, std::string_view line_break) const {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch == u'\n' || ch == kLineSeparator || ch == kParagraphSeparator) {
      bytes += line_break;
    } else if (ch < 0x80) {
      bytes += static_cast<char>(ch);
    } else if (const std::optional<unsigned char> b = StandInByte(ch)) {
      bytes += static_cast<char>(*b);
    } else if (const std::uint16_t code = tables_->encode[ch]; code > 0xFF) {
      bytes += static_cast<char>(code >> 8);
      bytes += static_cast<char>(code & 0xFF);
    } else if (code != 0) {
      bytes += static_cast<char>(code);
    } else {
      bytes += '?';
      // A surrogate pair is one character.
      if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] < 0xE000) {
        ++i;
      }
    }
  }
  return bytes;
}
