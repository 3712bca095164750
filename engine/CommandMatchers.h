// CommandMatchers steps a group of a feed's printer-command matchers during
// one feed call.
//
// The feed names the bytes that can start any of the group's commands. While
// no matcher of the group holds a partial match, a byte that starts none of
// the commands would leave every matcher in state 0 and complete none, so the
// group is not stepped with it: the common text byte costs one look-up
// instead of a step per matcher. The group reads the matchers' states when it
// is made and after each step, so it is made anew at every call.
#ifndef POSBRIDGE_ENGINE_COMMANDMATCHERS_H_
#define POSBRIDGE_ENGINE_COMMANDMATCHERS_H_

#include <algorithm>
#include <span>

#include "engine/ByteSet.h"
#include "engine/CFilter.h"
#include "engine/CPatStr.h"

class CommandMatchers {
 public:
  using Matcher = CPatStr CFilter::*;

  // The matchers `matchers` of `owner`. `starts` must hold the first byte
  // of every matcher's pattern; both must outlive the group.
  CommandMatchers(CFilter& owner, std::span<const Matcher> matchers, const ByteSet& starts)
      : owner_(owner), matchers_(matchers), starts_(starts) {
    NoteStates();
  }

  // True when c may move or complete a matcher of the group.
  bool MustStep(unsigned char c) const { return !atRest_ || starts_.Has(c); }

  // For tests: when on, groups made from then on step with every byte, so
  // a feed's output can be compared with plain stepping.
  static void StepEveryByte(bool on) { stepEveryByte_ = on; }

  // Calls step_one with each matcher in order, then notes their states.
  template <typename StepOne>
  void Step(StepOne step_one) {
    for (Matcher m : matchers_) step_one(owner_.*m);
    NoteStates();
  }

 private:
  void NoteStates() {
    atRest_ = !stepEveryByte_ &&
              std::all_of(matchers_.begin(), matchers_.end(),
                          [this](Matcher m) { return (owner_.*m).State() == 0; });
  }

  CFilter& owner_;
  std::span<const Matcher> matchers_;
  const ByteSet& starts_;
  bool atRest_ = false;
  static inline bool stepEveryByte_ = false;
};

#endif  // POSBRIDGE_ENGINE_COMMANDMATCHERS_H_
