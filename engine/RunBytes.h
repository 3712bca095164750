// RunBytes: what a feed's run loop does with each byte value while the
// feed is in one state: append it to the line, drop it, or stop the run and
// leave the byte to the feed's per-byte steps. Built at compile time.
#ifndef POSBRIDGE_ENGINE_RUNBYTES_H_
#define POSBRIDGE_ENGINE_RUNBYTES_H_

#include <array>

#include "engine/ByteSet.h"

class RunBytes {
 public:
  enum Action : unsigned char { kStop, kAppend, kDrop };

  // `append` and `drop` must not share a byte; every other byte stops.
  constexpr RunBytes(const ByteSet& append, const ByteSet& drop) : action_{} {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      action_[b] = append.Has(b) ? kAppend : drop.Has(b) ? kDrop : kStop;
    }
  }

  constexpr Action Of(unsigned char c) const { return action_[c]; }

 private:
  std::array<Action, 256> action_;
};

#endif  // POSBRIDGE_ENGINE_RUNBYTES_H_
