#include "viewer/TransactionReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/registry/CRegistryKey.h"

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
constexpr char kCutLine[] = "----- Report cut at %zu bytes, in transaction %zu of %zu -----\r\n";
constexpr char kOutOfMemoryLine[] = "----- Report cut: out of memory; %zu transaction(s) read -----\r\n";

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

}  // namespace

TransactionReport::TransactionReport() : m_clock(LocalNow) {}

bool TransactionReport::ReadDos2Win() {
  CRegistryKey key(kRegistryKey, true);
  return key.ReadString(kDos2WinValue, "0", kMaxDos2WinBytes) == "1";
}

void TransactionReport::RunParse(std::string_view source, std::string_view config,
                                 EditText& output) {
  SetDos2Win(ReadDos2Win());
  if (source.empty()) AppendLine(output, kNoSource);
  if (config.empty()) {
    AppendLine(output, kNoConfig);
    return;
  }
  if (source.empty()) return;

  m_output.clear();
  m_transactions = 0;
  m_cutAt = 0;
  m_outOfMemory = false;
  try {
    LoadViewConfig(std::string(config.substr(0, config.find('\0'))));
  } catch (const std::bad_alloc&) {
    m_outOfMemory = true;
  }
  output.SetText(std::string());
  const std::tm now = m_clock();
  char time[64];
  if (std::strftime(time, sizeof(time), kBannerTimeFormat, &now) == 0) time[0] = '\0';
  AppendLine(output, std::string("----- Parsing ") + time + "-----" + kLineEnd);
  if (!m_outOfMemory) {
    try {
      Parse(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    } catch (const std::bad_alloc&) {
      m_outOfMemory = true;
    }
  }
  if (m_outOfMemory || m_cutAt != 0) m_output += CutLine();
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

void TransactionReport::AppendTitles(const std::deque<std::string>& templates,
                                     const FieldMap& fields) {
  for (const std::string& title : templates) {
    if (m_cutAt != 0) return;
    // A line without '<' holds no placeholder, whatever the fields.
    if (title.find('<') == std::string::npos) {
      Append({title, kLineEnd});
      continue;
    }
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
    Append({m_line, kLineEnd});
  }
}

void TransactionReport::AppendFieldLines(const FieldMap& fields) {
  for (const auto& [name, value] : fields) {
    if (!Append({kFieldIndent, name, kFieldSeparator, value, kLineEnd})) return;
  }
}
