// Blocks per second through the journal viewer's parse run: 100,000
// TransactionBlocks of ten fields each, a view configuration of twenty
// lines, Parse plus rendering into the report (block info off and on);
// and, in the same run, the floor: libxml2 alone reading the same blocks
// (xmlReadMemory and xmlFreeDoc per block, declaration included).
// The limit cases: one block of 2, 8 or 16 MB whose fields have distinct
// names, beside one of the same size with a single name; a parse run
// whose report would take about 20 GB, which stops at the report bound;
// and parse runs under a configuration whose header names 48 340 times
// (512 KB of one-letter title lines, 2 MB of "T<Name>" lines), with the
// peak resident memory of the run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/ProcessMemory.h"
#include "bench/ViewerJournal.h"
#include "testsupport/TempRegistryDir.h"
#include "viewer/CPOSItouchParser.h"
#include "viewer/EditText.h"
#include "viewer/TransactionReport.h"

namespace {

constexpr size_t kBlocks = 100000;

const std::string& JournalText() {
  static const std::string journal = viewerbench::Journal(kBlocks);
  return journal;
}

void BM_ParseAndRender(benchmark::State& state) {
  // The registry switch is read at every run: from a folder of our own.
  const testsupport::TempRegistryDir registry;
  const std::string& journal = JournalText();
  TransactionReport report;
  report.SetShowBlockInfo(state.range(0) != 0);
  size_t reportBytes = 0;
  for (auto _ : state) {
    EditText output;
    report.RunParse(journal, viewerbench::kConfig, output);
    reportBytes = output.Text().size();
    benchmark::DoNotOptimize(reportBytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * journal.size()));
  state.counters["report_bytes"] = static_cast<double>(reportBytes);
}
BENCHMARK(BM_ParseAndRender)->ArgName("block_info")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Parse alone: the splitter, the document and the field maps.
class CountingParser : public CPOSItouchParser {
 public:
  void OnTransaction(FieldMap& fields) override { count += fields.size(); }
  size_t count = 0;
};

void BM_ParseOnly(benchmark::State& state) {
  const std::string& journal = JournalText();
  CountingParser parser;
  for (auto _ : state) {
    parser.Parse(reinterpret_cast<const unsigned char*>(journal.data()), journal.size());
  }
  benchmark::DoNotOptimize(parser.count);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// One huge block: `MB` megabytes of fields, their names distinct or all
// the same. Counter: the fields handed over.
void BM_OneHugeBlock(benchmark::State& state) {
  const std::string block =
      viewerbench::NamedFieldsBlock(static_cast<size_t>(state.range(0)) << 20, state.range(1) != 0);
  CountingParser parser;
  for (auto _ : state) {
    parser.count = 0;
    parser.Parse(reinterpret_cast<const unsigned char*>(block.data()), block.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
  state.counters["fields"] = static_cast<double>(parser.count);
}
BENCHMARK(BM_OneHugeBlock)
    ->ArgNames({"MB", "distinct"})
    ->ArgsProduct({{2, 8, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The parse run over a source and configuration whose report would run to
// about 20 GB. Counter: the report's bytes.
void BM_BoundedReport(benchmark::State& state) {
  const testsupport::TempRegistryDir registry;
  const std::string source = viewerbench::WideReportSource();
  const std::string config = viewerbench::WideReportConfig();
  TransactionReport report;
  size_t reportBytes = 0;
  for (auto _ : state) {
    EditText output;
    report.RunParse(source, config, output);
    reportBytes = output.Text().size();
    benchmark::DoNotOptimize(reportBytes);
  }
  state.counters["report_bytes"] = static_cast<double>(reportBytes);
}
BENCHMARK(BM_BoundedReport)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The parse run over eleven blocks of function number 48 under a header
// that names 48 340 times: 512 KB of one-letter lines (0) or 2 MB of
// "T<Name>" lines (1). Counters: the report's bytes, whether it ends in
// the closing banner, the run's peak resident memory.
void BM_RepeatingHeader(benchmark::State& state) {
  const testsupport::TempRegistryDir registry;
  const bool names = state.range(0) != 0;
  const std::string config =
      viewerbench::RepeatingHeaderConfig(names ? 2 << 20 : 512 << 10, names ? "T<Name>" : "a");
  const std::string source = viewerbench::SmallBlocksOf48();
  const std::string done = "---------------------- Done ----------------------\r\n\r\n";
  TransactionReport report;
  double peakMiB = 0;
  bool banner = false;
  for (auto _ : state) {
    EditText output;
    ResetPeak();
    report.RunParse(source, config, output);
    peakMiB = std::max(peakMiB, StatusMiB("VmHWM"));
    const std::string& text = output.Text();
    banner = text.size() >= done.size() && text.compare(text.size() - done.size(), done.size(), done) == 0;
  }
  state.counters["config_bytes"] = static_cast<double>(config.size());
  state.counters["closing_banner"] = banner ? 1 : 0;
  state.counters["peak_rss_MiB"] = peakMiB;
}
BENCHMARK(BM_RepeatingHeader)
    ->ArgName("t_name_lines")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The floor: the same blocks, each with the splitter's declaration in
// front, handed to libxml2 and freed.
void BM_LibxmlFloor(benchmark::State& state) {
  std::vector<std::string> blocks;
  blocks.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) {
    blocks.push_back(std::string(CPOSItouchParser::kDeclaration) + viewerbench::Block(i));
  }
  xmlInitParser();
  for (auto _ : state) {
    for (const std::string& block : blocks) {
      xmlDocPtr doc = xmlReadMemory(block.data(), static_cast<int>(block.size()), nullptr,
                                    nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                 XML_PARSE_NOWARNING);
      benchmark::DoNotOptimize(doc);
      xmlFreeDoc(doc);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
}
BENCHMARK(BM_LibxmlFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
