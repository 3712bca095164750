/*
 * Builds three lookup tables once, from CodePages' mapping of the 256 ANSI bytes. It then converts
 * text both ways, copying ASCII runs whole and looking up each other byte or code point singly.
 */
#include "viewer/AnsiCodec.h"

#include <optional>
#include <string>

#include "platform/text/CodePages.h"
#include "platform/text/Utf8.h"

const AnsiCodec& AnsiCodec::Get() {
  static const AnsiCodec codec;
  return codec;
}

// Code points that no byte maps to stay '?'. Each byte's UTF-8 is stored with its length first, so
// 0xC0 (U+0410) is stored as 2 followed by its two bytes.
AnsiCodec::AnsiCodec() : from_unicode_(std::make_unique<unsigned char[]>(0x10000)) {
  for (char32_t cp = 0; cp < 0x10000; ++cp) from_unicode_[cp] = '?';
  const platform::CodePages& pages = platform::CodePages::Get();
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = pages.AnsiCodePoint(static_cast<unsigned char>(b));
    to_unicode_[b] = static_cast<char16_t>(cp);
    from_unicode_[cp] = static_cast<unsigned char>(b);
    std::string utf8;
    platform::AppendUtf8(cp, utf8);
    std::array<char, 4>& out = utf8_[b];
    out[0] = static_cast<char>(utf8.size());
    utf8.copy(out.data() + 1, utf8.size());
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
    // Each non-ASCII byte appends its stored sequence, whose first entry is the count of bytes to
    // copy.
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
    if (i == utf8.size()) return;
    // NextCodePoint is relied on to move i past the sequence it reads, malformed or not, so that
    // the loop advances.
    const std::optional<char32_t> cp = platform::NextCodePoint(utf8, i);
    out.push_back(cp ? static_cast<char>(FromUnicode(*cp)) : '?');
  }
}
