// The designer's decode run on a 100 MB capture (the shared ESC/POS printer
// captures repeated), into the text area of the real window (offscreen),
// with PosType 0 and PosType 36: wall time, the longest time the event loop
// went unserved during the run, the memory the process held at most during
// the run and before it; beside it the engine alone on the same bytes, one
// byte per Process call as the run feeds them.
//
// An extra case runs a smaller fiscal register stream of typical receipts
// with PosType 36, where most bytes become text. Last, a key typed in the
// middle of a text of that size, and the read of file DSNs of many keys.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "bench/ProcessMemory.h"
#include "platform/memo/qt/ByteMemo.h"
#include "designer/app/DirectoryListBox.h"
#include "designer/app/FileListBox.h"
#include "designer/ConnectionString.h"
#include "designer/app/TMainForm.h"
#include "engine/CFilter.h"
#include "engine/FiscalFrame.h"
#include "engine/StreamCorpus.h"
#include "testsupport/OffscreenApplication.h"
#include "testsupport/TempRegistryDir.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kCaptureSize = 100u << 20;
constexpr size_t kFiscalSize = 4u << 20;

// What a case decodes: the shared captures repeated, or fiscal receipts.
enum Source : int64_t { kCaptures = 0, kFiscal = 1 };

class CountingFilter : public CFilter {
 public:
  void OutputLine(const std::string& line) override { bytes_ += line.size() + 2; }
  void OutputText(const char* text, int) override { bytes_ += std::char_traits<char>::length(text) + 2; }
  size_t bytes_ = 0;
};

std::string Frame(char id, const std::string& code, const std::string& data) {
  return FiscalFrame("PONE" + std::string(1, id) + code + data);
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

// The capture files, written once into a folder of their own each (the
// window's file list shows one file) and removed when the program ends.
class CaptureFiles {
 public:
  CaptureFiles() : root_(fs::temp_directory_path() / ("designer_bench." + std::to_string(getpid()))) {
    std::string all;
    for (const auto& s : StreamCorpus::Captures(std::string(POS_SHARED_DATA) + "/escpos")) all += s.bytes;
    if (!all.empty()) Write(kCaptures, StreamCorpus::RepeatTo(all, kCaptureSize));
    Write(kFiscal, FiscalReceipts(kFiscalSize));
  }
  ~CaptureFiles() { fs::remove_all(root_); }

  // The folder holding the capture of source; empty when there is none.
  fs::path Folder(Source source) const {
    const fs::path folder = root_ / std::to_string(source);
    return fs::exists(folder) ? folder : fs::path();
  }

  static std::string Read(const fs::path& folder) {
    std::ifstream in(folder / "capture.log", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  void Write(Source source, const std::string& bytes) const {
    const fs::path folder = root_ / std::to_string(source);
    fs::create_directories(folder);
    std::ofstream(folder / "capture.log", std::ios::binary) << bytes;
  }

  fs::path root_;
};

const CaptureFiles& Files() {
  static const CaptureFiles files;
  return files;
}

QApplication& App() { return testsupport::OffscreenApplication("designer_bench"); }

void BM_EngineByByte(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const fs::path folder = Files().Folder(static_cast<Source>(state.range(1)));
  if (folder.empty()) {
    state.SkipWithError("no shared captures");
    return;
  }
  const std::string data = CaptureFiles::Read(folder);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  CountingFilter filter;
  for (auto _ : state) {
    filter.Init();
    for (size_t i = 0; i < data.size(); ++i) filter.Process(static_cast<PosType>(type), bytes + i, 1);
    benchmark::DoNotOptimize(filter.bytes_);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["text_MB"] = static_cast<double>(filter.bytes_) / 1e6;
}

// A double click on the capture in the window's file list; a 1 ms timer
// measures how long the event loop waits between two services.
void BM_WindowDecode(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const fs::path folder = Files().Folder(static_cast<Source>(state.range(1)));
  if (folder.empty()) {
    state.SkipWithError("no shared captures");
    return;
  }
  App();
  testsupport::TempRegistryDir registry;

  double longest_gap_ms = 0;
  double rss_before = 0;
  double peak = 0;
  size_t memo_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TMainForm>();
    form->show();
    form->ComboBox1->setCurrentIndex(type);
    form->DirectoryListBox1->SetDirectory(QString::fromStdString(folder.string()));
    form->FileListBox1->setCurrentRow(0);
    QCoreApplication::processEvents();
    QElapsedTimer since;
    double gap = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      gap = std::max(gap, static_cast<double>(since.nsecsElapsed()) / 1e6);
      since.restart();
    });
    rss_before = StatusMiB("VmRSS");
    ResetPeak();
    state.ResumeTiming();
    since.start();
    tick.start();
    emit form->FileListBox1->DblClick();
    gap = std::max(gap, static_cast<double>(since.nsecsElapsed()) / 1e6);
    state.PauseTiming();
    tick.stop();
    peak = StatusMiB("VmHWM");
    longest_gap_ms = std::max(longest_gap_ms, gap);
    memo_bytes = form->Memo1->text().size();
    form->close();
    form.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * fs::file_size(folder / "capture.log")));
  state.counters["longest_unserved_ms"] = longest_gap_ms;
  state.counters["memo_MB"] = static_cast<double>(memo_bytes) / 1e6;
  state.counters["rss_before_MiB"] = rss_before;
  state.counters["peak_MiB"] = peak;
}

// A key typed in the middle of a text as large as the run's: the bytes and
// line starts after the caret move, and the window repaints.
void BM_TypeInTheMiddle(benchmark::State& state) {
  App();
  ByteMemo memo;
  memo.resize(506, 250);
  memo.show();
  std::string line = "Amaretto di Saronno      1.0      100.00\r\n";
  memo.SetBytes(StreamCorpus::RepeatTo(line, 45u << 20));
  memo.SelectBytes(memo.text().size() / 2, 0);
  for (auto _ : state) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(&memo, &key);
    QCoreApplication::processEvents();
  }
  state.counters["text_MB"] = static_cast<double>(memo.text().size()) / 1e6;
}

// A file DSN of n distinct keys (about 11 bytes a line) read into its
// ODBC string, as the designer reads one named by FILEDSN=: the time per
// file, which grows with n alone.
void BM_FileDsnKeys(benchmark::State& state) {
  std::string text = "[ODBC]\r\nDRIVER=SQLite3\r\n";
  for (int64_t i = 0; i < state.range(0); ++i) text += "K" + std::to_string(i) + "=v\r\n";
  size_t length = 0;
  for (auto _ : state) {
    const ConnectionString keys = ConnectionString::FromFileDsn(text);
    length = keys.ToString().size();
    benchmark::DoNotOptimize(length);
  }
  state.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
  state.counters["string_KB"] = static_cast<double>(length) / 1e3;
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"PosType", "fiscal"});
  b->Args({0, kCaptures})->Args({36, kCaptures})->Args({36, kFiscal});
  b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

BENCHMARK(BM_EngineByByte)->Apply(Cases);
BENCHMARK(BM_WindowDecode)->Apply(Cases);
BENCHMARK(BM_TypeInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FileDsnKeys)->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
