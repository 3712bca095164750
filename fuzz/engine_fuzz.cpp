// The first byte picks the model (read as a signed PosType, so every model,
// -1 and out-of-range numbers are reached); the second picks the chunk size;
// the rest is the stream. Twice through one object with Init between, as the
// designer does from one file to the next, and the same two passes through a
// fresh object that takes each pass in one call: both must output the same
// lines and blocks, since no model's output depends on the chunking. After
// every call the line buffer must be as ClearLine expects it (no text byte
// beyond its clearing mark).
//
// One exception: model 36 drops its pending frame bytes before a call once
// they exceed a bound, so where that strikes depends on the chunking; an
// input that brings either object past the bound is not compared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/CollectingFilter.h"
#include "engine/RescanningFilter.h"

namespace {

constexpr PosType kFiscalModel = 36;
constexpr int kPasses = 2;

class FuzzFilter : public CollectingFilter {
 public:
  // Init, then the stream in calls of `chunk` bytes; returns the outputs.
  std::vector<Output> Pass(PosType type, const uint8_t* data, size_t size, size_t chunk) {
    ClearOutputs();
    Init();
    for (size_t pos = 0; pos < size; pos += chunk) {
      const size_t n = size - pos < chunk ? size - pos : chunk;
      if (m_frame.size() > RescanningFilter::kMaxPendingBytes) frameBounded_ = true;
      Process(type, data + pos, static_cast<unsigned int>(n));
      if (!BufferConsistent()) std::abort();
    }
    return outputs();
  }

  bool frameBounded() const { return frameBounded_; }

 private:
  bool frameBounded_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const PosType type = static_cast<PosType>(data[0]);
  const size_t chunk = 1 + data[1] % 64;
  data += 2;
  size -= 2;

  FuzzFilter chunked;
  FuzzFilter whole;
  for (int pass = 0; pass < kPasses; ++pass) {
    const auto chunkedOut = chunked.Pass(type, data, size, chunk);
    const auto wholeOut = whole.Pass(type, data, size, size == 0 ? 1 : size);
    if (type == kFiscalModel && (chunked.frameBounded() || whole.frameBounded())) return 0;
    if (chunkedOut != wholeOut) std::abort();
  }
  return 0;
}
