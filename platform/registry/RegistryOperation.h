// RegistryOperation: one thing a user asked for that changes the registry
// several times (a settings save, a registration, an unregistration, the
// settings a window stores when it closes), bounded as a whole.
//
// While an object lives, the waits of its thread for hives' locks share
// one allowance, HiveLock::kMaxWait in all, instead of each change waiting
// kMaxWait on its own; time spent on anything else does not count. A lock
// the operation has given up on once fails every later change of that
// hive at once: the operation writes nothing more there (a hive whose lock
// another program holds from the start stays as it was), and the reason is
// said on standard error once. Other hives are still written while their locks
// come free (a key that falls back from the machine hive to the user's).
// An object made while another lives on the same thread joins that
// operation.
//
// Used on the stack, around the calls of one operation:
//   platform::RegistryOperation operation;
//   ... RegSetValueExA(...) ...
//   if (failed) Show(operation.reason());
#ifndef POSBRIDGE_PLATFORM_REGISTRY_REGISTRYOPERATION_H_
#define POSBRIDGE_PLATFORM_REGISTRY_REGISTRYOPERATION_H_

#include <chrono>
#include <memory>
#include <string>

namespace platform {

class RegistryOperation {
 public:
  using Clock = std::chrono::steady_clock;

  RegistryOperation();
  ~RegistryOperation();
  RegistryOperation(const RegistryOperation&) = delete;
  RegistryOperation& operator=(const RegistryOperation&) = delete;

  // Why the first change of the operation that could not be written failed
  // ("<hive>: cannot be written: <reason>"), as said on standard error;
  // empty while none did.
  std::string reason() const;

  // For the registry itself, on the calling thread's operation (none
  // outside one):
  // How long a wait for a lock may last: `wait`, or what is left of the
  // operation's allowance when that is less.
  static Clock::duration WaitAllowed(Clock::duration wait);
  // Takes `waited` from the operation's allowance.
  static void Waited(Clock::duration waited);
  // Whether the operation has given up on the lock file at `path`.
  static bool GaveUpOn(const std::string& path);
  // Gives up on the lock file at `path` for the rest of the operation.
  static void GiveUp(const std::string& path);
  // Keeps `reason` as the operation's reason() unless it has one.
  static void Note(const std::string& reason);

 private:
  struct State;

  // The operation running on this thread, owned by its outermost object.
  static thread_local State* current_;

  std::unique_ptr<State> own_;  // null when this object joined another
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGISTRY_REGISTRYOPERATION_H_
