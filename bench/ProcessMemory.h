// The process's own memory figures for the benchmarks, read from
// /proc/self/status: the resident set, and its peak since the last reset.
#ifndef POSBRIDGE_BENCH_PROCESSMEMORY_H_
#define POSBRIDGE_BENCH_PROCESSMEMORY_H_

#include <fstream>
#include <string>

// A line "Name:   1234 kB" of /proc/self/status ("VmRSS", "VmHWM"), in MiB;
// 0 where the system does not tell.
inline double StatusMiB(const char* name) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(name) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0;
}

// Starts a new peak: the kernel's high-water mark of resident memory
// restarts from what is resident now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

#endif  // POSBRIDGE_BENCH_PROCESSMEMORY_H_
