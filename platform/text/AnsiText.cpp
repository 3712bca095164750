#include "platform/text/AnsiText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

constexpr const char* kAnsiCharset = "CP1251";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Length of the UTF-8 sequence that starts with lead (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Converts with iconv; on an input sequence it cannot take, appends
// `replacement` and skips `skip(byte)` input bytes.
template <typename Skip>
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, Skip skip) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.reserve(in.size() * 2);
  char buf[1024];
  char* in_ptr = const_cast<char*>(in.data());
  size_t in_left = in.size();
  while (in_left > 0) {
    char* out_ptr = buf;
    size_t out_left = sizeof(buf);
    const size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buf, sizeof(buf) - out_left);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end).
    out += replacement;
    const size_t n = std::min(in_left, skip(static_cast<unsigned char>(*in_ptr)));
    in_ptr += n;
    in_left -= n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  return Convert("UTF-8", kAnsiCharset, ansi, kReplacementUtf8,
                 [](unsigned char) { return size_t{1}; });
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return Convert(kAnsiCharset, "UTF-8", utf8, "?", Utf8Length);
}

}  // namespace platform
