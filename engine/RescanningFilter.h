// RescanningFilter cuts fiscal-register frames (model 36) the plain way, as
// a reference for the feed, which walks the pending bytes once and resumes
// where the last call stopped instead: every call bounds the pending bytes
// as the feed does, appends its bytes, then searches everything pending
// from the start for the first complete frame (the first ETX after an STX,
// with its two checksum bytes, from the last STX before it) and erases it
// with what came before it, until none is left. Frames are decoded and
// output as the feed outputs them, so for the same calls both must give the
// same blocks. The pending bytes, like the feed's, survive Init.
#ifndef POSBRIDGE_ENGINE_RESCANNINGFILTER_H_
#define POSBRIDGE_ENGINE_RESCANNINGFILTER_H_

#include <cstddef>
#include <string>

#include "engine/CollectingFilter.h"

class RescanningFilter : public CollectingFilter {
 public:
  // Pending bytes beyond this are dropped before a call's bytes are added.
  static constexpr size_t kMaxPendingBytes = 10000;

  RescanningFilter() { Init(); }

  // One call of the feed with `count` bytes at `data`.
  void FeedFrames(const unsigned char* data, size_t count);
  void FeedFrames(const std::string& bytes) {
    FeedFrames(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }

 private:
  std::string pending_;
};

#endif  // POSBRIDGE_ENGINE_RESCANNINGFILTER_H_
