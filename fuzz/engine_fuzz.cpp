// The first byte picks the model (read as a signed PosType, so every model,
// -1 and out-of-range numbers are reached); the second picks the chunk size;
// the rest is the stream. Twice through one object with Init between, as the
// designer does from one file to the next. After every call the line buffer
// must be as ClearLine expects it (no text byte beyond its clearing mark).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/CollectingFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const PosType type = static_cast<PosType>(data[0]);
  const size_t chunk = 1 + data[1] % 64;
  data += 2;
  size -= 2;

  CollectingFilter filter;
  for (int pass = 0; pass < 2; ++pass) {
    filter.Init();
    for (size_t pos = 0; pos < size; pos += chunk) {
      const size_t n = size - pos < chunk ? size - pos : chunk;
      filter.Process(type, data + pos, static_cast<unsigned int>(n));
      if (!filter.BufferConsistent()) std::abort();
    }
    filter.ClearOutputs();
  }
  return 0;
}
