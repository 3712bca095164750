// Small helpers shared by the TCP client tests and benchmarks: bounded
// polling for a condition, elapsed time, and the process's descriptor and
// thread counts (for leak checks).
#ifndef POSBRIDGE_TCPCLIENT_TESTSUPPORT_H_
#define POSBRIDGE_TCPCLIENT_TESTSUPPORT_H_

#include <chrono>
#include <functional>

namespace testsupport {

using Clock = std::chrono::steady_clock;

// Polls condition every few milliseconds; false when timeout_ms passes
// first.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms);

double SecondsSince(Clock::time_point start);

// Entries of /proc/self/fd and /proc/self/task.
int CountOpenDescriptors();
int CountThreads();

}  // namespace testsupport

#endif  // POSBRIDGE_TCPCLIENT_TESTSUPPORT_H_
