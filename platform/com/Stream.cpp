/*
 * Implements IStream over a std::string that grows on write, plus the class id helpers and the
 * platform functions that create a memory stream and read one back. CMemoryStream keeps the bytes
 * and a 64-bit position that may lie past their end; Read, Write, Seek and CopyTo move the
 * position, while SetSize changes the size and leaves it where it is. Reference counting is
 * atomic, the object deletes itself at zero, and the creator receives the first reference.
 * StreamContents rewinds before reading, so it works whatever the position.
 */
#include "platform/com/Stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE,
                                   {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000,
                         {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The largest stream: reads and writes count in ULONG.
constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;

class CMemoryStream final : public IStream {
 public:
  explicit CMemoryStream(std::string_view bytes) : data_(bytes) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // All three interfaces get the same pointer, since IStream derives from ISequentialStream,
    // which derives from IUnknown.
    if (riid != IID_IUnknown && riid != IID_ISequentialStream && riid != IID_IStream) {
      return E_NOINTERFACE;
    }
    *ppv = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The remaining count comes from the decrement itself, so two concurrent releases cannot both
    // see zero.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pv == nullptr && cb > 0) return STG_E_INVALIDPOINTER;
    // After a Seek past the end nothing is available, and Read returns S_FALSE with a count of 0.
    const std::uint64_t available = position_ < data_.size() ? data_.size() - position_ : 0;
    const ULONG count = static_cast<ULONG>(std::min<std::uint64_t>(cb, available));
    if (count > 0) std::memcpy(pv, data_.data() + position_, count);
    position_ += count;
    if (pcbRead != nullptr) *pcbRead = count;
    // Example: over 6 bytes at position 4, a request for 4 copies 2 and returns S_FALSE.
    return count == cb ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    // The written count is zeroed first, so every failure reports nothing written.
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr && cb > 0) return STG_E_INVALIDPOINTER;
    // position_ is at most kMaxSize and cb fits in 32 bits, so the 64-bit sum cannot wrap.
    if (position_ + cb > kMaxSize) return STG_E_MEDIUMFULL;
    try {
      // Writing past the end fills the gap with zeros through resize: 7 bytes, position 9, one
      // byte written gives 10 bytes with zeros at 7 and 8.
      if (data_.size() < position_ + cb) data_.resize(position_ + cb);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (cb > 0) std::memcpy(data_.data() + position_, pv, cb);
    position_ += cb;
    if (pcbWritten != nullptr) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(position_); break;
      case STREAM_SEEK_END: base = static_cast<std::int64_t>(data_.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // The target may lie past the end; only a negative target or one above kMaxSize is refused,
    // leaving the position and newPosition untouched. Example: STREAM_SEEK_END with -7 over 6
    // bytes gives -1.
    const std::int64_t target = base + move.QuadPart;
    if (target < 0 || static_cast<std::uint64_t>(target) > kMaxSize) {
      return STG_E_INVALIDFUNCTION;
    }
    position_ = static_cast<std::uint64_t>(target);
    if (newPosition != nullptr) newPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > kMaxSize) return STG_E_MEDIUMFULL;
    try {
      // The position is not adjusted; when it now lies past the end, reads return nothing and a
      // write zero-fills the gap.
      data_.resize(size.QuadPart);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                 ULARGE_INTEGER* pcbWritten) override {
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    const std::uint64_t available = position_ < data_.size() ? data_.size() - position_ : 0;
    // available never exceeds kMaxSize, so the smaller of it and cb fits a ULONG.
    const ULONG count = static_cast<ULONG>(std::min(cb.QuadPart, available));
    ULONG written = 0;
    const HRESULT hr = target->Write(data_.data() + position_, count, &written);
    // The position advances by the whole count whatever the target reports written; the two
    // returned counts let a caller compare them.
    position_ += count;
    if (pcbRead != nullptr) pcbRead->QuadPart = count;
    if (pcbWritten != nullptr) pcbWritten->QuadPart = written;
    return hr;
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    // Zeroing leaves pwcsName null under either flag; only the type and the size are filled.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = data_.size();
    return S_OK;
  }

  HRESULT Clone(IStream** stream) override {
    if (stream != nullptr) *stream = nullptr;
    return STG_E_INVALIDFUNCTION;
  }

 private:
  // The destructor is private, so only Release can destroy the stream.
  ~CMemoryStream() = default;

  std::atomic<ULONG> refs_{1};
  std::string data_;
  std::uint64_t position_ = 0;
};

}  // namespace

HRESULT WriteClassStm(IStream* pStm, REFCLSID rclsid) {
  if (pStm == nullptr) return E_INVALIDARG;
  // The GUID is written as its bytes in memory, so the field byte order is the host's.
  return pStm->Write(&rclsid, sizeof rclsid, nullptr);
}

HRESULT ReadClassStm(IStream* pStm, CLSID* pclsid) {
  if (pStm == nullptr || pclsid == nullptr) return E_INVALIDARG;
  ULONG read = 0;
  const HRESULT hr = pStm->Read(pclsid, sizeof *pclsid, &read);
  if (FAILED(hr)) return hr;
  // A read that succeeds but short, such as S_FALSE with fewer than 16 bytes, becomes
  // STG_E_READFAULT.
  return read == sizeof *pclsid ? S_OK : STG_E_READFAULT;
}

namespace platform {

HRESULT CreateMemoryStream(std::string_view bytes, IStream** stream) {
  if (stream == nullptr) return E_POINTER;
  *stream = new (std::nothrow) CMemoryStream(bytes);
  return *stream != nullptr ? S_OK : E_OUTOFMEMORY;
}

std::string StreamContents(IStream* stream) {
  std::string out;
  if (stream == nullptr || FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr))) {
    return out;
  }
  char buffer[4096];
  ULONG read = 0;
  // The loop ends on a failed read or on one that returns no bytes; a final short S_FALSE read is
  // still appended before the next read returns 0.
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
    out.append(buffer, read);
  }
  return out;
}

}  // namespace platform
