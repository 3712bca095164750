// RunBytes: what a feed's run loop does with each byte value while the
// feed is in one state: append it to the line, drop it, clear the line with
// it, or stop the run and leave the byte to the feed's per-byte steps. Built
// at compile time.
#ifndef POSBRIDGE_ENGINE_RUNBYTES_H_
#define POSBRIDGE_ENGINE_RUNBYTES_H_

#include <array>
#include <cstddef>

#include "engine/ByteSet.h"

class RunBytes {
 public:
  // kDrop and kAppend are the numbers of line bytes the byte takes; the
  // actions that end a stretch of dropped and appended bytes come after.
  enum Action : unsigned char { kDrop, kAppend, kStop, kClear };

  // How the appended and the dropped bytes of the feed's common text
  // alternate: in long stretches of one kind (kRarely: text with a dropped
  // byte now and then), or byte by byte (kOften: text of two alphabets of
  // which one is dropped). A run takes the first with a branch per dropped
  // byte, the second without a branch per byte.
  enum class Mixing : unsigned char { kRarely, kOften };

  // `append`, `drop` and `clear` must not share a byte; every other byte
  // stops. A clearing byte empties the line and is not stored.
  constexpr RunBytes(const ByteSet& append, const ByteSet& drop, const ByteSet& clear = {},
                     Mixing mixing = Mixing::kRarely)
      : action_{}, mixing_(mixing) {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      action_[b] = append.Has(b) ? kAppend : drop.Has(b) ? kDrop : clear.Has(b) ? kClear : kStop;
    }
  }

  constexpr Action Of(unsigned char c) const { return action_[c]; }
  constexpr Mixing Mix() const { return mixing_; }

 private:
  std::array<Action, 256> action_;
  Mixing mixing_;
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
