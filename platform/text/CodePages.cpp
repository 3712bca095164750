/*
 * Builds byte tables for the OEM page CP866 and the ANSI page CP1251 from iconv's decoding of
 * every byte, then answers the Win32-style conversion and case calls from them. DecodePage gives
 * each byte's code point. BuildTable matches code points across the two pages, and BuildCase maps
 * them through the C.UTF-8 locale's case rules. The constructor also keeps each ANSI byte's code
 * point and a sorted list of (point, byte) pairs for reverse lookup. Get hands out one const
 * static instance, so callers need no setup.
 */
#include "platform/text/CodePages.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {
namespace {

constexpr unsigned kNoCodePoint = 0xFFFFFFFFu;

// Decodes one byte of a single-byte code page to a Unicode code point with
// iconv; kNoCodePoint when the byte has no mapping.
unsigned DecodeByte(iconv_t cd, unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {0, 0, 0, 0};
  char* in_ptr = in;
  char* out_ptr = reinterpret_cast<char*>(out);
  size_t in_left = 1;
  size_t out_left = sizeof(out);
  // Resets the converter's shift state so nothing from the previous byte carries into this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
    return kNoCodePoint;
  }
  // A byte counts as mapped only when iconv wrote exactly one four-byte code point.
  if (out_left != 0) return kNoCodePoint;
  // UCS-4BE.
  return (unsigned{out[0]} << 24) | (unsigned{out[1]} << 16) |
         (unsigned{out[2]} << 8) | unsigned{out[3]};
}

// Code points of all 256 bytes of one code page.
std::array<unsigned, 256> DecodePage(const char* charset) {
  std::array<unsigned, 256> points;
  points.fill(kNoCodePoint);
  iconv_t cd = iconv_open("UCS-4BE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without iconv's table ASCII still passes.
    for (unsigned c = 0; c < 0x80; ++c) points[c] = c;
    return points;
  }
  for (unsigned c = 0; c < 256; ++c) {
    points[c] = DecodeByte(cd, static_cast<unsigned char>(c));
  }
  iconv_close(cd);
  return points;
}

// Best fit for a code point that the target page lacks.
unsigned char BestFit(unsigned cp) {
  // Only box-drawing characters from U+2500 to U+257F get a substitute: U+2550 becomes '-', U+2551
  // becomes '|', and a corner such as U+256C becomes '+'. Anything else becomes '?'.
  if (cp < 0x2500 || cp > 0x257F) return '?';
  switch (cp) {
    case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508:
    case 0x2509: case 0x254C: case 0x254D: case 0x2550:
      return '-';
    case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A:
    case 0x250B: case 0x254E: case 0x254F: case 0x2551:
      return '|';
    default:
      return '+';
  }
}

// Builds the byte table from page `from` to page `to` via code points.
CodePages::Table BuildTable(const std::array<unsigned, 256>& from,
                            const std::array<unsigned, 256>& to) {
  CodePages::Table table;
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned cp = from[c];
    // ASCII maps to itself in both directions, even when a page could not be decoded.
    if (c < 0x80) {
      table[c] = static_cast<unsigned char>(c);
      continue;
    }
    table[c] = BestFit(cp);  // kept when the target page lacks cp
    // This is a linear search of the target page. When several target bytes share cp, the lowest
    // byte wins.
    for (unsigned d = 0; d < 256; ++d) {
      if (to[d] == cp) {
        table[c] = static_cast<unsigned char>(d);
        break;
      }
    }
  }
  return table;
}

// Case table of a code page: each byte goes to the byte of its mapped code
// point when the page has one, else stays.
CodePages::Table BuildCase(const std::array<unsigned, 256>& page, bool upper) {
  CodePages::Table table;
  // If this locale cannot be created, only ASCII letters change case.
  locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c);
    const unsigned cp = page[c];
    if (cp == kNoCodePoint) continue;
    unsigned mapped = cp;
    if (loc != static_cast<locale_t>(0)) {
      mapped = upper ? towupper_l(cp, loc) : towlower_l(cp, loc);
    } else if (cp < 0x80) {
      mapped = upper ? static_cast<unsigned>(toupper(static_cast<int>(cp)))
                     : static_cast<unsigned>(tolower(static_cast<int>(cp)));
    }
    if (mapped == cp) continue;
    // A byte whose mapped code point the page lacks keeps its own value.
    for (unsigned d = 0; d < 256; ++d) {
      if (page[d] == mapped) {
        table[c] = static_cast<unsigned char>(d);
        break;
      }
    }
  }
  if (loc != static_cast<locale_t>(0)) freelocale(loc);
  return table;
}

}  // namespace

CodePages::CodePages() {
  const auto oem = DecodePage("CP866");
  const auto ansi = DecodePage("CP1251");
  oem_to_ansi_ = BuildTable(oem, ansi);
  ansi_to_oem_ = BuildTable(ansi, oem);
  upper_ = BuildCase(ansi, true);
  lower_ = BuildCase(ansi, false);
  for (unsigned c = 0; c < 256; ++c) {
    // An unassigned byte keeps its own value, a C1 control for 0x80..0x9F.
    ansi_points_[c] = ansi[c] == kNoCodePoint ? c : ansi[c];
    // Pairs sort by code point first, so AnsiByte can binary-search them.
    ansi_bytes_[c] = {ansi_points_[c], static_cast<unsigned char>(c)};
  }
  std::sort(ansi_bytes_.begin(), ansi_bytes_.end());
}

std::optional<unsigned char> CodePages::AnsiByte(char32_t cp) const {
  // Searching with byte 0 lands on the first pair for this code point. That is the lowest byte if
  // several share it. A code point no byte has, such as a CJK character, gives nullopt.
  const auto at = std::lower_bound(ansi_bytes_.begin(), ansi_bytes_.end(), std::pair<unsigned, unsigned char>(cp, 0));
  if (at == ansi_bytes_.end() || at->first != cp) return std::nullopt;
  return at->second;
}

const CodePages& CodePages::Get() {
  // The language runs this initialization once, even under concurrent first calls.
  static const CodePages pages;
  return pages;
}

void CodePages::Apply(const Table& table, const char* src, char* dst, size_t n) {
  // Each byte is read before its own index is written, so src and dst may be the same buffer.
  for (size_t i = 0; i < n; ++i) {
    dst[i] = static_cast<char>(table[static_cast<unsigned char>(src[i])]);
  }
}

}  // namespace platform

using platform::CodePages;

bool OemToCharA(const char* src, char* dst) {
  // The length includes the terminating NUL, so dst receives it too and must hold strlen(src) + 1
  // bytes. The result is always true.
  CodePages::Apply(CodePages::Get().oem_to_ansi(), src, dst, std::strlen(src) + 1);
  return true;
}

bool CharToOemA(const char* src, char* dst) {
  CodePages::Apply(CodePages::Get().ansi_to_oem(), src, dst, std::strlen(src) + 1);
  return true;
}

bool OemToCharBuffA(const char* src, char* dst, unsigned long len) {
  CodePages::Apply(CodePages::Get().oem_to_ansi(), src, dst, len);
  return true;
}

bool CharToOemBuffA(const char* src, char* dst, unsigned long len) {
  CodePages::Apply(CodePages::Get().ansi_to_oem(), src, dst, len);
  return true;
}

// Converts in place, NULs included, and returns len unchanged.
unsigned long CharUpperBuffA(char* text, unsigned long len) {
  const CodePages& pages = CodePages::Get();
  for (unsigned long i = 0; i < len; ++i) {
    text[i] = static_cast<char>(pages.Upper(static_cast<unsigned char>(text[i])));
  }
  return len;
}

unsigned long CharLowerBuffA(char* text, unsigned long len) {
  const CodePages& pages = CodePages::Get();
  for (unsigned long i = 0; i < len; ++i) {
    text[i] = static_cast<char>(pages.Lower(static_cast<unsigned char>(text[i])));
  }
  return len;
}

// Stops at the first NUL.
char* CharUpperA(char* text) {
  CharUpperBuffA(text, std::strlen(text));
  return text;
}

char* CharLowerA(char* text) {
  CharLowerBuffA(text, std::strlen(text));
  return text;
}
