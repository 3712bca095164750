// Throughput of CFilter::Process for every model, on a 4 MiB synthetic
// register capture and on the shared ESC/POS captures repeated to 4 MiB,
// fed in 64 KiB chunks and one byte per call.
//
// Every figure comes with its floor: after each engine pass the same bytes,
// in the same chunks, go through LineFloor (bench/LineFloor.h), and the
// counter x_floor is the engine's speed as a share of the floor's in the same
// run (1.0 = as fast as the floor). Both passes are timed in the thread's CPU
// time. A table of every model's MB/s and x_floor follows the benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "bench/LineFloor.h"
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

// The figures of the last run of each benchmark, for the closing table.
struct Figures {
  double engineMBs = 0;
  double floorMBs = 0;
};
enum class Corpus { kSynthetic, kCaptures };
using RunKey = std::tuple<Corpus, size_t, int>;  // corpus, chunk, model
std::map<RunKey, Figures>& Results() {
  static std::map<RunKey, Figures> results;
  return results;
}

void Run(benchmark::State& state, Corpus corpus, size_t chunk) {
  const std::string& data = corpus == Corpus::kSynthetic ? Synthetic() : Captures();
  if (data.empty()) {
    state.SkipWithError("no capture data");
    return;
  }
  const int model = static_cast<int>(state.range(0));
  const PosType type = static_cast<PosType>(model);
  CountingFilter filter;
  LineFloor floor;
  double engineSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    filter.Init();
    const double engine = TimeChunked(data, chunk, [&](const unsigned char* p, unsigned int n) {
      filter.Process(type, p, n);
    });
    const double plain = TimeChunked(data, chunk, [&](const unsigned char* p, unsigned int n) {
      floor.Process(p, n);
    });
    state.SetIterationTime(engine);
    engineSeconds += engine;
    floorSeconds += plain;
  }
  benchmark::DoNotOptimize(filter.bytes_);
  benchmark::DoNotOptimize(floor.emitted());
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(data.size());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  const Figures figures{bytes / engineSeconds / 1e6, bytes / floorSeconds / 1e6};
  state.counters["floor_MB/s"] = figures.floorMBs;
  state.counters["x_floor"] = figures.engineMBs / figures.floorMBs;
  Results()[{corpus, chunk, model}] = figures;
}

void BM_Synthetic64K(benchmark::State& state) { Run(state, Corpus::kSynthetic, kChunk); }
void BM_SyntheticByByte(benchmark::State& state) { Run(state, Corpus::kSynthetic, 1); }
void BM_Captures64K(benchmark::State& state) { Run(state, Corpus::kCaptures, kChunk); }
void BM_CapturesByByte(benchmark::State& state) { Run(state, Corpus::kCaptures, 1); }

void AllModels(benchmark::internal::Benchmark* b) {
  for (int type = 0; type < CFilter::kPosTypeCount; ++type) b->Arg(type);
  b->ArgName("PosType")->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Synthetic64K)->Apply(AllModels);
BENCHMARK(BM_Captures64K)->Apply(AllModels);
BENCHMARK(BM_SyntheticByByte)->Apply(AllModels);
BENCHMARK(BM_CapturesByByte)->Apply(AllModels);

// One row per model that ran: MB/s and x_floor for each corpus and chunking.
void PrintTable() {
  const std::map<RunKey, Figures>& results = Results();
  if (results.empty()) return;
  const std::tuple<Corpus, size_t, const char*> columns[] = {
      {Corpus::kSynthetic, kChunk, "synthetic 64K"},
      {Corpus::kSynthetic, 1, "synthetic 1B"},
      {Corpus::kCaptures, kChunk, "captures 64K"},
      {Corpus::kCaptures, 1, "captures 1B"},
  };
  std::printf("\nMB/s and share of the floor (x), per model; floor MB/s of the same runs in []\n");
  std::printf("%-8s", "PosType");
  for (const auto& [corpus, chunk, title] : columns) std::printf(" | %-22s", title);
  std::printf("\n");
  for (int model = 0; model < CFilter::kPosTypeCount; ++model) {
    bool any = false;
    std::string row;
    for (const auto& [corpus, chunk, title] : columns) {
      char cell[64] = "";
      const auto found = results.find({corpus, chunk, model});
      if (found != results.end()) {
        const Figures& f = found->second;
        std::snprintf(cell, sizeof(cell), "%6.0f %5.2fx [%5.0f]", f.engineMBs,
                      f.engineMBs / f.floorMBs, f.floorMBs);
        any = true;
      }
      char padded[80];
      std::snprintf(padded, sizeof(padded), " | %-22s", cell);
      row += padded;
    }
    if (any) std::printf("%-8d%s\n", model, row.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
