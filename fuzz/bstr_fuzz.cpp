// The Windows-1251 <-> UTF-16 conversions of BSTRs and VARIANTs, on any
// bytes, read three ways:
//
// - as 1251 text: every byte becomes one UTF-16 unit, and back to 1251 the
//   text is the same up to its first NUL (the one byte 1251 leaves
//   undefined, 0x98, comes back as '?');
// - as UTF-16 text: the 1251 form equals a character-by-character reading
//   through a table built from the single bytes (a surrogate pair, a lone
//   surrogate or anything 1251 lacks gives one '?'), and that form back in
//   UTF-16 is the text with those characters as '?';
// - as an integer: for every integer kind it fits, the VARIANT turned into
//   a BSTR holds its decimal digits and turns back into the same value,
//   directly and through a VT_BYREF VARIANT; and the input read as a BSTR
//   converts to an integer exactly when its 1251 form, read by hand, is a
//   whole decimal number that fits the kind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/com/OleAuto.h"

namespace {

constexpr unsigned char kUndefined1251 = 0x98;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::u16string Units(BSTR bstr) { return std::u16string(bstr, SysStringLen(bstr)); }

// UTF-16 unit of every byte 1251 defines, as the conversion gives it.
const std::unordered_map<char16_t, char>& ByteOfUnit() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<char16_t, char>();
    for (int b = 1; b < 256; ++b) {
      if (b == kUndefined1251) continue;
      BSTR one = platform::AnsiToBstr(std::string(1, static_cast<char>(b)));
      if (SysStringLen(one) != 1) Fail("a 1251 byte is not one unit");
      if (!map->emplace(one[0], static_cast<char>(b)).second) Fail("two bytes, one unit");
      SysFreeString(one);
    }
    return map;
  }();
  return *table;
}

void CheckAnsiText(std::string_view bytes) {
  BSTR bstr = platform::AnsiToBstr(bytes);
  if (bstr == nullptr || SysStringLen(bstr) != bytes.size()) Fail("1251 -> BSTR: length");
  std::string expected(bytes.substr(0, bytes.find('\0')));
  for (char& c : expected) {
    if (static_cast<unsigned char>(c) == kUndefined1251) c = '?';
  }
  if (platform::BstrToAnsi(bstr) != expected) Fail("1251 -> BSTR -> 1251 changed the text");
  SysFreeString(bstr);
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

void CheckUtf16Text(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  std::string ansi;
  std::u16string replaced;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) ++i;
    const auto found = ByteOfUnit().find(text[i]);
    const bool mapped = found != ByteOfUnit().end() && !IsLow(text[i]);
    ansi += mapped ? found->second : '?';
    replaced += mapped ? text[i] : u'?';
  }
  BSTR bstr = platform::MakeBstr(text);
  if (platform::BstrToAnsi(bstr) != ansi) Fail("BSTR -> 1251 differs from the table");
  SysFreeString(bstr);
  BSTR back = platform::AnsiToBstr(ansi);
  if (Units(back) != replaced) Fail("BSTR -> 1251 -> BSTR is not the text with '?'");
  SysFreeString(back);
}

struct Kind {
  VARTYPE vt;
  long long min;
  long long max;
};

constexpr Kind kKinds[] = {
    {VT_I1, -128, 127},
    {VT_UI1, 0, 255},
    {VT_I2, -32768, 32767},
    {VT_UI2, 0, 65535},
    {VT_I4, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {VT_INT, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {VT_UI4, 0, std::numeric_limits<std::uint32_t>::max()},
    {VT_UINT, 0, std::numeric_limits<std::uint32_t>::max()},
};

// The value of an integer VARIANT of kind vt (sign as the kind reads it).
long long ValueOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: case VT_INT: return v.lVal;
    case VT_UI4: case VT_UINT: return v.ulVal;
    default: Fail("not an integer kind");
  }
}

// x as a VARIANT of kind k (x fits).
VARIANT Make(const Kind& k, long long x) {
  VARIANT v;
  VariantInit(&v);
  v.vt = k.vt;
  switch (k.vt) {
    case VT_I1: v.cVal = static_cast<char>(x); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(x); break;
    case VT_I2: v.iVal = static_cast<SHORT>(x); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(x); break;
    case VT_UI4: case VT_UINT: v.ulVal = static_cast<ULONG>(x); break;
    default: v.lVal = static_cast<LONG>(x); break;
  }
  return v;
}

void CheckIntegerRoundTrip(long long x) {
  for (const Kind& k : kKinds) {
    const long long value = k.min + static_cast<long long>(
        static_cast<unsigned long long>(x) % static_cast<unsigned long long>(k.max - k.min + 1));
    VARIANT number = Make(k, value);
    VARIANT text;
    VariantInit(&text);
    if (VariantChangeType(&text, &number, 0, VT_BSTR) != S_OK) Fail("integer -> BSTR failed");
    const std::string digits = std::to_string(value);
    if (Units(text.bstrVal) != std::u16string(digits.begin(), digits.end())) {
      Fail("integer -> BSTR is not its decimal digits");
    }
    VARIANT back;
    VariantInit(&back);
    if (VariantChangeType(&back, &text, 0, k.vt) != S_OK || ValueOf(back) != value) {
      Fail("integer -> BSTR -> integer changed the value");
    }
    VARIANT by_ref;
    VariantInit(&by_ref);
    by_ref.vt = VT_BYREF | VT_VARIANT;
    by_ref.pvarVal = &text;
    VARIANT through;
    VariantInit(&through);
    if (VariantChangeType(&through, &by_ref, 0, k.vt) != S_OK || ValueOf(through) != value) {
      Fail("a VT_BYREF VARIANT converts otherwise");
    }
    VariantClear(&text);
  }
}

// A decimal number read by hand as the C library reads one in the classic
// locale: white space first, a sign, at least one digit, nothing after.
struct Decimal {
  bool whole = false;     // the text is such a number
  bool in_range = false;  // and it fits a long long
  long long value = 0;
};

Decimal ReadDecimal(std::string_view s) {
  Decimal d;
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const size_t first_digit = i;
  const unsigned long long limit =
      static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
  unsigned long long magnitude = 0;
  bool too_big = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(s[i] - '0');
    if (magnitude > (limit - digit) / 10) too_big = true;
    if (!too_big) magnitude = magnitude * 10 + digit;
  }
  d.whole = i > first_digit && i == s.size();
  d.in_range = !too_big;
  d.value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
  return d;
}

void CheckTextToInteger(std::u16string_view units) {
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = platform::MakeBstr(units);
  const Decimal d = ReadDecimal(platform::BstrToAnsi(text.bstrVal));
  for (const Kind& k : kKinds) {
    VARIANT number;
    VariantInit(&number);
    const HRESULT hr = VariantChangeType(&number, &text, 0, k.vt);
    const HRESULT expected =
        !d.whole ? DISP_E_TYPEMISMATCH
        : (!d.in_range || d.value < k.min || d.value > k.max) ? DISP_E_OVERFLOW
                                                              : S_OK;
    if (hr != expected) Fail("BSTR -> integer: another result than its 1251 text gives");
    if (hr == S_OK && ValueOf(number) != d.value) Fail("BSTR -> integer: another value");
  }
  VariantClear(&text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckAnsiText(bytes);

  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  CheckUtf16Text(units);
  CheckTextToInteger(units);

  long long x = 0;
  std::memcpy(&x, data, std::min(size, sizeof x));
  CheckIntegerRoundTrip(x);
  return 0;
}
