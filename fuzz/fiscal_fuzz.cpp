// Two ways in for arbitrary bytes: the first byte picks the way and the
// chunk size.
//   even: the rest is one frame for DecodeFiskPacket, checked to end in the
//         end tag (the decoder must never read past the bytes it is given:
//         the frame is copied into a buffer of exactly its size).
//   odd:  the rest is a model-36 stream fed in chunks, twice through one
//         object with Init between, as the designer does from file to file.
//         A RescanningFilter gets the same calls: the blocks of both must
//         be the same after each pass, and after every call the line buffer
//         must be as ClearLine expects it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/CollectingFilter.h"
#include "engine/RescanningFilter.h"

namespace {

class FuzzFilter : public CollectingFilter {
 public:
  using CFilter::DecodeFiskPacket;
};

constexpr PosType kFiscalModel = 36;
constexpr char kEndTag[] = "</TransactionBlock>";
constexpr int kPasses = 2;

void CheckDecodedFrame(const uint8_t* data, size_t size) {
  FuzzFilter filter;
  filter.Init();
  std::unique_ptr<char[]> frame(new char[size]);
  if (size != 0) std::memcpy(frame.get(), data, size);
  const std::string block = filter.DecodeFiskPacket(frame.get(), static_cast<int>(size));
  const size_t tag = sizeof(kEndTag) - 1;
  if (block.size() < tag || block.compare(block.size() - tag, tag, kEndTag) != 0) std::abort();
}

void CheckStream(const uint8_t* data, size_t size, size_t chunk) {
  FuzzFilter filter;
  RescanningFilter reference;
  for (int pass = 0; pass < kPasses; ++pass) {
    filter.Init();
    reference.Init();
    for (size_t pos = 0; pos < size; pos += chunk) {
      const size_t n = size - pos < chunk ? size - pos : chunk;
      filter.Process(kFiscalModel, data + pos, static_cast<unsigned int>(n));
      reference.FeedFrames(data + pos, n);
      if (!filter.BufferConsistent()) std::abort();
    }
    if (filter.outputs() != reference.outputs()) std::abort();
    filter.ClearOutputs();
    reference.ClearOutputs();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  if (mode % 2 == 0) {
    CheckDecodedFrame(data + 1, size - 1);
  } else {
    CheckStream(data + 1, size - 1, 1 + (mode >> 1) % 64);
  }
  return 0;
}
