/*
 * Exchanges 32-bit values: Exchange is the one place that reads, writes or resets, and the typed
 * methods and ExchangeVersion convert to and from its uint32 form. Failures go to m_result, the
 * first one kept, and once it holds a failure the stream is no longer touched.
 */
#include "platform/control/CPropExchange.h"

namespace {
constexpr ULONG kValueBytes = 4;
}  // namespace

BOOL CPropExchange::Exchange(std::uint32_t& value, std::uint32_t defaultValue) {
  if (m_mode == Mode::kReset) {
    value = defaultValue;
    return TRUE;
  }
  // A load that cannot proceed still sets the default so the member is defined; a save leaves the
  // member as it is.
  if (FAILED(m_result) || m_stream == nullptr) {
    if (m_mode == Mode::kLoad) value = defaultValue;
    Fail(STG_E_INVALIDPOINTER);
    return FALSE;
  }
  unsigned char bytes[kValueBytes];
  if (m_mode == Mode::kSave) {
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (ULONG i = 0; i < kValueBytes; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    ULONG written = 0;
    const HRESULT hr = m_stream->Write(bytes, kValueBytes, &written);
    if (FAILED(hr) || written != kValueBytes) {
      Fail(FAILED(hr) ? hr : STG_E_WRITEFAULT);
      return FALSE;
    }
    return TRUE;
  }
  ULONG read = 0;
  const HRESULT hr = m_stream->Read(bytes, kValueBytes, &read);
  if (FAILED(hr) || read != kValueBytes) {
    value = defaultValue;
    Fail(FAILED(hr) ? hr : STG_E_READFAULT);
    return FALSE;
  }
  value = 0;
  for (ULONG i = 0; i < kValueBytes; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return TRUE;
}

BOOL CPropExchange::ExchangeVersion(DWORD& versionLoaded, DWORD versionDefault, BOOL convert) {
  switch (m_mode) {
    case Mode::kReset:
      versionLoaded = versionDefault;
      m_version = versionDefault;
      return TRUE;
    case Mode::kSave: {
      // With convert the current version is written, so values loaded in an older version are
      // saved again in the new one.
      std::uint32_t stored = convert ? versionDefault : versionLoaded;
      m_version = stored;
      return Exchange(stored, stored);
    }
    case Mode::kLoad:
      break;
  }
  // Loading.
  std::uint32_t stored = versionDefault;
  const BOOL ok = Exchange(stored, versionDefault);
  // On a short read stored holds versionDefault, so the loaded version and GetVersion report the
  // default after a failed load.
  versionLoaded = stored;
  m_version = stored;
  return ok;
}

BOOL CPropExchange::ExchangeLong(const char*, LONG& value, LONG defaultValue) {
  // The LONG round-trips through uint32: -1 is stored as FF FF FF FF and loads back as -1; the
  // member is written only when loading or resetting.
  auto raw = static_cast<std::uint32_t>(value);
  const BOOL ok = Exchange(raw, static_cast<std::uint32_t>(defaultValue));
  if (IsLoading()) value = static_cast<LONG>(raw);
  return ok;
}

BOOL CPropExchange::ExchangeULong(const char*, ULONG& value, ULONG defaultValue) {
  std::uint32_t raw = value;
  const BOOL ok = Exchange(raw, defaultValue);
  if (IsLoading()) value = raw;
  return ok;
}

void CPropExchange::Fail(HRESULT hr) {
  if (SUCCEEDED(m_result)) m_result = hr;
}
