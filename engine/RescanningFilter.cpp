#include "engine/RescanningFilter.h"

#include "platform/text/CodePages.h"

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
constexpr size_t kChecksumLength = 2;

}  // namespace

void RescanningFilter::FeedFrames(const unsigned char* data, size_t count) {
  if (pending_.size() > kMaxPendingBytes) pending_.clear();
  pending_.append(reinterpret_cast<const char*>(data), count);
  // A frame ends with the checksum after the first ETX that follows an STX
  // and starts at the last STX before that ETX; it leaves with every byte
  // before it.
  for (;;) {
    const size_t first = pending_.find(kStx);
    if (first == std::string::npos) return;
    const size_t etx = pending_.find(kEtx, first);
    if (etx == std::string::npos || pending_.size() <= etx + kChecksumLength) return;
    const size_t start = pending_.rfind(kStx, etx);
    const size_t end = etx + kChecksumLength + 1;
    std::string text = DecodeFiskPacket(pending_.data() + start, static_cast<int>(end - start));
    OemToCharBuffA(text.data(), text.data(), static_cast<unsigned long>(text.size()));
    OutputText(text.c_str(), static_cast<int>(text.size()));
    pending_.erase(0, end);
  }
}
