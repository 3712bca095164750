/*
 * Implements the shared test helpers with a 5 ms polling loop, a steady clock and the process's
 * /proc entries. Descriptor and thread counts and thread descriptions come from listing
 * /proc/self/fd and /proc/self/task. WaitUntilBlockedIn builds on WaitUntil, reading a thread's
 * syscall file on each poll.
 */
#include "tcpclient/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

namespace {

// std::filesystem::directory_iterator throws filesystem_error when the folder cannot be opened.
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
  // The condition is checked before the deadline, so a condition that already holds returns true
  // at once even with timeout_ms 0.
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

// The kernel lists one entry per thread of the process here.
int CountThreads() { return CountEntries("/proc/self/task"); }

std::string DescribeThreads() {
  std::string threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name, call;
    std::getline(std::ifstream(task.path() / "comm"), name);
    // Only the first word is kept: a system call number, or a state word such as "running".
    std::ifstream(task.path() / "syscall") >> call;
    threads += "\n  " + task.path().filename().string() + " " + name + ": " + call;
  }
  return threads;
}

// gettid gives the kernel id that names entries in /proc/self/task, which std::thread::id does
// not.
pid_t CurrentThreadId() { return gettid(); }

bool WaitUntilBlockedIn(pid_t tid, std::initializer_list<long> calls, int timeout_ms) {
  const std::string file = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  return WaitUntil(
      [&] {
        // "running", or the number of the call the thread sleeps in.
        std::ifstream in(file);
        std::string first;
        in >> first;
        // A word that is not a number, or nothing when the file cannot be read, counts as not
        // blocked, and polling goes on.
        if (first.empty() || !std::isdigit(static_cast<unsigned char>(first[0]))) {
          return false;
        }
        return std::find(calls.begin(), calls.end(), std::stol(first)) != calls.end();
      },
      timeout_ms);
}

}  // namespace testsupport
