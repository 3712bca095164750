// A fuzzed view configuration and a fuzzed transaction through the
// rendering. Properties: reading the same configuration twice gives the
// same tables; the transaction's report equals that of a second renderer
// written here from the rendering rules, which reads the parser's tables.
// A third renderer with a report bound (16 times bits 1-7 of the flag
// byte; none when they are 0) gives a prefix of the unbounded report within
// the bound, all of it when it fits, and its watched fields follow alike.
// Input: a flag byte (bit 0: block info), the configuration up to the
// first NUL, then fields "name\x02value" separated by 0x01; the
// transaction is rendered twice (the second time sees the watched fields'
// values of the first).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/CodePages.h"
#include "viewer/TransactionReport.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;
const char kCrLf[] = "\r\n";

class Report : public TransactionReport {
 public:
  using CPOSItouchParser::m_eventParams;
  std::string& Output() { return m_output; }
};

std::string Format(const TextFormat& f, std::string text) {
  const long long width = f.width;
  const long long pad = std::min<long long>(width, TextFormat::kMaxPadding);
  const auto size = [&text] { return static_cast<long long>(text.size()); };
  if (f.align == ALIGN_LEFT && size() < pad) text.append(static_cast<size_t>(pad - size()), ' ');
  else if (f.align == ALIGN_LEFT && width >= 0 && size() > width) text.resize(static_cast<size_t>(width));
  if (f.align == ALIGN_RIGHT) {
    while (size() < pad) text.insert(text.begin(), ' ');
  }
  if (f.align == ALIGN_CENTER) {
    while (size() < pad) {
      text.insert(text.begin(), ' ');
      if (size() < pad) text.push_back(' ');
    }
  }
  for (char& c : text) {
    if (f.letterCase == CASE_UPPER) CharUpperBuffA(&c, 1);
    if (f.letterCase == CASE_LOWER) CharLowerBuffA(&c, 1);
  }
  return text;
}

void ReplaceAll(std::string& line, const std::string& placeholder, const std::string& text) {
  std::string out;
  size_t from = 0;
  for (size_t pos = line.find(placeholder); pos != std::string::npos;
       pos = line.find(placeholder, from)) {
    if (out.size() + (pos - from) + text.size() + (line.size() - pos - placeholder.size()) >
        TransactionReport::kMaxTitleLine) {
      break;
    }
    out += line.substr(from, pos - from) + text;
    from = pos + placeholder.size();
  }
  line = out + line.substr(from);
}

// The rendering rules, written out once more.
std::string Render(Report& r, FieldMap fields) {
  std::string out;
  bool newSet = false;
  for (auto& [name, param] : r.m_eventParams) {
    if (fields.count(name) == 0) continue;
    const long long v = std::clamp(std::strtoll(fields[name].c_str(), nullptr, 10),
                                   -2147483648LL, 2147483647LL);
    if (v != param.lastValue) {
      out += param.message + kCrLf;
      param.lastValue = static_cast<int>(v);
      newSet = true;
      break;
    }
  }
  if (r.ShowBlockInfo()) out += "[TITLES BLOCK]\r\n";
  const std::string number = fields["FunctionNumber"];
  if (r.Titles().count(number) == 0) {
    out += fields["FunctionName"] + "/" + fields["FunctionNumber"] + kCrLf;
  } else {
    for (std::string line : r.TitleLinesOf(number)) {
      for (const auto& [name, value] : fields) {
        const auto format = r.TextFormats().find(name);
        ReplaceAll(line, "<" + name + ">",
                   format == r.TextFormats().end() ? value : Format(format->second, value));
      }
      out += line + kCrLf;
    }
  }
  if (!r.ShowBlockInfo()) return out;
  out += "[DB]\r\n";
  for (const auto& [from, to] : r.Transform()) {
    if (fields.count(from) == 0) continue;
    fields[to] = std::string(fields[from]);
    fields.erase(from);
  }
  const auto action = r.DbActions().find(fields["FunctionNumber"]);
  if (action == r.DbActions().end()) return out + "WARNING!!! Parameters are not saving in the database!\r\n";
  std::string listing;
  for (const auto& [name, value] : fields) listing += "     " + name + " : " + value + kCrLf;
  const char* labels[] = {"INSERT INTO POS_LOG_MASTER", "INSERT INTO POS_LOG_DETAIL", "UPDATE POS_LOG_MASTER"};
  if (newSet) out += labels[0] + std::string(kCrLf) + listing;
  return out + labels[action->second] + kCrLf + listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const bool blockInfo = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  const std::string config(rest.substr(0, nul));
  std::string_view entries = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  FieldMap fields;
  while (!entries.empty()) {
    const size_t end = entries.find('\x01');
    const std::string_view entry = entries.substr(0, end);
    const size_t split = entry.find('\x02');
    fields[std::string(entry.substr(0, split))] =
        split == std::string_view::npos ? std::string() : std::string(entry.substr(split + 1));
    if (end == std::string_view::npos) break;
    entries.remove_prefix(end + 1);
  }

  Report report;
  report.SetShowBlockInfo(blockInfo);
  report.LoadViewConfig(config);
  const auto titles = report.Titles();
  const auto formats = report.TextFormats();
  report.LoadViewConfig(config);
  if (report.Titles() != titles || report.TextFormats() != formats) abort();

  Report reference;
  reference.SetShowBlockInfo(blockInfo);
  reference.LoadViewConfig(config);
  const size_t limit = static_cast<size_t>(data[0] >> 1) * 16;
  Report bounded;
  bounded.SetShowBlockInfo(blockInfo);
  bounded.SetReportLimit(limit == 0 ? TransactionReport::kMaxReportBytes : limit);
  bounded.LoadViewConfig(config);
  for (int pass = 0; pass < 2; ++pass) {
    report.Output().clear();
    FieldMap copy = fields;
    report.OnTransaction(copy);
    if (report.Output() != Render(reference, fields)) abort();

    // The bounded report is cut for good once cut: only its first pass
    // must be whole when everything fits.
    bounded.Output().clear();
    copy = fields;
    bounded.OnTransaction(copy);
    const std::string& cut = bounded.Output();
    if (limit != 0 && cut.size() > limit) abort();
    if (report.Output().compare(0, cut.size(), cut) != 0) abort();
    if (pass == 0 && (limit == 0 || report.Output().size() <= limit) && cut != report.Output()) abort();
    if (bounded.m_eventParams != report.m_eventParams) abort();
  }
  return 0;
}
