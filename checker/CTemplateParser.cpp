/*
 * Matches incoming text lines against three sections of PCRE2 templates (prolog, body, epilog) and
 * reports each match through an IParserEvents sink. LoadTemplates expands macros, compiles every
 * template text (JIT-compiled when enabled), and records each template's line count and named
 * groups. ProcessLine pushes each line into a sliding window no taller than the tallest template.
 * Outside a receipt it tries prolog templates; inside, it tries epilog then body. A match hands
 * the named captures to the sink, switches m_inReceipt and empties the window. One match data
 * block and one bounded match context serve every match, and a recursive mutex guards the public
 * entry points.
 */
#include "checker/CTemplateParser.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Indexed by TemplateSection value; used only to name the section in compile error messages.
constexpr const char* kSectionNames[kTemplateSectionCount] = {"PROLOG", "BODY", "EPILOG"};
// The try order of the sections inside a receipt.
constexpr TemplateSection kReceiptOrder[] = {EPILOG, BODY};

// Room for a compile error text from PCRE2.
constexpr size_t kErrorTextSize = 256;

// Templates are compiled as the old library compiled them: no options,
// built-in character tables, LF as the only newline ("." matches CR).
pcre2_compile_context* CompileContext() {
  // Built once on first use, with thread-safe static initialisation, and shared by every parser
  // instance.
  static pcre2_compile_context* context = [] {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(c, PCRE2_NEWLINE_LF);
    return c;
  }();
  return context;
}

}  // namespace

// m_useJit becomes true only when PCRE2 has JIT support and the JIT stack was allocated; otherwise
// every match uses the interpreter.
CTemplateParser::CTemplateParser(bool useJit)
    : m_useJit(false),
      m_matchData(pcre2_match_data_create(kOffsetPairs, nullptr)),
      m_matchContext(pcre2_match_context_create(nullptr)) {
  // These limits bound each match; a match that hits one returns a negative code, which Match
  // counts in m_limitStops.
  pcre2_set_match_limit(m_matchContext.get(), kMatchLimit);
  pcre2_set_depth_limit(m_matchContext.get(), kDepthLimit);
  pcre2_set_heap_limit(m_matchContext.get(), kHeapLimitKiB);
  uint32_t has_jit = 0;
  pcre2_config(PCRE2_CONFIG_JIT, &has_jit);
  if (useJit && has_jit != 0) {
    // The same start and maximum size gives a fixed-size JIT stack.
    m_jitStack.reset(pcre2_jit_stack_create(kJitStackSize, kJitStackSize, nullptr));
    if (m_jitStack) {
      pcre2_jit_stack_assign(m_matchContext.get(), nullptr, m_jitStack.get());
      m_useJit = true;
    }
  }
}

CTemplateParser::~CTemplateParser() {
  DeleteEvents();
  FreeTemplates();
}

bool CTemplateParser::SetEvents(IParserEvents* events) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // m_events takes the pointer over and releases the previous sink; the result is always true.
  m_events.reset(events);
  return true;
}

void CTemplateParser::DeleteEvents() { m_events.reset(); }

void CTemplateParser::CloseReceipt() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The next line is tried against prolog templates only.
  m_inReceipt = false;
}

void CTemplateParser::FreeTemplates() {
  for (auto& section : m_sections) section.clear();
  // The window's height depends on the loaded templates, so it is emptied with them.
  m_window.Clear();
}

void CTemplateParser::ExpandMacros(std::deque<std::string>& texts) {
  for (std::string& text : texts) ReceiptTemplate::ExpandMacros(text);
}

void CTemplateParser::GetGroupNames(const pcre2_code* pattern,
                                    std::deque<std::string>& names) {
  names.clear();
  if (pattern == nullptr) return;
  uint32_t count = 0;
  uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(pattern, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(pattern, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(pattern, PCRE2_INFO_NAMETABLE, &table);
  if (table == nullptr || count == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    // Each entry: the group number in 2 bytes, then the NUL-terminated name.
    names.emplace_back(reinterpret_cast<const char*>(table + i * entry_size + 2));
  }
}

// A name that is not found or not unique gives a negative number, so CollectParams gives that name
// no value.
void CTemplateParser::GetGroupNumbers(const pcre2_code* pattern,
                                      const std::deque<std::string>& names,
                                      std::vector<int>& numbers) {
  numbers.clear();
  for (const std::string& name : names) {
    numbers.push_back(
        pcre2_substring_number_from_name(pattern, reinterpret_cast<PCRE2_SPTR>(name.c_str())));
  }
}

// Macros are expanded in place in the caller's deques. Loading stops at the first template that
// fails to compile, after reporting it.
void CTemplateParser::LoadTemplates(std::deque<std::string>& prolog,
                                    std::deque<std::string>& body,
                                    std::deque<std::string>& epilog) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  FreeTemplates();
  ExpandMacros(prolog);
  ExpandMacros(body);
  ExpandMacros(epilog);
  m_maxLines = 0;

  // Indexed by section, which assumes PROLOG, BODY and EPILOG are 0, 1 and 2.
  const std::deque<std::string>* lists[kTemplateSectionCount] = {&prolog, &body, &epilog};
  for (int section = PROLOG; section <= EPILOG; ++section) {
    for (const std::string& text : *lists[section]) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      CompiledTemplate t;
      t.pattern.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.c_str()),
                                    PCRE2_ZERO_TERMINATED, 0, &error, &offset,
                                    CompileContext()));
      if (t.pattern && m_useJit) {
        // If JIT compilation fails, jitCompiled stays false and Match uses the interpreter.
        t.jitCompiled = pcre2_jit_compile(t.pattern.get(), PCRE2_JIT_COMPLETE) == 0;
      }
      t.lineCount = ReceiptTemplate::CountLines(text);
      GetGroupNames(t.pattern.get(), t.groupNames);
      if (t.pattern) GetGroupNumbers(t.pattern.get(), t.groupNames, t.groupNumbers);
      const bool failed = !t.pattern;
      // A failed template is still stored, with a null pattern, and MatchSection gives it
      // PCRE2_ERROR_NULL.
      m_sections[section].push_back(std::move(t));
      if (!failed) continue;

      // The error text is PCRE2's own.
      PCRE2_UCHAR reason[kErrorTextSize];
      // If PCRE2 cannot supply the message, the reason is printed empty, as in "(BODY)PCRE
      // compilation failed at offset 3: ".
      if (pcre2_get_error_message(error, reason, sizeof(reason)) < 0) reason[0] = 0;
      char message[kErrorTextSize + 64];
      std::snprintf(message, sizeof(message), "(%s)PCRE compilation failed at offset %d: %s\n",
                    kSectionNames[section], static_cast<int>(offset),
                    reinterpret_cast<const char*>(reason));
      if (m_events) m_events->OnError(-1, message);
      return;
    }
  }
  // Reached only when every template compiled. For templates of 1, 3 and 2 lines, the window keeps
  // 3 lines.
  for (const auto& templates : m_sections) {
    for (const CompiledTemplate& t : templates) m_maxLines = std::max(m_maxLines, t.lineCount);
  }
}

void CTemplateParser::ProcessLine(const char* line, int /*reserved*/) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_window.Push(line);
  // With m_maxLines of 3, the fourth line pushed drops the first. With 0, every line is dropped at
  // once.
  if (m_window.size() > m_maxLines) m_window.PopFront();
  if (m_inReceipt) {
    // Epilog is tried before body, so a line that both would match ends the receipt.
    for (TemplateSection section : kReceiptOrder) MatchSection(section);
  } else {
    MatchSection(PROLOG);
  }
}

// rc is one more than the highest group set, so rc 3 covers groups 0 to 2 and group 4 is skipped.
// rc 0, an ovector too small, skips every group.
void CTemplateParser::CollectParams(const CompiledTemplate& t, std::string_view subject,
                                    int rc, ParamMap& params) const {
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(m_matchData.get());
  for (size_t i = 0; i < t.groupNames.size(); ++i) {
    const int number = t.groupNumbers[i];
    // Only groups the result counts (groups up to the highest one set).
    if (number < 0 || number >= rc) continue;
    const PCRE2_SIZE start = offsets[2 * number];
    const PCRE2_SIZE end = offsets[2 * number + 1];
    if (start == PCRE2_UNSET) {
      // Unset below a group that took part: the empty value.
      params[t.groupNames[i]].clear();
      continue;
    }
    // A value too long to fit kValueBufferSize with a terminator is left out.
    if (end < start || end - start + 1 > kValueBufferSize) continue;
    // Lines hold no NUL, so the value is the whole captured text.
    params[t.groupNames[i]].assign(subject.substr(start, end - start));
  }
}

int CTemplateParser::Match(const CompiledTemplate& t, std::string_view subject) {
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  if (t.jitCompiled) {
    const int rc = pcre2_jit_match(t.pattern.get(), text, subject.size(), 0, 0,
                                   m_matchData.get(), m_matchContext.get());
    // Any other JIT error falls through to the interpreter, run with PCRE2_NO_JIT.
    if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH) return rc;
    // Out of JIT stack, or over JIT's own count: the interpreter answers.
  }
  const int rc = pcre2_match(t.pattern.get(), text, subject.size(), 0, PCRE2_NO_JIT,
                             m_matchData.get(), m_matchContext.get());
  // Only a tally, so relaxed ordering is enough.
  if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) m_limitStops.fetch_add(1, std::memory_order_relaxed);
  return rc;
}

// Returns the code of the first matching template, else the last code tried, else -1 when no
// template fit the window.
int CTemplateParser::MatchSection(TemplateSection section) {
  int result = -1;
  for (const CompiledTemplate& t : m_sections[section]) {
    // Templates taller than the lines seen so far wait for more lines.
    if (m_window.size() < t.lineCount) continue;
    // Every template sees a tail of the same joined window.
    const std::string_view subject = m_window.Tail(t.lineCount);
    const int rc = t.pattern ? Match(t, subject) : PCRE2_ERROR_NULL;
    result = rc;
    if (rc < 0) continue;

    ParamMap params;
    CollectParams(t, subject, rc, params);
    switch (section) {
      case PROLOG:
        m_inReceipt = true;
        if (m_events) {
          m_events->OnReceiptBegin();
          m_events->OnPrologMatch(std::move(params));
        }
        break;
      case BODY:
        if (m_events) m_events->OnBodyMatch(std::move(params));
        break;
      case EPILOG:
        m_inReceipt = false;
        if (m_events) {
          m_events->OnReceiptEnd();
          m_events->OnEpilogMatch(std::move(params));
        }
        break;
    }
    // Emptying the window keeps the matched lines from matching again. The first match wins, and
    // later templates are not tried.
    m_window.Clear();
    return rc;
  }
  return result;
}
