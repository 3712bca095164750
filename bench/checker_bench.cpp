// Lines per second through CTemplateParser::ProcessLine: 10 templates per
// section (one to three lines each, named groups, the macros) over 100,000
// generated receipt lines in Windows-1251, with and without PCRE2's JIT.
// Beside it, in the same run, `pcre2grep -c -f` (JIT) over the same
// templates (one per line) and lines, which the program writes into the
// build tree and whose command it prints; and the Check step's data split
// on a few MB of CR LF text.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "checker/CTemplateParser.h"
#include "checker/ReceiptTemplate.h"
#include "checker/TemplateCheck.h"
#include "platform/text/AnsiText.h"

extern char** environ;

namespace {

constexpr size_t kLineCount = 100000;

// Counts matches instead of listing them.
class CountingEvents : public IParserEvents {
 public:
  explicit CountingEvents(size_t* matches) : matches_(matches) {}
  void OnPrologMatch(ParamMap params) override { Count(params); }
  void OnBodyMatch(ParamMap params) override { Count(params); }
  void OnEpilogMatch(ParamMap params) override { Count(params); }

 private:
  void Count(ParamMap& params) {
    NormaliseParams(params);
    ++*matches_;
  }
  size_t* matches_;
};

std::deque<std::string> Ansi(std::initializer_list<const char*> utf8) {
  std::deque<std::string> texts;
  for (const char* text : utf8) texts.push_back(platform::Utf8ToAnsi(text));
  return texts;
}

std::deque<std::string> Prolog() {
  return Ansi({
      "ФИСКАЛЬНЫЙ ЧЕК (?P<fiscal_no>[%number%]+)",
      "ТОВАРНЫЙ ЧЕК N(?P<goods_no>[%number%]{4})",
      "ВОЗВРАТ ПРИХОДА (?P<return_no>[%number%]+)",
      "^(?P<shop>[%char%]+)\r\nИНН (?P<inn>[%number%]{10})",
      "СЛУЖЕБНЫЙ ЧЕК",
      "КАССИР (?P<cashier>[%char%]+)\r\nСМЕНА (?P<shift>[%number%]+)",
      "ОТЧЕТ (?P<report>[%char%]+)",
      "ККМ (?P<kkm>[%number%]+) ИНН (?P<kkm_inn>[%number%]+)\r\n(?P<date>[%number%]+) (?P<time>.{5})\r\nЧЕК (?P<check>[%number%]+)",
      "ЭКЗ. (?P<copy>[%number%]+)",
      "КАССОВЫЙ ЧЕК N (?P<check_no>[%number%]+)",
  });
}

std::deque<std::string> Body() {
  return Ansi({
      "СКИДКА (?P<discount>[%number%]+)%",
      "НАДБАВКА (?P<markup>[%number%]+)",
      "^(?P<code>[%number%]{6}) (?P<name__1>[%char%]+)\r\n(?P<name__2>[%char%]+)$",
      "СТОРНО (?P<void_sum>[%number%]+)",
      "ОТДЕЛ (?P<dept>[%number%]+)",
      "^ +(?P<qty>[%number%]+) x (?P<price>[%number%]+)\r\n(?P<item>[%char%]+) +=(?P<sum>[%number%]+)$",
      "ВЕС (?P<weight>[%number%]+) КГ",
      "^(?P<item>[%char%]+) +=(?P<sum>[%number%]+)$",
      "ПОДАРОЧНАЯ КАРТА (?P<card>[%number%]+)",
      "АКЦИЯ (?P<promo>[%char%]+)",
  });
}

std::deque<std::string> Epilog() {
  return Ansi({
      "АННУЛИРОВАНО",
      "ИТОГО К ОПЛАТЕ +=(?P<due>[%number%]+)",
      "БЕЗНАЛИЧНЫМИ +=(?P<card_sum>[%number%]+)\r\nКАРТА (?P<card_no>.+)",
      "ВОЗВРАТ +=(?P<refund>[%number%]+)",
      "ПРЕДОПЛАТА (?P<prepay>[%number%]+)",
      "^ИТОГО +=(?P<total>[%number%]+)\r\nНАЛИЧНЫМИ +=(?P<cash>[%number%]+)\r\nСДАЧА +=(?P<change>[%number%]+)$",
      "КРЕДИТ (?P<credit>[%number%]+)",
      "ОБМЕН (?P<exchange>[%number%]+)",
      "БОНУСЫ (?P<bonus>[%number%]+)",
      "СПАСИБО ЗА ПОКУПКУ",
  });
}

// Receipts of a shop: header, items of one or two lines, totals.
const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    const char* goods[] = {"Хлеб ржаной", "Молоко 3,2%", "Сыр \"Российский\"", "Яблоки",
                           "Кофе молотый", "Сахар песок", "Масло сливочное"};
    std::vector<std::string> out;
    out.reserve(kLineCount + 32);
    unsigned n = 0;
    while (out.size() < kLineCount) {
      ++n;
      auto add = [&](const std::string& utf8) { out.push_back(platform::Utf8ToAnsi(utf8)); };
      add("ООО \"Ромашка\"");
      add("ИНН 7701234567");
      add("КАССОВЫЙ ЧЕК N " + std::to_string(1000 + n));
      add("КАССИР Иванова");
      const unsigned items = 2 + n % 5;
      unsigned total = 0;
      for (unsigned i = 0; i < items; ++i) {
        const unsigned price = 1000 + (n * 37 + i * 113) % 9000;
        const char* name = goods[(n + i) % std::size(goods)];
        const std::string sum = std::to_string(price / 100) + "," +
                                std::to_string(price % 100 / 10) + std::to_string(price % 10);
        if (i % 2 == 0) {
          add("   1 x " + sum);
        }
        add(std::string(name) + "   =" + sum);
        total += price;
      }
      const std::string t = std::to_string(total / 100) + ",00";
      add("ИТОГО   =" + t);
      add("НАЛИЧНЫМИ   =" + t);
      add("СДАЧА   =0,00");
      add("СПАСИБО ЗА ПОКУПКУ");
    }
    out.resize(kLineCount);
    return out;
  }();
  return lines;
}

void BM_ProcessLine(benchmark::State& state) {
  const bool jit = state.range(0) != 0;
  size_t matches = 0;
  CTemplateParser parser(jit);
  parser.SetEvents(new CountingEvents(&matches));
  std::deque<std::string> prolog = Prolog();
  std::deque<std::string> body = Body();
  std::deque<std::string> epilog = Epilog();
  parser.LoadTemplates(prolog, body, epilog);
  const std::vector<std::string>& lines = Lines();
  for (auto _ : state) {
    parser.CloseReceipt();
    for (const std::string& line : lines) parser.ProcessLine(line.c_str(), 0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
  state.SetLabel(std::string(parser.jit() ? "jit" : "interpreter") + ", " +
                 std::to_string(matches / state.iterations()) + " matches per pass");
}
BENCHMARK(BM_ProcessLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The files pcre2grep reads: every template with its macros expanded and
// its CR LF line breaks written as the escapes \r\n, one per line; and the
// lines, LF-terminated.
const std::string kGrepTemplates = CHECKER_BENCH_DIR "/checker_grep_templates.txt";
const std::string kGrepLines = CHECKER_BENCH_DIR "/checker_grep_lines.txt";

bool WriteGrepFiles() {
  std::ofstream templates(kGrepTemplates, std::ios::binary | std::ios::trunc);
  for (auto texts : {Prolog(), Body(), Epilog()}) {
    for (std::string& text : texts) {
      ReceiptTemplate::ExpandMacros(text);
      for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 4)) {
        text.replace(at, 2, "\\r\\n");
      }
      templates << text << '\n';
    }
  }
  std::ofstream lines(kGrepLines, std::ios::binary | std::ios::trunc);
  for (const std::string& line : Lines()) lines << line << '\n';
  return templates.good() && lines.good();
}

// Runs `pcre2grep -c -f TEMPLATES LINES`; returns what it prints (the
// number of matching lines), or an empty text when it could not run, and
// the processor time it used (user and system).
std::string RunGrep(double& seconds) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string args[] = {"pcre2grep", "-c", "-f", kGrepTemplates, kGrepLines};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                  args[4].data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "pcre2grep", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;) printed.append(buffer, n);
  close(out[0]);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return {};
  const auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  seconds = secs(usage.ru_utime) + secs(usage.ru_stime);
  return printed;
}

// Timed by the processor time pcre2grep itself used (start-up and
// compiling its patterns included), as the matcher's figure is timed by
// the benchmark's own processor time; on a loaded machine that compares
// better than wall time.
void BM_Pcre2grep(benchmark::State& state) {
  if (!WriteGrepFiles()) {
    state.SkipWithError("cannot write the pcre2grep files");
    return;
  }
  static const bool printed_command = [] {
    std::fprintf(stderr, "pcre2grep -c -f %s %s\n", kGrepTemplates.c_str(), kGrepLines.c_str());
    return true;
  }();
  (void)printed_command;
  std::string printed;
  for (auto _ : state) {
    double seconds = 0;
    printed = RunGrep(seconds);
    if (printed.empty()) {
      state.SkipWithError("pcre2grep did not run (Debian package pcre2-utils)");
      return;
    }
    state.SetIterationTime(seconds);
  }
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Lines().size()));
  state.SetLabel("pcre2grep, " + printed + " matching lines");
}
BENCHMARK(BM_Pcre2grep)->Unit(benchmark::kMillisecond)->UseManualTime();

// The Check step's cut of the data text at CR (CR LF counts as one CR).
void BM_SplitData(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  std::string data;
  data.reserve(size + 256);
  for (size_t i = 0; data.size() < size; ++i) data += Lines()[i % Lines().size()] + "\r\n";
  size_t pieces = 0;
  for (auto _ : state) pieces = TemplateCheck::SplitData(data).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.SetLabel(std::to_string(state.range(0)) + " MB CR LF, " + std::to_string(pieces) +
                 " pieces");
}
BENCHMARK(BM_SplitData)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
