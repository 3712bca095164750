// Small helpers shared by the TCP client tests and benchmarks: bounded
// polling for a condition, elapsed time, the process's descriptor and
// thread counts (for leak checks), the system call a thread is blocked in
// (so a test can act once a thread really waits, instead of sleeping), and
// the host forms a connect must accept.
#ifndef POSBRIDGE_TCPCLIENT_TESTSUPPORT_H_
#define POSBRIDGE_TCPCLIENT_TESTSUPPORT_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>

namespace testsupport {

using Clock = std::chrono::steady_clock;

// Polls condition every few milliseconds; false when timeout_ms passes
// first.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms);

double SecondsSince(Clock::time_point start);

// Entries of /proc/self/fd and /proc/self/task.
int CountOpenDescriptors();
int CountThreads();
// Each thread of the process as "tid name: state or system call", for a
// failure message that says which thread is still there.
std::string DescribeThreads();

// The calling thread's id, as /proc/self/task lists it.
pid_t CurrentThreadId();
// Polls until thread `tid` of this process is blocked in one of the system
// calls (numbers from <sys/syscall.h>); false when timeout_ms passes first.
bool WaitUntilBlockedIn(pid_t tid, std::initializer_list<long> calls, int timeout_ms);

// A host and what is added to the port: a dotted address or a name, and
// ports beyond 16 bits, of which only the low 16 count.
struct HostForm {
  const char* host;
  int port_offset;
};
inline constexpr HostForm kHostForms[] = {
    {"127.0.0.1", 65536}, {"127.0.0.1", 3 * 65536}, {"localhost", 0}, {"localhost", 65536}};

}  // namespace testsupport

#endif  // POSBRIDGE_TCPCLIENT_TESTSUPPORT_H_
