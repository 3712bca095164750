// Lines per second through CTemplateParser::ProcessLine: 10 templates per
// section (one to three lines each, named groups, the macros) over 100,000
// generated receipt lines in Windows-1251, with and without PCRE2's JIT.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "checker/CTemplateParser.h"
#include "platform/AnsiText.h"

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

}  // namespace

BENCHMARK_MAIN();
