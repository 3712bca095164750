// The Tallyview window with a 20 MB source (about 40,000 TransactionBlocks):
// File > Open > XML source, F7, and the report shown, on Qt's offscreen
// platform. Counters: seconds of each step and of all three, and the
// process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ViewerJournal.h"
#include "testsupport/OffscreenApplication.h"
#include "testsupport/TempRegistryDir.h"
#include "viewer/app/CMainFrame.h"
#include "viewer/app/CTallyviewApp.h"
#include "viewer/app/CTallyviewView.h"
#include "viewer/app/Resource.h"

namespace {

namespace fs = std::filesystem;

// The loop writes whole blocks until this size is reached, so the file can run slightly past 20
// MiB.
constexpr size_t kSourceBytes = 20 << 20;

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// ru_maxrss is in kilobytes on Linux, so this gives megabytes; it is the process peak, including
// the source text and anything run earlier.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LoadParseShow(benchmark::State& state) {
  const testsupport::TempRegistryDir registry;
  const fs::path source = registry.path() / "source.xml";
  size_t blocks = 0;
  {
    // Scoped so the stream is flushed and closed before the app opens the file.
    std::ofstream out(source, std::ios::binary);
    size_t written = 0;
    while (written < kSourceBytes) {
      const std::string block = viewerbench::Block(blocks++) + "\r\n";
      out << block;
      written += block.size();
    }
  }
  // They keep the last iteration's values, the only one under Iterations(1).
  double load = 0, parse = 0, show = 0;
  for (auto _ : state) {
    CTallyviewApp app;
    // Replacing the file chooser makes File > Open take the source path without showing a dialog.
    app.Document().SetFileChooser(
        [&source](CTallyviewDoc::FileDialog) { return QString::fromStdString(source.string()); });
    app.InitInstance({});
    CMainFrame* frame = app.MainFrame();
    if (!QTest::qWaitForWindowExposed(frame)) state.SkipWithError("window not shown");
    // The configuration is set before the clock starts, so it is not counted.
    frame->ConfigView()->SetBytes(viewerbench::kConfig);

    const auto start = std::chrono::steady_clock::now();
    frame->MenuItem(ID_FILE_OPEN_XML_SOURCE)->trigger();
    // Repainting the source view makes load include drawing the loaded text.
    frame->SourceView()->repaint();
    load = Seconds(start);
    const auto parseStart = std::chrono::steady_clock::now();
    // Parse time covers only the work done while this key event is delivered.
    QTest::keyClick(frame, Qt::Key_F7);
    parse = Seconds(parseStart);
    const auto showStart = std::chrono::steady_clock::now();
    frame->OutputView()->repaint();
    // Delivers the paint and other events still queued, so show includes them.
    QApplication::processEvents();
    show = Seconds(showStart);
    // The manual iteration time spans all three steps from the same start.
    state.SetIterationTime(Seconds(start));
    benchmark::DoNotOptimize(frame->OutputView()->text().LineCount());
  }
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["load_s"] = load;
  state.counters["parse_s"] = parse;
  state.counters["show_s"] = show;
  state.counters["total_s"] = load + parse + show;
  state.counters["peak_rss_MB"] = PeakMegabytes();
}
// One window build per run; the counters describe that run.
BENCHMARK(BM_LoadParseShow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Set up before any benchmark runs, so the window can be created and exposed without a display.
  testsupport::OffscreenApplication("tallyview_bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
