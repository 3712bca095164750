#include "tcpclient/TestSupport.h"

#include <filesystem>
#include <thread>

namespace testsupport {

namespace {

int CountEntries(const char* folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(folder)) {
    ++count;
  }
  return count;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The directory iterator holds one descriptor of its own while it runs.
int CountOpenDescriptors() { return CountEntries("/proc/self/fd") - 1; }

int CountThreads() { return CountEntries("/proc/self/task"); }

}  // namespace testsupport
