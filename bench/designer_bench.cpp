// The designer's decode run on a 100 MB capture, into the text area of the
// real window (offscreen): wall time, the longest time the event loop went
// unserved during the run, and peak memory; beside it the engine alone on
// the same bytes (one byte per Process call, as the run feeds them).
//
// Two captures: the shared ESC/POS printer captures repeated (PosType 0)
// and a fiscal register stream of typical receipts (PosType 36).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <QComboBox>

#include "designer/app/ByteMemo.h"
#include "designer/app/DirectoryListBox.h"
#include "designer/app/FileListBox.h"
#include "designer/app/TMainForm.h"
#include "engine/CFilter.h"
#include "engine/StreamCorpus.h"
#include "platform/TempRegistryDir.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kCaptureSize = 100u << 20;

class CountingFilter : public CFilter {
 public:
  void OutputLine(const std::string& line) override { bytes_ += line.size() + 2; }
  void OutputText(const char* text, int) override { bytes_ += std::char_traits<char>::length(text) + 2; }
  size_t bytes_ = 0;
};

std::string Frame(char id, const std::string& code, const std::string& data) {
  const std::string tail = "PONE" + std::string(1, id) + code + data + "\x03";
  unsigned sum = 0;
  for (unsigned char c : tail) sum += c;
  char hex[3];
  std::snprintf(hex, sizeof(hex), "%02X", sum & 0xFF);
  return "\x02" + tail + hex;
}

// Receipts as a fiscal register receives them: open, items, a discount,
// subtotal, close, with the register's ACK after each frame.
std::string FiscalReceipts(size_t size) {
  std::mt19937 rng(36);
  std::string out;
  char id = '0';
  auto add = [&](const std::string& code, const std::string& data) {
    id = id == '9' ? '0' : static_cast<char>(id + 1);
    out += Frame(id, code, data) + "\x06";
  };
  for (int r = 0; out.size() < size; ++r) {
    add("20", "2\x1C" "1\x1C" "Ivanova\x1C" + std::to_string(r) + "\x1C");
    for (int i = 0, n = 3 + static_cast<int>(rng() % 6); i < n; ++i) {
      add("30", "\x95\xAB\xA5\xA1\x1C" "A" + std::to_string(rng() % 1000) + "\x1C" +
                    std::to_string(1 + rng() % 3) + ".000\x1C" + std::to_string(rng() % 500) + ".50\x1C" "1\x1C" "1\x1C");
    }
    add("32", "%\x1C" "Card\x1C" "5\x1C");
    add("34", "00\x1C");
    add("22", "Thank you\x1C");
  }
  out.resize(size);
  return out;
}

const std::string& Capture(int type) {
  static const std::string escpos = [] {
    std::string all;
    for (const auto& s : StreamCorpus::Captures(std::string(POS_SHARED_DATA) + "/escpos")) all += s.bytes;
    if (all.empty()) all = StreamCorpus::SyntheticCapture(1 << 20);
    return StreamCorpus::RepeatTo(all, kCaptureSize);
  }();
  static const std::string fiscal = FiscalReceipts(kCaptureSize);
  return type == 36 ? fiscal : escpos;
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "designer_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_EngineByByte(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const std::string& data = Capture(type);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  CountingFilter filter;
  for (auto _ : state) {
    filter.Init();
    for (size_t i = 0; i < data.size(); ++i) filter.Process(static_cast<PosType>(type), bytes + i, 1);
    benchmark::DoNotOptimize(filter.bytes_);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// A double click on the capture in the window's file list; a 1 ms timer
// measures how long the event loop waits between two services.
void BM_WindowDecode(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  App();
  TempRegistryDir registry;
  const fs::path dir = fs::temp_directory_path() / "designer_bench";
  fs::create_directories(dir);
  const fs::path file = dir / "capture.log";
  std::ofstream(file, std::ios::binary) << Capture(type);

  double longest_gap_ms = 0;
  size_t memo_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TMainForm form;
    form.show();
    form.ComboBox1->setCurrentIndex(type);
    form.DirectoryListBox1->SetDirectory(QString::fromStdString(dir.string()));
    form.FileListBox1->setCurrentRow(0);
    QElapsedTimer since;
    double gap = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      gap = std::max(gap, static_cast<double>(since.nsecsElapsed()) / 1e6);
      since.restart();
    });
    state.ResumeTiming();
    since.start();
    tick.start();
    emit form.FileListBox1->DblClick();
    gap = std::max(gap, static_cast<double>(since.nsecsElapsed()) / 1e6);
    state.PauseTiming();
    tick.stop();
    longest_gap_ms = std::max(longest_gap_ms, gap);
    memo_bytes = static_cast<size_t>(form.Memo1->document()->characterCount());
    form.close();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Capture(type).size()));
  state.counters["longest_unserved_ms"] = longest_gap_ms;
  state.counters["memo_chars"] = static_cast<double>(memo_bytes);
  state.counters["peak_MiB"] = PeakMiB();
}

BENCHMARK(BM_EngineByByte)->Arg(0)->Arg(36)->ArgName("PosType")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowDecode)->Arg(0)->Arg(36)->ArgName("PosType")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
