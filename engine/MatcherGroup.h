// MatcherGroup: the matchers a feed steps, in the order it steps them, and
// the bytes that can start any of them (the first byte of each pattern).
//
// While every matcher of a group is at rest (state 0), a byte outside
// `starts` leaves each of them at rest and completes none, so a feed may pass
// over such bytes without stepping the group: that is how the feeds' runs
// and CommandMatchers save a step per matcher on common text. A feed makes
// its groups at every call (they point into the filter object); the tests
// check each group's start bytes against its matchers as built by Init.
#ifndef POSBRIDGE_ENGINE_MATCHERGROUP_H_
#define POSBRIDGE_ENGINE_MATCHERGROUP_H_

#include <array>
#include <cstddef>
#include <span>

#include "engine/ByteSet.h"
#include "engine/CPatStr.h"

class MatcherGroup {
 public:
  static constexpr size_t kMaxMatchers = 9;

  // A group without matchers.
  MatcherGroup() : starts_(&kNoBytes) {}
  // `starts` must outlive the group. The matchers are stored as given, with
  // no array in between: the group is made at every feed call, and copying
  // an array just written would wait on its stores.
  template <class... Matchers>
  explicit MatcherGroup(const ByteSet& starts, Matchers*... matchers)
      : matchers_{matchers...}, size_(sizeof...(Matchers)), starts_(&starts) {
    static_assert(sizeof...(Matchers) <= kMaxMatchers,
                  "a group holds at most kMaxMatchers matchers");
  }

  std::span<CPatStr* const> matchers() const { return {matchers_.data(), size_}; }
  const ByteSet& starts() const { return *starts_; }

  // True when no matcher of the group holds a partial match.
  bool AtRest() const {
    for (size_t i = 0; i < size_; ++i) {
      if (matchers_[i]->State() != 0) return false;
    }
    return true;
  }

  // Steps the matchers in order with c, stopping at the first that
  // completes (the later ones do not see c); returns it, or null.
  CPatStr* FirstMatch(unsigned char c) const {
    for (size_t i = 0; i < size_; ++i) {
      if (matchers_[i]->Step(c)) return matchers_[i];
    }
    return nullptr;
  }

 private:
  static constexpr ByteSet kNoBytes = {};

  std::array<CPatStr*, kMaxMatchers> matchers_{};
  size_t size_ = 0;
  const ByteSet* starts_;
};

#endif  // POSBRIDGE_ENGINE_MATCHERGROUP_H_
