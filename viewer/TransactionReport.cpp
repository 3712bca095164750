#include "viewer/TransactionReport.h"

#include <cstring>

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

  LoadViewConfig(std::string(config.substr(0, config.find('\0'))));
  output.SetText(std::string());
  const std::tm now = m_clock();
  char time[64];
  if (std::strftime(time, sizeof(time), kBannerTimeFormat, &now) == 0) time[0] = '\0';
  AppendLine(output, std::string("----- Parsing ") + time + "-----" + kLineEnd);
  m_output.clear();
  Parse(reinterpret_cast<const unsigned char*>(source.data()), source.size());
  AppendLine(output, m_output);
  AppendLine(output, kClosingBanner);
}

void TransactionReport::OnTransaction(FieldMap& fields) {
  bool newSet = false;
  for (auto& [name, param] : m_eventParams) {
    const auto field = fields.find(name);
    if (field == fields.end()) continue;
    const int value = Atol(field->second);
    if (value == param.lastValue) continue;
    m_output += param.message;
    m_output += kLineEnd;
    param.lastValue = value;
    newSet = true;
    break;
  }
  if (m_showBlockInfo) m_output += kTitlesBlock;

  const std::string& number = fields[kFunctionNumber];
  const auto titles = m_titles.find(number);
  if (titles == m_titles.end()) {
    m_output += fields[kFunctionName];
    m_output += '/';
    m_output += fields[kFunctionNumber];
    m_output += kLineEnd;
  } else {
    AppendTitles(titles->second, fields);
  }

  if (!m_showBlockInfo) return;
  m_output += kDbBlock;
  ApplyTransform(fields);
  const auto action = m_dbAction.find(fields[kFunctionNumber]);
  if (action == m_dbAction.end()) {
    m_output += kWarning;
    return;
  }
  if (newSet) {
    m_output += ActionLabel(DB_PROLOG);
    m_output += kLineEnd;
    AppendFieldLines(fields);
  }
  m_output += ActionLabel(action->second);
  m_output += kLineEnd;
  AppendFieldLines(fields);
}

void TransactionReport::AppendTitles(const std::deque<std::string>& templates,
                                     const FieldMap& fields) {
  for (const std::string& title : templates) {
    // A line without '<' holds no placeholder, whatever the fields.
    if (title.find('<') == std::string::npos) {
      m_output += title;
      m_output += kLineEnd;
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
    m_output += m_line;
    m_output += kLineEnd;
  }
}

void TransactionReport::AppendFieldLines(const FieldMap& fields) {
  for (const auto& [name, value] : fields) {
    m_output += kFieldIndent;
    m_output += name;
    m_output += kFieldSeparator;
    m_output += value;
    m_output += kLineEnd;
  }
}
