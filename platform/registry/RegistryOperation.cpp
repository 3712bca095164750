/*
 * Keeps the thread's running operation in a thread_local pointer. The outermost object owns the
 * State and sets the pointer; nested objects share it, and the static calls pass their input
 * through or do nothing when none runs.
 */
#include "platform/registry/RegistryOperation.h"

#include <algorithm>
#include <set>

#include "platform/registry/HiveLock.h"

namespace platform {

struct RegistryOperation::State {
  Clock::duration allowance;  // what is left of the time lock waits may take
  std::set<std::string> given_up;  // lock files
  std::string reason;
};

thread_local RegistryOperation::State* RegistryOperation::current_ = nullptr;

RegistryOperation::RegistryOperation() {
  // A nested object joins: own_ stays null, so its destructor leaves current_ alone.
  if (current_ != nullptr) return;
  own_ = std::make_unique<State>();
  own_->allowance = HiveLock::kMaxWait;
  current_ = own_.get();
}

RegistryOperation::~RegistryOperation() {
  if (own_ != nullptr) current_ = nullptr;
}

std::string RegistryOperation::reason() const {
  return current_ == nullptr ? std::string() : current_->reason;
}

RegistryOperation::Clock::duration RegistryOperation::WaitAllowed(Clock::duration wait) {
  return current_ == nullptr ? wait : std::min(wait, current_->allowance);
}

void RegistryOperation::Waited(Clock::duration waited) {
  if (current_ == nullptr) return;
  // Clamped at zero: with 2 s left and 3 s waited the allowance becomes 0, not negative.
  current_->allowance = std::max(Clock::duration::zero(), current_->allowance - waited);
}

bool RegistryOperation::GaveUpOn(const std::string& path) {
  return current_ != nullptr && current_->given_up.count(path) != 0;
}

void RegistryOperation::GiveUp(const std::string& path) {
  if (current_ != nullptr) current_->given_up.insert(path);
}

void RegistryOperation::Note(const std::string& reason) {
  // Only the first failure's reason is kept.
  if (current_ != nullptr && current_->reason.empty()) current_->reason = reason;
}

}  // namespace platform
