#include "designer/DecodeRun.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// Bytes read from the file at a time; each still goes to Process alone.
constexpr size_t kReadSize = 64 * 1024;
// Bytes fed between two looks at the clock.
constexpr unsigned kClockStride = 4096;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The model number the engine gets for a list index: its low 8 bits.
PosType ModelOfIndex(int index) { return static_cast<PosType>(static_cast<std::uint8_t>(index)); }

}  // namespace

void DecodeRun::AddLine(std::string_view line) {
  pending_.append(line);
  pending_.append("\r\n");
}

void DecodeRun::Serve(Host& host) {
  if (!pending_.empty()) {
    host.AppendText(pending_);
    pending_.clear();
  }
  host.ServeEvents();
}

void DecodeRun::Run(const std::string& path, bool dosToWindows, Host& host) {
  using Clock = std::chrono::steady_clock;
  stop_requested_ = false;
  pending_.clear();
  std::unique_ptr<std::FILE, FileCloser> file(
      path.empty() ? nullptr : std::fopen(path.c_str(), "rb"));
  filter_.Init();
  filter_.m_dosToWindows = dosToWindows;
  if (!file) return;

  running_ = true;
  // Cleared however the run ends, an exception from the host included.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};
  PosType model = ModelOfIndex(host.SelectedModel());
  auto next_serve = Clock::now() + kServeInterval;
  unsigned since_clock = 0;
  auto buffer = std::make_unique<unsigned char[]>(kReadSize);
  size_t got;
  bool stopped = false;
  while (!stopped && (got = std::fread(buffer.get(), 1, kReadSize, file.get())) > 0) {
    for (size_t i = 0; i < got; ++i) {
      filter_.Process(model, &buffer[i], 1);
      if (++since_clock < kClockStride) continue;
      since_clock = 0;
      if (pending_.size() < kMaxBatch && Clock::now() < next_serve) continue;
      Serve(host);
      if (stop_requested_) {
        stopped = true;
        break;
      }
      model = ModelOfIndex(host.SelectedModel());
      next_serve = Clock::now() + kServeInterval;
    }
  }
  file.reset();
  std::string rest;
  rest.swap(pending_);
  if (!rest.empty()) host.AppendText(rest);
}
