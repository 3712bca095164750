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
  // `starts` must outlive the group.
  template <size_t N>
  MatcherGroup(CPatStr* const (&matchers)[N], const ByteSet& starts)
      : size_(N), starts_(&starts) {
    static_assert(N <= kMaxMatchers, "a group holds at most kMaxMatchers matchers");
    for (size_t i = 0; i < N; ++i) matchers_[i] = matchers[i];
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

  // Only the first size_ are set: a group is made at every feed call.
  std::array<CPatStr*, kMaxMatchers> matchers_;
  size_t size_ = 0;
  const ByteSet* starts_;
};

#endif  // POSBRIDGE_ENGINE_MATCHERGROUP_H_
