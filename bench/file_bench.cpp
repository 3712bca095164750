// The one whole-file read (RegularFile::ReadAll) of a 300 MB file, beside
// its floor: one read() into a buffer of the file's size. The file is
// written once to a temporary folder and read from the page cache by both;
// each reports MB/s and the peak resident memory of its run, in MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/ProcessMemory.h"
#include "platform/file/RegularFile.h"

namespace {

constexpr size_t kFileBytes = size_t{300} << 20;

// The file both read, made once and removed when the program ends.
class BenchFile {
 public:
  BenchFile() {
    char folder[] = "/tmp/file_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    path_ = folder_ + "/capture.bin";
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) >> 3);
    std::ofstream out(path_, std::ios::binary);
    for (size_t written = 0; written < kFileBytes; written += block.size()) out << block;
  }
  ~BenchFile() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

const BenchFile& File() {
  static const BenchFile file;
  return file;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  state.counters["peak_MiB"] = StatusMiB("VmHWM");
}

void BM_ReadAll(benchmark::State& state) {
  const std::string& path = File().path();
  ResetPeak();
  for (auto _ : state) {
    platform::RegularFile file = platform::RegularFile::Open(path);
    std::string bytes;
    if (!file.ReadAll(&bytes) || bytes.size() != kFileBytes) state.SkipWithError(file.error().c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
  Report(state);
}
BENCHMARK(BM_ReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneReadFloor(benchmark::State& state) {
  const std::string& path = File().path();
  ResetPeak();
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const std::unique_ptr<char[]> buffer(new char[kFileBytes]);
    size_t got = 0;
    while (got < kFileBytes) {
      const ssize_t n = read(fd, buffer.get() + got, kFileBytes - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != kFileBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.get());
  }
  Report(state);
}
BENCHMARK(BM_OneReadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
