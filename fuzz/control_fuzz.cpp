// Arbitrary bytes loaded into a control as its saved stream.
// Properties: Load either succeeds or fails with a read fault or an
// invalid value; a failed Load leaves the control reset (it saves the
// defaults); a successful one keeps the extent the bytes hold, and saving
// and loading that again gives the same bytes back, in the current version,
// with the control clean.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/control/COleControl.h"
#include "platform/com/Stream.h"

namespace {

constexpr DWORD kVersion = 0x00010000;
constexpr size_t kMaxInput = 64;
constexpr GUID kClsid = {0x11111111, 0x2222, 0x3333,
                         {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr DispatchMap kNoMethods = {nullptr, 0};
const COleControl::ClassInfo kInfo = {.clsid = &kClsid,
                                      .typeName = "Fuzz Control",
                                      .miscStatus = 0,
                                      .dispatchMap = &kNoMethods,
                                      .dispatchIid = &kClsid,
                                      .libid = &kClsid,
                                      .verMajor = 1,
                                      .verMinor = 0,
                                      .propPages = nullptr,
                                      .propPageCount = 0};

class FuzzControl final : public COleControl {
 public:
  FuzzControl() : COleControl(kInfo) {}

 protected:
  void DoPropExchange(CPropExchange* pPX) override {
    ExchangeVersion(pPX, kVersion);
    COleControl::DoPropExchange(pPX);
  }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Saved(IPersistStreamInit* control) {
  IStream* stream = nullptr;
  Check(platform::CreateMemoryStream({}, &stream) == S_OK);
  Check(control->Save(stream, TRUE) == S_OK);
  std::string bytes = platform::StreamContents(stream);
  stream->Release();
  return bytes;
}

HRESULT Loaded(IPersistStreamInit* control, const std::string& bytes) {
  IStream* stream = nullptr;
  Check(platform::CreateMemoryStream(bytes, &stream) == S_OK);
  const HRESULT hr = control->Load(stream);
  stream->Release();
  return hr;
}

std::uint32_t Le32(const std::string& bytes, size_t at) {
  std::uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  auto* control = new FuzzControl;
  control->AddRef();
  IPersistStreamInit* persist = control;
  Check(persist->InitNew() == S_OK);
  const std::string defaults = Saved(persist);

  const HRESULT hr = Loaded(persist, input);
  if (FAILED(hr)) {
    Check(hr == STG_E_READFAULT || hr == CTL_E_INVALIDPROPERTYVALUE);
    Check(persist->IsDirty() == S_FALSE);
    Check(Saved(persist) == defaults);
  } else {
    Check(size >= 16);
    Check((persist->IsDirty() == S_OK) == (Le32(input, 0) != kVersion));
    const std::string saved = Saved(persist);
    Check(saved.size() == 16);
    Check(Le32(saved, 0) == kVersion);
    Check(saved.compare(4, 12, input, 4, 12) == 0);  // extent and mask kept
    Check(Loaded(persist, saved) == S_OK);
    Check(persist->IsDirty() == S_FALSE);
    Check(Saved(persist) == saved);
  }
  control->Release();
  return 0;
}
