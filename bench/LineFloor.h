// The floor the engine benchmarks are measured against: the least work a
// line assembler can do per byte. It drops every byte below 0x20, stores the
// rest into a 5120-byte line (starting over when it is full) and, at LF,
// hands the line on by counting its bytes. Process is never inlined, so one
// byte per call costs a call, as CFilter::Process does.
//
// Timing helpers: a feed pass over a buffer in chunks of a given size, timed
// in the thread's CPU time, which the other programs on a loaded machine do
// not inflate.
#ifndef POSBRIDGE_BENCH_LINEFLOOR_H_
#define POSBRIDGE_BENCH_LINEFLOOR_H_

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <string>

class LineFloor {
 public:
  static constexpr int kLineSize = 5120;

  [[gnu::noinline]] void Process(const unsigned char* data, unsigned int count) {
    // The length lives in a register for the call: a store into the line
    // could otherwise alias it and force a reload per byte.
    int length = length_;
    for (unsigned int i = 0; i < count; ++i) {
      const unsigned char c = data[i];
      if (c == '\n') {
        emitted_ += static_cast<size_t>(length);
        length = 0;
      } else if (c >= 0x20) {
        if (length == kLineSize) length = 0;
        line_[length++] = static_cast<char>(c);
      }
    }
    length_ = length;
  }

  size_t emitted() const { return emitted_; }

 private:
  char line_[kLineSize];
  int length_ = 0;
  size_t emitted_ = 0;
};

// Seconds of CPU time this thread has used.
inline double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Calls process(pointer, count) over `data` in pieces of `chunk` bytes;
// returns the CPU seconds it took.
template <class Process>
double TimeChunked(const std::string& data, size_t chunk, Process process) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const double start = ThreadSeconds();
  for (size_t pos = 0; pos < data.size(); pos += chunk) {
    process(bytes + pos, static_cast<unsigned int>(std::min(chunk, data.size() - pos)));
  }
  return ThreadSeconds() - start;
}

#endif  // POSBRIDGE_BENCH_LINEFLOOR_H_
