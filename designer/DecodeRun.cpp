#include "designer/DecodeRun.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// Bytes read from the file at a time; each still goes to Process alone.
constexpr size_t kReadSize = 64 * 1024;
// Bytes fed between two looks at the clock.
constexpr unsigned kClockStride = 4096;
// What Read returns when no byte has arrived before the deadline.
constexpr ssize_t kNothingYet = -1;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens path for reading without waiting: the open of a FIFO without a
// writer returns at once, and a terminal does not become ours.
int OpenWithoutWaiting(const std::string& path) {
  if (path.empty()) return -1;
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Reads what fd has, waiting for it no later than deadline. Returns the
// bytes read, 0 at the end of the stream or on an error, or kNothingYet. A
// FIFO that no writer has opened yet reports nothing (Linux reports its
// hang-up only once a writer has come and gone), so it is waited for.
ssize_t Read(int fd, unsigned char* buffer, size_t size, std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
  if (ready == 0) return kNothingYet;
  if (ready < 0) return errno == EINTR ? kNothingYet : 0;
  const ssize_t got = ::read(fd, buffer, size);
  if (got >= 0) return got;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kNothingYet : 0;
}

// The model number the engine gets for a list index: its low 8 bits.
PosType ModelOfIndex(int index) { return static_cast<PosType>(static_cast<std::uint8_t>(index)); }

}  // namespace

void DecodeRun::AddLine(std::string_view line) {
  pending_.append(line);
  pending_.append("\r\n");
}

bool DecodeRun::Pass(Host& host) {
  if (!pending_.empty()) {
    host.AppendText(pending_);
    pending_.clear();
  }
  host.ServeEvents();
  if (stop_requested_) return false;
  model_ = ModelOfIndex(host.SelectedModel());
  next_pass_ = Clock::now() + kServeInterval;
  return true;
}

bool DecodeRun::Feed(const unsigned char* bytes, size_t size, Host& host) {
  for (size_t i = 0; i < size; ++i) {
    filter_.Process(model_, &bytes[i], 1);
    ++fed_;
    if (++since_clock_ < kClockStride) continue;
    since_clock_ = 0;
    if (pending_.size() < kMaxBatch && Clock::now() < next_pass_) continue;
    if (!Pass(host)) return false;
  }
  return true;
}

void DecodeRun::Run(const std::string& path, bool dosToWindows, Host& host) {
  stop_requested_ = false;
  pending_.clear();
  fed_ = 0;
  since_clock_ = 0;
  const Descriptor file(OpenWithoutWaiting(path));
  filter_.Init();
  filter_.m_dosToWindows = dosToWindows;
  if (file.get() < 0) return;

  running_ = true;
  // Cleared however the run ends, an exception from the host included.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};
  model_ = ModelOfIndex(host.SelectedModel());
  next_pass_ = Clock::now() + kServeInterval;
  auto buffer = std::make_unique<unsigned char[]>(kReadSize);
  for (;;) {
    const ssize_t got = Read(file.get(), buffer.get(), kReadSize, next_pass_);
    if (got == kNothingYet) {
      if (Clock::now() >= next_pass_ && !Pass(host)) break;
      continue;
    }
    if (got == 0 || !Feed(buffer.get(), static_cast<size_t>(got), host)) break;
  }
  std::string rest;
  rest.swap(pending_);
  if (!rest.empty()) host.AppendText(rest);
}
