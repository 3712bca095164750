/*
 * Defines the interface ids and reads a class's MiscStatus from HKEY_CLASSES_ROOT. It also
 * converts extents between HIMETRIC and pixels, rounding each result to the nearest unit.
 */
#include "platform/control/OleCtl.h"

#include <cstdlib>
#include <string>

#include "platform/com/RegistryScript.h"

namespace {

// These ids differ only in their first field and share the remaining fields.
constexpr GUID OleGuid(std::uint32_t data1) {
  return {data1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

constexpr LONG kHimetricPerInch = 2540;

// The product is taken in 64 bits, then rounded half away from zero; for example 1 pixel at 96 dpi
// gives (2540 + 48) / 96 = 26.
LONG Scale(LONG value, LONG numerator, LONG denominator) {
  const long long scaled = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<LONG>(scaled >= 0 ? (scaled + half) / denominator
                                       : (scaled - half) / denominator);
}

}  // namespace

const IID IID_IOleClientSite = OleGuid(0x00000118);
const IID IID_IOleObject = OleGuid(0x00000112);
const IID IID_IViewObject = OleGuid(0x0000010D);
const IID IID_IPersist = OleGuid(0x0000010C);
const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B,
                                    {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_ISpecifyPropertyPages = {0xB196B28B, 0xBAB4, 0x101A,
                                       {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IPropertyPage = {0xB196B28D, 0xBAB4, 0x101A,
                               {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD dwAspect, DWORD* pdwStatus) {
  if (pdwStatus == nullptr) return E_INVALIDARG;
  *pdwStatus = 0;
  const std::string key = "CLSID\\" + platform::GuidToString(clsid);
  std::string ignored;
  // A class counts as registered if its key has a default value or any subkey.
  if (!platform::ReadRegistryText(HKEY_CLASSES_ROOT, key, nullptr, &ignored) &&
      !platform::HasRegistrySubkeys(HKEY_CLASSES_ROOT, key)) {
    return REGDB_E_CLASSNOTREG;
  }
  std::string text;
  // The aspect's own subkey is tried before the general one. If neither exists, the status stays 0
  // with S_OK. The text is read as decimal, and text that is not a number gives 0.
  if (platform::ReadRegistryText(HKEY_CLASSES_ROOT,
                                 key + "\\MiscStatus\\" + std::to_string(dwAspect), nullptr,
                                 &text) ||
      platform::ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\MiscStatus", nullptr, &text)) {
    *pdwStatus = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
  }
  return S_OK;
}

LONG HimetricFromPixels(LONG pixels, int dpi) {
  // A dpi of zero or less gives 0 instead of dividing by zero.
  return dpi > 0 ? Scale(pixels, kHimetricPerInch, dpi) : 0;
}

LONG PixelsFromHimetric(LONG himetric, int dpi) {
  // 2540 HIMETRIC at 96 dpi gives 96 pixels; the divisor is the fixed 2540, so dpi needs no check
  // here.
  return Scale(himetric, dpi, kHimetricPerInch);
}
