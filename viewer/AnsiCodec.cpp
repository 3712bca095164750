#include "viewer/AnsiCodec.h"

#include "platform/text/CodePages.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 sequence at text[i] (advancing i); kReplacement for a
// malformed one, which then spans one byte.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else {
    ++i;
    return kReplacement;
  }
  if (text.size() - i < length) {
    ++i;
    return kReplacement;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += length;
  return cp;
}

}  // namespace

const AnsiCodec& AnsiCodec::Get() {
  static const AnsiCodec codec;
  return codec;
}

AnsiCodec::AnsiCodec() : from_unicode_(std::make_unique<unsigned char[]>(0x10000)) {
  for (char32_t cp = 0; cp < 0x10000; ++cp) from_unicode_[cp] = '?';
  const platform::CodePages& pages = platform::CodePages::Get();
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = pages.AnsiCodePoint(static_cast<unsigned char>(b));
    to_unicode_[b] = static_cast<char16_t>(cp);
    from_unicode_[cp] = static_cast<unsigned char>(b);
    std::array<char, 4>& out = utf8_[b];
    if (cp < 0x80) {
      out = {1, static_cast<char>(cp), 0, 0};
    } else if (cp < 0x800) {
      out = {2, static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0};
    } else {
      out = {3, static_cast<char>(0xE0 | (cp >> 12)),
             static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
  }
}

void AnsiCodec::AppendUtf8(std::string_view ansi, std::string& out) const {
  out.reserve(out.size() + ansi.size() + ansi.size() / 2);
  size_t i = 0;
  while (i < ansi.size()) {
    // A run of ASCII goes over as it is.
    size_t ascii = i;
    while (ascii < ansi.size() && static_cast<unsigned char>(ansi[ascii]) < 0x80) ++ascii;
    out.append(ansi.data() + i, ascii - i);
    if (ascii == ansi.size()) return;
    const std::array<char, 4>& seq = utf8_[static_cast<unsigned char>(ansi[ascii])];
    out.append(seq.data() + 1, static_cast<size_t>(seq[0]));
    i = ascii + 1;
  }
}

void AnsiCodec::AppendAnsi(std::string_view utf8, std::string& out) const {
  size_t i = 0;
  while (i < utf8.size()) {
    size_t ascii = i;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
    out.append(utf8.data() + i, ascii - i);
    i = ascii;
    if (i < utf8.size()) out.push_back(static_cast<char>(FromUnicode(DecodeUtf8(utf8, i))));
  }
}
