#include "platform/com/OleAuto.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

// BSTR text is converted as UTF-16LE, the memory order of char16_t here.
static_assert(std::endian::native == std::endian::little);

namespace {

// The length prefix, in bytes, sits just before the text.
std::uint32_t* Prefix(BSTR bstr) {
  // This is valid only for pointers returned by SysAllocStringLen, whose count sits one 32-bit
  // unit earlier.
  return reinterpret_cast<std::uint32_t*>(bstr) - 1;
}

// Converts with iconv, replacing what the target lacks (or what the source
// holds invalidly) by `replacement`, `unit` bytes of source at a time.
std::string Convert(const char* to, const char* from, const char* data, size_t size,
                    std::string_view replacement, size_t unit) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  // When iconv lacks either encoding the result is empty, the same as converting empty input.
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char* in = const_cast<char*>(data);
  size_t in_left = size;
  // Output goes through a 256-byte chunk; E2BIG only means the chunk is full, so the loop appends
  // it and continues with more input left.
  char buffer[256];
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    const size_t r = iconv(cd, &in, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<size_t>(out_ptr - buffer));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one source character.
    size_t skip = unit;
    // A valid surrogate pair (high D800 to DBFF, then low DC00 to DFFF) is one character, so both
    // units are skipped and it becomes one replacement rather than two.
    if (unit == 2 && in_left >= 4) {
      auto unit_at = [&](size_t i) {
        // Units are little-endian, low byte first, as the static_assert guarantees.
        return static_cast<unsigned char>(in[i]) |
               static_cast<unsigned>(static_cast<unsigned char>(in[i + 1])) << 8;
      };
      const unsigned high = unit_at(0);
      const unsigned low = unit_at(2);
      if (high >= 0xD800 && high < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
        skip = 4;  // a surrogate pair
      }
    }
    // A truncated tail, such as a lone final byte reported as EINVAL, skips only what remains, so
    // in_left never wraps below zero.
    skip = std::min(skip, in_left);
    in += skip;
    in_left -= skip;
    out += replacement;
  }
  iconv_close(cd);
  return out;
}

// UTF-16 text in the ANSI code page; what 1251 lacks becomes '?'.
std::string Utf16ToAnsi(std::u16string_view text) {
  // The size is in bytes (units × 2), and a bad character is skipped one 2-byte unit at a time.
  return Convert("CP1251", "UTF-16LE", reinterpret_cast<const char*>(text.data()),
                 text.size() * sizeof(OLECHAR), "?", 2);
}

bool IsInteger(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_UINT: case VT_BOOL: case VT_ERROR:
      return true;
    default:
      return false;
  }
}

// Each kind is read from the union member it is stored in. Unsigned values widen without sign,
// since long long holds every ULONG. Other kinds give 0, so callers check IsInteger first.
long long IntegerOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_I2: return v.iVal;
    case VT_I4: case VT_INT: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: case VT_UINT: return v.ulVal;
    case VT_BOOL: return v.boolVal;
    case VT_ERROR: return v.scode;
    default: return 0;
  }
}

template <typename T>
bool Fits(long long value) {
  // The range is compared in long long: Fits<BYTE>(256) and Fits<BYTE>(-1) are both false.
  return value >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         value <= static_cast<long long>(std::numeric_limits<T>::max());
}

// Stores value as an integer kind; DISP_E_OVERFLOW when it does not fit.
HRESULT StoreInteger(VARIANT* dest, long long value, VARTYPE vt) {
  // The value is built in a local, so overflow or a mismatch leaves dest as it was: converting 300
  // to VT_UI1 returns DISP_E_OVERFLOW and changes nothing.
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  switch (vt) {
    case VT_I1: if (!Fits<signed char>(value)) return DISP_E_OVERFLOW; v.cVal = static_cast<char>(value); break;
    case VT_I2: if (!Fits<SHORT>(value)) return DISP_E_OVERFLOW; v.iVal = static_cast<SHORT>(value); break;
    case VT_I4: case VT_INT: if (!Fits<LONG>(value)) return DISP_E_OVERFLOW; v.lVal = static_cast<LONG>(value); break;
    case VT_UI1: if (!Fits<BYTE>(value)) return DISP_E_OVERFLOW; v.bVal = static_cast<BYTE>(value); break;
    case VT_UI2: if (!Fits<USHORT>(value)) return DISP_E_OVERFLOW; v.uiVal = static_cast<USHORT>(value); break;
    case VT_UI4: case VT_UINT: if (!Fits<ULONG>(value)) return DISP_E_OVERFLOW; v.ulVal = static_cast<ULONG>(value); break;
    // VT_BOOL has no range check: any nonzero value, 300 included, becomes VARIANT_TRUE.
    case VT_BOOL: v.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_ERROR: if (!Fits<SCODE>(value)) return DISP_E_OVERFLOW; v.scode = static_cast<SCODE>(value); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  VariantClear(dest);
  *dest = v;
  return S_OK;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  UINT len = 0;
  while (psz[len] != 0) ++len;
  return SysAllocStringLen(psz, len);
}

BSTR SysAllocStringLen(const OLECHAR* psz, UINT len) {
  const size_t bytes = size_t{len} * sizeof(OLECHAR);
  // A len whose byte count could not fit the 32-bit prefix with room to spare returns null instead
  // of a wrapped count.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - 8) return nullptr;
  auto* block = static_cast<std::uint32_t*>(
      std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<std::uint32_t>(bytes);
  BSTR text = reinterpret_cast<BSTR>(block + 1);
  // With a null psz the len units are left unset for the caller to fill; only the terminator is
  // written.
  if (psz != nullptr) std::memcpy(text, psz, bytes);
  // The terminator lies past the counted length: u"ab" stores a count of 4, then two units and a
  // zero.
  text[len] = 0;
  return text;
}

void SysFreeString(BSTR bstr) {
  if (bstr != nullptr) std::free(Prefix(bstr));
}

UINT SysStringLen(BSTR bstr) {
  // The byte count is halved into units (4 gives 2); a null BSTR reads as empty.
  return bstr == nullptr ? 0 : *Prefix(bstr) / sizeof(OLECHAR);
}

UINT SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : *Prefix(bstr); }

void VariantInit(VARIANT* pvarg) {
  // The whole union is zeroed, so no stale pointer is left for a later VariantClear to release.
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg) {
  if (pvarg == nullptr) return E_INVALIDARG;
  // Only BSTR and interface kinds own anything; every other kind is just reset.
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (pvarg->punkVal != nullptr) pvarg->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc) {
  if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  VARIANT copy = *pvargSrc;
  switch (copy.vt) {
    case VT_BSTR:
      copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
      // A null source BSTR copies as null; a failed allocation returns E_OUTOFMEMORY and leaves
      // dest untouched.
      if (pvargSrc->bstrVal != nullptr && copy.bstrVal == nullptr) return E_OUTOFMEMORY;
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (copy.punkVal != nullptr) copy.punkVal->AddRef();
      break;
    default:
      break;
  }
  // The copy is complete before dest is cleared, so copying a VARIANT onto itself keeps a valid
  // value.
  VariantClear(pvargDest);
  *pvargDest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT,
                          VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  // A by-reference VARIANT is followed to the one it points at, recursively.
  if (pvarSrc->vt == (VT_BYREF | VT_VARIANT)) {
    if (pvarSrc->pvarVal == nullptr) return E_INVALIDARG;
    return VariantChangeType(pvargDest, pvarSrc->pvarVal, 0, vt);
  }
  const VARIANT& src = *pvarSrc;
  if (src.vt == vt) {
    if (pvargDest == pvarSrc) return S_OK;
    return VariantCopy(pvargDest, pvarSrc);
  }
  // Integers become decimal text ("-5"), and VT_EMPTY becomes an empty BSTR; any other kind is a
  // mismatch.
  if (vt == VT_BSTR) {
    std::string text;
    if (IsInteger(src.vt)) {
      text = std::to_string(IntegerOf(src));
    } else if (src.vt != VT_EMPTY) {
      return DISP_E_TYPEMISMATCH;
    }
    BSTR result = platform::AnsiToBstr(text);
    // Empty text still yields a non-null empty BSTR, so null here means the allocation failed.
    if (result == nullptr) return E_OUTOFMEMORY;
    // The text is built before dest is cleared, so an in-place conversion reads its source first.
    VariantClear(pvargDest);
    pvargDest->vt = VT_BSTR;
    pvargDest->bstrVal = result;
    return S_OK;
  }
  if (src.vt == VT_EMPTY) return StoreInteger(pvargDest, 0, vt);
  if (IsInteger(src.vt)) return StoreInteger(pvargDest, IntegerOf(src), vt);
  // The text is copied into a std::string before StoreInteger clears dest, so an in-place
  // conversion parses the text before freeing it.
  if (src.vt == VT_BSTR) {
    const std::string text = platform::BstrToAnsi(src.bstrVal);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll accepts leading blanks and a sign, but the whole rest must be digits: " -12" parses,
    // while "12a", "12 " and "" are mismatches.
    if (text.empty() || *end != '\0') return DISP_E_TYPEMISMATCH;
    // errno was reset before the call, so ERANGE comes from this parse; a value that fits long
    // long but not vt still overflows in StoreInteger.
    if (errno == ERANGE) return DISP_E_OVERFLOW;
    return StoreInteger(pvargDest, value, vt);
  }
  return DISP_E_TYPEMISMATCH;
}

namespace platform {

std::string BstrToAnsi(BSTR bstr) {
  if (bstr == nullptr) return "";
  // The text is cut at its first zero unit: a 3-unit u"a\0b" converts as "a".
  const std::u16string_view text(bstr, SysStringLen(bstr));
  return Utf16ToAnsi(text.substr(0, text.find(u'\0')));
}

std::string OleStrToAnsi(LPCOLESTR text) {
  return text != nullptr ? Utf16ToAnsi(text) : "";
}

BSTR AnsiToBstr(std::string_view ansi) {
  // Bytes are decoded one at a time; one that 1251 cannot map becomes the two-byte unit given
  // here.
  const std::string utf16 = Convert("UTF-16LE", "CP1251", ansi.data(), ansi.size(),
                                    std::string("\xFD\xFF", 2), 1);
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(utf16.data()),
                           static_cast<UINT>(utf16.size() / sizeof(OLECHAR)));
}

BSTR MakeBstr(std::u16string_view text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

LPOLESTR AnsiToCoTaskMemString(std::string_view ansi) {
  BSTR text = AnsiToBstr(ansi);
  if (text == nullptr) return nullptr;
  const UINT length = SysStringLen(text);
  // The text is copied into CoTaskMem so the caller frees it with CoTaskMemFree; the temporary
  // BSTR is freed either way, and the result is null if either allocation failed.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((length + 1) * sizeof(OLECHAR)));
  if (copy != nullptr) {
    std::memcpy(copy, text, length * sizeof(OLECHAR));
    copy[length] = 0;
  }
  SysFreeString(text);
  return copy;
}

bool OleNameEquals(LPCOLESTR wide, const char* name) {
  if (wide == nullptr || name == nullptr) return false;
  const std::string narrow = OleStrToAnsi(wide);
  // Lengths are compared after conversion; then characters are folded with tolower, so "NAME"
  // equals "name". A null on either side is never equal.
  if (narrow.size() != std::strlen(name)) return false;
  for (size_t i = 0; i < narrow.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(narrow[i])) !=
        std::tolower(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
