// Packets per second through the model-36 feed on a synthetic capture of
// typical receipts (open, items, a discount, subtotal, close, with the
// register's ACK between frames), fed in 64 KiB chunks and one byte per
// call; beside them the decoder alone on the same frames. After every pass
// of the feed the same bytes, in the same chunks, go through LineFloor
// (bench/LineFloor.h), whose MB/s in the same run gives the machine's scale:
// floor_MB/s beside packets/s.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/LineFloor.h"
#include "engine/CFilter.h"
#include "engine/FiscalFrame.h"

namespace {

constexpr PosType kFiscalModel = 36;
constexpr size_t kChunk = 64 << 10;
constexpr int kReceipts = 2000;

class CountingFilter : public CFilter {
 public:
  using CFilter::DecodeFiskPacket;
  void OutputLine(const std::string& line) override { bytes_ += line.size(); }
  void OutputText(const char*, int length) override {
    bytes_ += static_cast<size_t>(length);
    ++blocks_;
  }
  size_t bytes_ = 0;
  size_t blocks_ = 0;
};

std::string Frame(char id, const std::string& code, const std::string& data) {
  return FiscalFrame("PONE" + std::string(1, id) + code + data);
}

struct Capture {
  std::string bytes;
  std::vector<std::string> frames;
};

const Capture& Receipts() {
  static const Capture capture = [] {
    // Product names in code page 866: "Хлеб", "Молоко", "Сыр", "Чай".
    const char* const kProducts[] = {"\x95\xAB\xA5\xA1", "\x8C\xAE\xAB\xAE\xAA\xAE", "\x91\xEB\xE0",
                                     "\x97\xA0\xA9"};
    std::mt19937 rng(2026);
    Capture c;
    char id = '0';
    auto add = [&](const std::string& code, const std::string& data) {
      id = id == '9' ? '0' : static_cast<char>(id + 1);
      c.frames.push_back(Frame(id, code, data));
      c.bytes += c.frames.back() + "\x06";
    };
    for (int r = 0; r < kReceipts; ++r) {
      add("20", "2\x1C" "1\x1C" "Ivanova\x1C" + std::to_string(r) + "\x1C");
      for (int i = 0, n = 3 + static_cast<int>(rng() % 6); i < n; ++i) {
        add("30", std::string(kProducts[rng() % 4]) + "\x1C" "A" + std::to_string(rng() % 1000) +
                      "\x1C" + std::to_string(1 + rng() % 3) + ".000\x1C" +
                      std::to_string(rng() % 500) + "." + std::to_string(10 + rng() % 90) +
                      "\x1C" "1\x1C" "1\x1C");
      }
      add("32", "%\x1C" "Card\x1C" "5\x1C");
      add("34", "00\x1C");
      add("22", "Thank you\x1C");
    }
    return c;
  }();
  return capture;
}

void Feed(benchmark::State& state, size_t chunk) {
  const Capture& c = Receipts();
  CountingFilter filter;
  LineFloor floor;
  double feedSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    filter.Init();
    const double feed = TimeChunked(c.bytes, chunk, [&](const unsigned char* p, unsigned int n) {
      filter.Process(kFiscalModel, p, n);
    });
    floorSeconds += TimeChunked(c.bytes, chunk, [&](const unsigned char* p, unsigned int n) {
      floor.Process(p, n);
    });
    state.SetIterationTime(feed);
    feedSeconds += feed;
  }
  benchmark::DoNotOptimize(filter.bytes_);
  benchmark::DoNotOptimize(floor.emitted());
  if (filter.blocks_ != c.frames.size() * state.iterations()) state.SkipWithError("frames lost");
  const double packets = static_cast<double>(c.frames.size() * state.iterations());
  const double bytes = static_cast<double>(c.bytes.size() * state.iterations());
  state.counters["packets/s"] = packets / feedSeconds;
  state.counters["floor_MB/s"] = bytes / floorSeconds / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Model36_64K(benchmark::State& state) { Feed(state, kChunk); }
void BM_Model36_ByByte(benchmark::State& state) { Feed(state, 1); }

void BM_DecodeFiskPacket(benchmark::State& state) {
  const Capture& c = Receipts();
  CountingFilter filter;
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& frame : c.frames) {
      bytes += filter.DecodeFiskPacket(frame.data(), static_cast<int>(frame.size())).size();
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["packets/s"] = benchmark::Counter(
      static_cast<double>(c.frames.size() * state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Model36_64K)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Model36_ByByte)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFiskPacket)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
