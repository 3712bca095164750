// Throughput of CFilter::Process for every model, on a 4 MiB synthetic
// register capture and on the shared ESC/POS captures repeated to 4 MiB,
// fed in 64 KiB chunks and one byte per call; beside them a plain
// byte-dropping loop over the same data for scale.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/CFilter.h"
#include "engine/StreamCorpus.h"

namespace {

constexpr size_t kCaptureSize = 4 << 20;
constexpr size_t kChunk = 64 << 10;

// Counts lines instead of keeping them, so the output side costs little.
class CountingFilter : public CFilter {
 public:
  void OutputLine(const std::string& line) override { bytes_ += line.size(); }
  void OutputText(const char*, int length) override { bytes_ += static_cast<size_t>(length); }
  size_t bytes_ = 0;
};

const std::string& Synthetic() {
  static const std::string data = StreamCorpus::SyntheticCapture(kCaptureSize);
  return data;
}

const std::string& Captures() {
  static const std::string data = [] {
    std::string all;
    for (const auto& s : StreamCorpus::Captures(std::string(POS_SHARED_DATA) + "/escpos")) {
      all += s.bytes;
    }
    return all.empty() ? std::string() : StreamCorpus::RepeatTo(all, kCaptureSize);
  }();
  return data;
}

void Run(benchmark::State& state, const std::string& data, size_t chunk) {
  if (data.empty()) {
    state.SkipWithError("no capture data");
    return;
  }
  const PosType type = static_cast<PosType>(state.range(0));
  CountingFilter filter;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  for (auto _ : state) {
    filter.Init();
    for (size_t pos = 0; pos < data.size(); pos += chunk) {
      const size_t n = std::min(chunk, data.size() - pos);
      filter.Process(type, bytes + pos, static_cast<unsigned int>(n));
    }
    benchmark::DoNotOptimize(filter.bytes_);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Synthetic64K(benchmark::State& state) { Run(state, Synthetic(), kChunk); }
void BM_SyntheticByByte(benchmark::State& state) { Run(state, Synthetic(), 1); }
void BM_Captures64K(benchmark::State& state) { Run(state, Captures(), kChunk); }
void BM_CapturesByByte(benchmark::State& state) { Run(state, Captures(), 1); }

// For scale: drop control bytes, keep the rest (like tr -d).
void BM_DropControlBytes(benchmark::State& state) {
  const std::string& data = Synthetic();
  std::string out(data.size(), '\0');
  for (auto _ : state) {
    size_t n = 0;
    for (unsigned char c : data) {
      if (c >= 0x20) out[n++] = static_cast<char>(c);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void AllModels(benchmark::internal::Benchmark* b) {
  for (int type = 0; type < CFilter::kPosTypeCount; ++type) b->Arg(type);
  b->ArgName("PosType")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Synthetic64K)->Apply(AllModels);
BENCHMARK(BM_Captures64K)->Apply(AllModels);
BENCHMARK(BM_SyntheticByByte)->Apply(AllModels);
BENCHMARK(BM_CapturesByByte)->Apply(AllModels);
BENCHMARK(BM_DropControlBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
