/*
 * Splits a byte stream into XML blocks opened by <Journal> or <TransactionBlock> and closed by the
 * matching end tag, which four CPatStr matchers find byte by byte. A finished block is loaded into
 * the XmlDocument, and the children of its selected node are gathered by base name into a FieldMap
 * for OnTransaction. The matchers and the open block carry over between Parse calls, so the stream
 * may arrive in pieces. LoadViewConfig reads configuration text line by line into the tables that
 * its bracketed sections name.
 */
#include "viewer/CPOSItouchParser.h"

#include <cstring>

#include "platform/text/CodePages.h"

namespace {

constexpr std::string_view kJournalOpen = "<Journal>";
constexpr std::string_view kJournalClose = "</Journal>";
constexpr std::string_view kBlockOpen = "<TransactionBlock>";
constexpr std::string_view kBlockClose = "</TransactionBlock>";
constexpr char kBlockQuery[] = "TransactionBlock";
constexpr char kJournalQuery[] = "Journal/JournalEntry";

// A block buffer that grew past this is given back when its block ends.
constexpr size_t kKeptBufferBytes = 1 << 20;

const char kSectionTransform[] = "TRANSFORM";
const char kSectionProlog[] = "PROLOG";
const char kSectionBody[] = "BODY";
const char kSectionEpilog[] = "EPILOG";
const char kSectionTextFormat[] = "PARAM_TEXT_FORMAT";
const char kSectionEventParam[] = "PROLOG_EVENT_PARAM";
const char kDefaultEventMessage[] = "NEW TRANSACTION SET";

void InitMatcher(CPatStr& matcher, std::string_view tag) {
  matcher.Init(tag.data(), static_cast<int>(tag.size()));
}

// The first two pieces of `line` split at `delimiter` (missing ones empty).
std::pair<std::string, std::string> TwoPieces(const std::string& line, const char* delimiter) {
  // Split skips leading and repeated delimiters, so "a=b" gives ("a", "b") but "=b" gives ("b",
  // "").
  std::deque<std::string> tokens;
  CPOSItouchParser::Split(line, delimiter, tokens);
  std::pair<std::string, std::string> pieces;
  if (!tokens.empty()) pieces.first = std::move(tokens[0]);
  if (tokens.size() > 1) pieces.second = std::move(tokens[1]);
  return pieces;
}

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

CPOSItouchParser::CPOSItouchParser() : m_xmlDoc(XmlDocument::Create()) {
  InitMatcher(m_journalOpen, kJournalOpen);
  InitMatcher(m_journalClose, kJournalClose);
  InitMatcher(m_blockOpen, kBlockOpen);
  InitMatcher(m_blockClose, kBlockClose);
}

CPOSItouchParser::~CPOSItouchParser() = default;

// Parse may skip ahead only when no partial tag is pending, because the skipped bytes could
// complete one.
bool CPOSItouchParser::MatchersIdle() const {
  if (m_journalOpen.State() != 0 || m_blockOpen.State() != 0) return false;
  return !m_inBlock || (m_blockClose.State() == 0 && m_journalClose.State() == 0);
}

// With a block open and input "ab<x", "ab" is appended in one go and only '<' and 'x' go through
// StepByte. Bytes outside any block are dropped.
void CPOSItouchParser::Parse(const unsigned char* data, size_t length) {
  size_t i = 0;
  while (i < length) {
    if (MatchersIdle()) {
      // Every tag starts with '<': up to the next one no matcher moves, so
      // the run goes to the block (if one is open) at once.
      const void* lt = std::memchr(data + i, '<', length - i);
      const size_t end = lt == nullptr ? length : static_cast<const unsigned char*>(lt) - data;
      if (m_inBlock) m_buffer.append(reinterpret_cast<const char*>(data + i), end - i);
      i = end;
      if (i == length) return;
    }
    StepByte(data[i++]);
  }
}

void CPOSItouchParser::StepByte(unsigned char b) {
  // The open matchers run even inside a block, so a new open tag restarts the buffer and drops
  // what the old block gathered. A byte is buffered before the close matchers step, so the end tag
  // is part of the XML that EndBlock loads.
  if (m_journalOpen.Step(b)) return StartBlock(kJournalOpen);
  if (m_blockOpen.Step(b)) return StartBlock(kBlockOpen);
  if (!m_inBlock) return;
  m_buffer.push_back(static_cast<char>(b));
  if (m_blockClose.Step(b)) return EndBlock(kBlockQuery);
  if (m_journalClose.Step(b)) return EndBlock(kJournalQuery);
}

void CPOSItouchParser::StartBlock(std::string_view tag) {
  // The open tag's bytes are never kept in the buffer, so the declaration and the tag are written
  // here and the rest of the block follows them.
  m_buffer.assign(kDeclaration);
  m_buffer.append(tag);
  m_inBlock = true;
}

void CPOSItouchParser::EndBlock(const char* query) {
  LoadXml(m_buffer);  // a block that does not load selects nothing below
  ProcessNode(query);
  // Clearing keeps the capacity for the next block. Only a buffer grown past 1 MiB is swapped for
  // an empty one, which releases its memory.
  if (m_buffer.capacity() > kKeptBufferBytes) {
    std::string().swap(m_buffer);
  } else {
    m_buffer.clear();
  }
  m_inBlock = false;
}

short CPOSItouchParser::LoadXml(const std::string& text) {
  if (m_xmlDoc == nullptr) return 0;
  return m_xmlDoc->LoadXml(text) ? -1 : 0;
}

void CPOSItouchParser::ProcessNode(const std::string& query) {
  if (m_xmlDoc == nullptr) return;
  const XmlDocument::Node node = m_xmlDoc->SelectSingleNode(query);
  if (node == nullptr) return;
  // Children that share a base name leave only the last one's text in the map.
  m_xmlDoc->ChildNodes(node, m_children);
  FieldMap fields;
  for (const XmlDocument::Node child : m_children) {
    fields[XmlDocument::BaseName(child)] = XmlDocument::Text(child);
  }
  if (m_dos2Win) {
    for (auto& [name, value] : fields) {
      // Each value is converted from the OEM code page in place, over its own bytes.
      OemToCharBuffA(value.data(), value.data(), static_cast<unsigned long>(value.size()));
    }
  }
  OnTransaction(fields);
}

void CPOSItouchParser::ApplyTransform(FieldMap& fields) const {
  // Rules apply in m_transform's order. The rule a=b turns {a:1} into {b:1} and overwrites any b
  // already there.
  for (const auto& [from, to] : m_transform) {
    const auto it = fields.find(from);
    if (it == fields.end()) continue;
    // Set, then remove: a rule x=x removes x.
    fields[to] = it->second;
    fields.erase(from);
  }
}

void CPOSItouchParser::Split(const std::string& text, const std::string& delimiters,
                             std::deque<std::string>& tokens) {
  // Empty runs between delimiters give no token, so "a,,b" split at "," gives "a" and "b". Each
  // piece is passed through TrimWhiteSpace.
  tokens.clear();
  size_t begin = text.find_first_not_of(delimiters);
  while (begin != std::string::npos) {
    const size_t end = text.find_first_of(delimiters, begin);
    const std::string_view piece =
        std::string_view(text).substr(begin, end == std::string::npos ? std::string::npos
                                                                      : end - begin);
    tokens.emplace_back(TrimWhiteSpace(piece));
    if (end == std::string::npos) return;
    begin = text.find_first_not_of(delimiters, end);
  }
}

void CPOSItouchParser::LoadViewConfig(const std::string& text) {
  m_titles.clear();
  m_transform.clear();
  m_dbAction.clear();
  m_textFormat.clear();
  m_section.clear();
  m_sectionNumbers.clear();
  m_sectionLines.reset();
  const std::string_view all(text);
  size_t begin = 0;
  while (true) {
    // A last piece with no '\n' after it is read too. The empty piece after a trailing '\n' is
    // ignored as blank.
    const size_t lf = all.find('\n', begin);
    ReadConfigLine(all.substr(begin, lf == std::string_view::npos ? lf : lf - begin));
    if (lf == std::string_view::npos) return;
    begin = lf + 1;
  }
}

void CPOSItouchParser::ReadConfigLine(std::string_view text) {
  const size_t last = text.find_last_not_of(kWhiteSpace);
  if (last == std::string_view::npos) return;
  // A blank line is ignored. Any other line is cut to kMaxConfigLine characters and then at its
  // first "//".
  std::string line(text.substr(0, std::min(last + 1, kMaxConfigLine)));
  const size_t comment = line.find("//");
  if (comment != std::string::npos) line.resize(comment);

  // The header "[1,2]" gives m_section "1,2" and m_sectionNumbers {"1", "2"}. Resetting
  // m_sectionLines makes the next title line start a new group.
  if (!line.empty() && line.front() == '[' && line.back() == ']' && line.size() >= 2) {
    m_section = line.substr(1, line.size() - 2);
    Split(m_section, ",", m_sectionNumbers);
    m_sectionLines.reset();
    return;
  }
  if (m_section == kSectionTransform) {
    auto [from, to] = TwoPieces(line, "=");
    m_transform[std::move(from)] = std::move(to);
  } else if (m_section == kSectionProlog) {
    m_dbAction[line] = DB_PROLOG;
  } else if (m_section == kSectionBody) {
    m_dbAction[line] = DB_BODY;
  } else if (m_section == kSectionEpilog) {
    m_dbAction[line] = DB_EPILOG;
  } else if (m_section == kSectionTextFormat) {
    ReadTextFormatLine(line);
  } else if (m_section == kSectionEventParam) {
    auto [field, message] = TwoPieces(line, ",");
    // The line "Total,Sale done" stores "Sale done" for field Total. An empty message takes the
    // default text.
    m_eventParams[std::move(field)] =
        EventParam{0, message.empty() ? std::string(kDefaultEventMessage) : std::move(message)};
  } else {
    ReadTitleLine(std::move(line));
  }
}

void CPOSItouchParser::ReadTitleLine(std::string line) {
  // Before the first header, and under one that names nothing, lines go.
  if (m_sectionNumbers.empty()) return;
  // Every number in the header shares one group of lines. Under "[1,1]" the second "1" finds that
  // group last in its runs, so repeat becomes 2 instead of a second run being added.
  if (m_sectionLines == nullptr) {
    m_sectionLines = std::make_shared<TitleLines>();
    for (const std::string& number : m_sectionNumbers) {
      std::vector<TitleRun>& runs = m_titles[number];
      if (!runs.empty() && runs.back().lines == m_sectionLines) {
        ++runs.back().repeat;
      } else {
        runs.push_back(TitleRun{m_sectionLines, 1});
      }
    }
  }
  m_sectionLines->push_back(std::move(line));
}

std::vector<std::string> CPOSItouchParser::TitleLinesOf(const std::string& number) const {
  std::vector<std::string> lines;
  const auto runs = m_titles.find(number);
  if (runs == m_titles.end()) return lines;
  for (const TitleRun& run : runs->second) {
    // For a run holding A and B with repeat 2, this gives A, A, B, B.
    for (const std::string& line : *run.lines) lines.insert(lines.end(), run.repeat, line);
  }
  return lines;
}

void CPOSItouchParser::ReadTextFormatLine(const std::string& line) {
  const auto [field, spec] = TwoPieces(line, "=");
  // For "Price=10,right,upper" the width is Atol("10"), and the flags give ALIGN_RIGHT and
  // CASE_UPPER. Flags match as substrings and later checks win, so "left,center" centres. A spec
  // that is empty or only commas stores nothing.
  const size_t widthBegin = spec.find_first_not_of(',');
  if (widthBegin == std::string::npos) return;
  const size_t widthEnd = spec.find(',', widthBegin);
  TextFormat format;
  format.width = Atol(std::string_view(spec).substr(
      widthBegin, widthEnd == std::string::npos ? std::string::npos : widthEnd - widthBegin));
  const std::string_view flags =
      widthEnd == std::string::npos ? std::string_view() : std::string_view(spec).substr(widthEnd + 1);
  if (Contains(flags, "left")) format.align = ALIGN_LEFT;
  if (Contains(flags, "right")) format.align = ALIGN_RIGHT;
  if (Contains(flags, "center")) format.align = ALIGN_CENTER;
  if (Contains(flags, "upper")) format.letterCase = CASE_UPPER;
  if (Contains(flags, "lower")) format.letterCase = CASE_LOWER;
  m_textFormat[field] = format;
}
