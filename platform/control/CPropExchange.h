// CPropExchange carries a control's persistent values one way: loaded
// from a stream, saved to a stream, or reset to their defaults. The same
// DoPropExchange code serves all three: each call names a value, the
// member that holds it and its default.
//
// The stream holds the values in exchange order, 4 bytes each, little
// endian, without names. Loading a value the stream does not hold leaves
// the default and fails the exchange with STG_E_READFAULT; a write that
// fails fails it with the stream's error. After the first failure no more
// bytes are read or written. Result() tells the first failure.
#ifndef POSBRIDGE_PLATFORM_CONTROL_CPROPEXCHANGE_H_
#define POSBRIDGE_PLATFORM_CONTROL_CPROPEXCHANGE_H_

#include <cstdint>

#include "platform/com/Stream.h"

class CPropExchange {
 public:
  enum class Mode { kLoad, kSave, kReset };

  // stream: read (kLoad) or written (kSave); unused for kReset.
  CPropExchange(Mode mode, IStream* stream) : m_mode(mode), m_stream(stream) {}

  CPropExchange(const CPropExchange&) = delete;
  CPropExchange& operator=(const CPropExchange&) = delete;

  // True while loading or resetting: the exchange writes the members.
  BOOL IsLoading() const { return m_mode != Mode::kSave; }
  Mode GetMode() const { return m_mode; }

  // The version the values are in: loaded from the stream, else the
  // default given to ExchangeVersion.
  DWORD GetVersion() const { return m_version; }

  // Loading: reads the stored version into versionLoaded. Saving: writes
  // versionDefault when convert is set, else versionLoaded. Resetting:
  // versionLoaded = versionDefault.
  BOOL ExchangeVersion(DWORD& versionLoaded, DWORD versionDefault, BOOL convert);

  BOOL ExchangeLong(const char* name, LONG& value, LONG defaultValue);
  BOOL ExchangeULong(const char* name, ULONG& value, ULONG defaultValue);

  // Fails the exchange (a loaded value out of range); the first counts.
  void Fail(HRESULT hr);
  HRESULT Result() const { return m_result; }

 private:
  BOOL Exchange(std::uint32_t& value, std::uint32_t defaultValue);

  Mode m_mode;
  IStream* m_stream;
  DWORD m_version = 0;
  HRESULT m_result = S_OK;
};

inline BOOL PX_Long(CPropExchange* pPX, const char* name, LONG& value, LONG defaultValue) {
  return pPX->ExchangeLong(name, value, defaultValue);
}
inline BOOL PX_ULong(CPropExchange* pPX, const char* name, ULONG& value, ULONG defaultValue) {
  return pPX->ExchangeULong(name, value, defaultValue);
}

#endif  // POSBRIDGE_PLATFORM_CONTROL_CPROPEXCHANGE_H_
