// RunBytes: what a feed's run loop does with each byte value while the
// feed is in one state: append it to the line, drop it, or stop the run and
// leave the byte to the feed's per-byte steps. Built at compile time.
#ifndef POSBRIDGE_ENGINE_RUNBYTES_H_
#define POSBRIDGE_ENGINE_RUNBYTES_H_

#include <array>
#include <cstddef>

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

// A byte-for-byte recoding that a run applies to the bytes it appends,
// given as a table of 256 bytes.
using ByteTable = std::array<unsigned char, 256>;

template <class Map>
ByteTable TableOf(Map map) {
  ByteTable table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] = static_cast<unsigned char>(map(static_cast<unsigned char>(c)));
  }
  return table;
}

struct TableMap {
  const ByteTable& table;
  unsigned char operator()(unsigned char c) const { return table[c]; }
};

#endif  // POSBRIDGE_ENGINE_RUNBYTES_H_
