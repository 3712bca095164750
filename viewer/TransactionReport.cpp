#include "viewer/TransactionReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/registry/CRegistryKey.h"
#include "platform/registry/RegistryOperation.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kClosingBanner[] =
    "\r\n---------------------- Done ----------------------\r\n";
constexpr char kBannerTimeFormat[] = "%d-%m-%Y %H:%M:%S";
constexpr char kTitlesBlock[] = "[TITLES BLOCK]\r\n";
constexpr char kDbBlock[] = "[DB]\r\n";
constexpr char kWarning[] = "WARNING!!! Parameters are not saving in the database!\r\n";
constexpr char kFieldIndent[] = "     ";
constexpr char kFieldSeparator[] = " : ";
constexpr char kFunctionNumber[] = "FunctionNumber";
constexpr char kFunctionName[] = "FunctionName";
constexpr int kMaxDos2WinBytes = 256;
constexpr size_t kLineBreakBytes = 2;
constexpr char kCutLine[] = "----- Report cut at %zu bytes, in transaction %zu of %zu -----\r\n";
constexpr char kOutOfMemoryLine[] = "----- Report cut: out of memory; %zu transaction(s) read -----\r\n";
constexpr char kShortenedLine[] = "----- Report cut: not enough memory to show more than %zu bytes -----\r\n";

const char* ActionLabel(int action) {
  switch (action) {
    case DB_PROLOG:
      return "INSERT INTO POS_LOG_MASTER";
    case DB_BODY:
      return "INSERT INTO POS_LOG_DETAIL";
    case DB_EPILOG:
      return "UPDATE POS_LOG_MASTER";
    default:
      return "";
  }
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The next "<" name ">" in `line` at or after `from`.
size_t FindPlaceholder(const std::string& line, std::string_view name, size_t from) {
  while (from < line.size()) {
    const void* lt = std::memchr(line.data() + from, '<', line.size() - from);
    if (lt == nullptr) return std::string::npos;
    const size_t pos = static_cast<const char*>(lt) - line.data();
    if (line.size() - pos >= name.size() + 2 && line.compare(pos + 1, name.size(), name) == 0 &&
        line[pos + 1 + name.size()] == '>') {
      return pos;
    }
    from = pos + 1;
  }
  return std::string::npos;
}

// Replaces every "<name>" of `line` by `text`, left to right, as long as
// the line stays within the title line limit; `scratch` is working space.
void FillPlaceholder(std::string& line, std::string_view name, std::string_view text,
                     std::string& scratch) {
  const size_t placeholder = name.size() + 2;
  scratch.clear();
  size_t from = 0;
  for (size_t pos = FindPlaceholder(line, name, 0); pos != std::string::npos;
       pos = FindPlaceholder(line, name, from)) {
    if (scratch.size() + (line.size() - from) - placeholder + text.size() >
        TransactionReport::kMaxTitleLine) {
      break;
    }
    scratch.append(line, from, pos - from);
    scratch.append(text);
    from = pos + placeholder;
  }
  scratch.append(line, from, std::string::npos);
  line.swap(scratch);
}

// Runs `step`; false when it ran out of memory.
template <typename Step>
bool WithinMemory(Step&& step) {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The bytes AppendLine adds for each of `lines`.
size_t LineBytes(std::initializer_list<std::string_view> lines) {
  size_t bytes = 0;
  for (const std::string_view line : lines) bytes += line.size() + kLineBreakBytes;
  return bytes;
}

// Makes room in `output` for AppendLine of each of `lines`; false when
// memory does not allow.
bool MakeRoom(EditText& output, std::initializer_list<std::string_view> lines) {
  return WithinMemory([&] { output.Reserve(LineBytes(lines)); });
}

}  // namespace

TransactionReport::TransactionReport() : m_clock(LocalNow) {}

bool TransactionReport::ReadDos2Win() {
  // One registry operation: making a missing key may try both hives, and
  // locks other programs hold there are waited for once in all.
  const platform::RegistryOperation operation;
  CRegistryKey key(kRegistryKey, true);
  return key.ReadString(kDos2WinValue, "0", kMaxDos2WinBytes) == "1";
}

std::string TransactionReport::Shortened(std::string_view report, size_t bytes) {
  // A whole run ends in a line break, the closing banner and a line break.
  const std::string tail = std::string(kLineEnd) + kClosingBanner + kLineEnd;
  if (report.ends_with(tail)) report.remove_suffix(tail.size());
  const size_t lineEnd = report.substr(0, bytes).rfind(kLineEnd);
  const size_t kept = lineEnd == std::string_view::npos ? 0 : lineEnd + kLineBreakBytes;
  char line[160];
  std::snprintf(line, sizeof(line), kShortenedLine, kept);
  std::string shortened(report.substr(0, kept));
  shortened.append(line).append(tail);
  return shortened;
}

void TransactionReport::RunParse(std::string_view source, std::string_view config,
                                 EditText& output) {
  // Up to the opening banner only small allocations are made: when even
  // those fail, the run ends with what went in.
  try {
    if (!StartRun(source, config, output)) return;
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!m_outOfMemory) {
    m_outOfMemory = !WithinMemory([&] {
      Parse(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    });
  }
  EndRun(output);
}

bool TransactionReport::StartRun(std::string_view source, std::string_view config,
                                 EditText& output) {
  SetDos2Win(ReadDos2Win());
  if (source.empty()) AppendLine(output, kNoSource);
  if (config.empty()) {
    AppendLine(output, kNoConfig);
    return false;
  }
  if (source.empty()) return false;

  std::string().swap(m_output);  // the last run's text gives its memory back
  m_transactions = 0;
  m_cutAt = 0;
  m_outOfMemory = !WithinMemory(
      [&] { LoadViewConfig(std::string(config.substr(0, config.find('\0')))); });
  output.SetText(std::string());
  const std::tm now = m_clock();
  char time[64];
  if (std::strftime(time, sizeof(time), kBannerTimeFormat, &now) == 0) time[0] = '\0';
  const std::string banner = std::string("----- Parsing ") + time + "-----" + kLineEnd;
  // The room of the closing banner (behind an empty text at worst) comes
  // with the opening banner's.
  output.Reserve(LineBytes({banner, std::string_view(), kClosingBanner}));
  AppendLine(output, banner);
  return true;
}

void TransactionReport::EndRun(EditText& output) {
  const auto addCutLine = [this] {
    if (m_outOfMemory || m_cutAt != 0) m_output += CutLine();
  };
  if (!WithinMemory(addCutLine) || !MakeRoom(output, {m_output, kClosingBanner})) {
    // The text does not fit: its memory goes back, and the line saying so
    // takes its place if that fits.
    m_outOfMemory = true;
    std::string().swap(m_output);
    if (!WithinMemory(addCutLine) || !MakeRoom(output, {m_output, kClosingBanner})) {
      m_output.clear();  // the room of an empty text came with the banner
    }
  }
  AppendLine(output, m_output);
  AppendLine(output, kClosingBanner);
}

std::string TransactionReport::CutLine() const {
  char line[160];
  if (m_outOfMemory) {
    std::snprintf(line, sizeof(line), kOutOfMemoryLine, m_transactions);
  } else {
    std::snprintf(line, sizeof(line), kCutLine, m_reportLimit, m_cutAt, m_transactions);
  }
  return line;
}

bool TransactionReport::Append(std::initializer_list<std::string_view> pieces) {
  if (m_cutAt != 0) return false;
  size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size > m_reportLimit - std::min(m_output.size(), m_reportLimit)) {
    m_cutAt = m_transactions;
    return false;
  }
  for (const std::string_view piece : pieces) m_output.append(piece);
  return true;
}

void TransactionReport::OnTransaction(FieldMap& fields) {
  ++m_transactions;
  bool newSet = false;
  for (auto& [name, param] : m_eventParams) {
    const auto field = fields.find(name);
    if (field == fields.end()) continue;
    const int value = Atol(field->second);
    if (value == param.lastValue) continue;
    Append({param.message, kLineEnd});
    param.lastValue = value;
    newSet = true;
    break;
  }
  // A cut report takes nothing more: the rest only renders.
  if (m_cutAt != 0) return;
  if (m_showBlockInfo) Append({kTitlesBlock});

  const std::string& number = fields[kFunctionNumber];
  const auto titles = m_titles.find(number);
  if (titles == m_titles.end()) {
    Append({fields[kFunctionName], "/", fields[kFunctionNumber], kLineEnd});
  } else {
    AppendTitles(titles->second, fields);
  }

  if (!m_showBlockInfo) return;
  Append({kDbBlock});
  ApplyTransform(fields);
  const auto action = m_dbAction.find(fields[kFunctionNumber]);
  if (action == m_dbAction.end()) {
    Append({kWarning});
    return;
  }
  if (newSet) {
    Append({ActionLabel(DB_PROLOG), kLineEnd});
    AppendFieldLines(fields);
  }
  Append({ActionLabel(action->second), kLineEnd});
  AppendFieldLines(fields);
}

void TransactionReport::AppendTitles(const std::vector<TitleRun>& runs,
                                     const FieldMap& fields) {
  for (const TitleRun& run : runs) {
    for (const std::string& title : *run.lines) {
      if (m_cutAt != 0) return;
      // Filled once, however often the run repeats it.
      const std::string_view line = FillTitle(title, fields);
      for (size_t i = 0; i < run.repeat; ++i) {
        if (!Append({line, kLineEnd})) return;
      }
    }
  }
}

std::string_view TransactionReport::FillTitle(const std::string& title, const FieldMap& fields) {
  // A line without '<' holds no placeholder, whatever the fields.
  if (title.find('<') == std::string::npos) return title;
  m_line.assign(title);
  for (const auto& [name, value] : fields) {
    if (FindPlaceholder(m_line, name, 0) == std::string::npos) continue;
    const auto format = m_textFormat.find(name);
    if (format == m_textFormat.end()) {
      FillPlaceholder(m_line, name, value, m_scratch);
    } else {
      FillPlaceholder(m_line, name, format->second.Apply(value), m_scratch);
    }
  }
  return m_line;
}

void TransactionReport::AppendFieldLines(const FieldMap& fields) {
  for (const auto& [name, value] : fields) {
    if (!Append({kFieldIndent, name, kFieldSeparator, value, kLineEnd})) return;
  }
}
