// CommandMatchers steps a group of a feed's printer-command matchers
// (MatcherGroup) during one feed call, byte by byte.
//
// While no matcher of the group holds a partial match, a byte that starts
// none of the commands would leave every matcher in state 0 and complete
// none, so the group is not stepped with it: the common text byte costs one
// look-up instead of a step per matcher. The group reads the matchers' states
// when it is made and after each step, so it is made anew at every call.
// With the filter's reference stepping on (tests), every byte is stepped.
#ifndef POSBRIDGE_ENGINE_COMMANDMATCHERS_H_
#define POSBRIDGE_ENGINE_COMMANDMATCHERS_H_

#include "engine/CFilter.h"
#include "engine/CPatStr.h"
#include "engine/MatcherGroup.h"

class CommandMatchers {
 public:
  // `group` must outlive this object.
  explicit CommandMatchers(const MatcherGroup& group) : group_(group) { NoteStates(); }

  // True when c may move or complete a matcher of the group.
  bool MustStep(unsigned char c) const { return !atRest_ || group_.starts().Has(c); }
  // True when no matcher holds a partial match (as of the last step).
  bool AtRest() const { return atRest_; }

  // Calls step_one with each matcher in order, then notes their states.
  template <typename StepOne>
  void Step(StepOne step_one) {
    for (CPatStr* m : group_.matchers()) step_one(*m);
    NoteStates();
  }

 private:
  void NoteStates() { atRest_ = !CFilter::ReferenceStepping() && group_.AtRest(); }

  const MatcherGroup& group_;
  bool atRest_ = false;
};

#endif  // POSBRIDGE_ENGINE_COMMANDMATCHERS_H_
