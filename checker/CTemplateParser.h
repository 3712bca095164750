// CTemplateParser matches receipt templates against receipt lines that
// arrive one at a time.
//
// It keeps a window of the last lines (as many as the longest template
// spans) and a receipt state. Outside a receipt it tries the PROLOG
// templates; inside one, EPILOG and then BODY. The first template that
// matches wins: its named groups become a ParamMap handed to the sink, a
// PROLOG match opens the receipt, an EPILOG match closes it, and the window
// is emptied. Values come from groups 1 to 9 only and are at most 255
// bytes; a match in which a group numbered 10 or higher takes part yields
// an empty map.
//
// A template that does not compile is reported through the sink's OnError
// and stops the load: the parser then matches nothing until the next load.
//
// LoadTemplates and ProcessLine may be called from any thread; one
// recursive lock serialises them and is held while the sink runs.
#ifndef POSBRIDGE_CHECKER_CTEMPLATEPARSER_H_
#define POSBRIDGE_CHECKER_CTEMPLATEPARSER_H_

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "checker/IParserEvents.h"
#include "checker/ReceiptTemplate.h"

class CTemplateParser {
 public:
  // Patterns are compiled for PCRE2's JIT when useJit is set and the
  // library has it; results are the same either way.
  explicit CTemplateParser(bool useJit = true);
  ~CTemplateParser();

  CTemplateParser(const CTemplateParser&) = delete;
  CTemplateParser& operator=(const CTemplateParser&) = delete;

  // Takes ownership of events (may be null); returns true.
  bool SetEvents(IParserEvents* events);

  // Replaces every loaded template by the texts of the three lists (one list
  // may be passed for several sections). Expands the macros of the caller's
  // texts in place. Does not change the receipt state.
  void LoadTemplates(std::deque<std::string>& prolog, std::deque<std::string>& body,
                     std::deque<std::string>& epilog);

  // Takes one line (NUL-terminated, not null, no line end) and runs the
  // matching for it. `reserved` is not used.
  void ProcessLine(const char* line, int reserved);

  // Closes the receipt without an event, so that the next match is tried
  // against PROLOG.
  void CloseReceipt();

  bool jit() const { return m_useJit; }

  // Offset-vector pairs, as the old 30-int vector held: the whole match and
  // groups 1..9.
  static constexpr uint32_t kOffsetPairs = 10;
  // Buffer a value is copied into: 255 bytes and its NUL.
  static constexpr size_t kValueBufferSize = 256;

 private:
  struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
  };
  struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
  };
  struct MatchContextFree {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
  };
  struct JitStackFree {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
  };

  // One loaded template. pattern is null when compiling failed.
  struct CompiledTemplate {
    std::unique_ptr<pcre2_code, CodeFree> pattern;
    uint32_t lineCount = 0;
    std::deque<std::string> groupNames;
  };

  // Tries one section on the window; returns the last match result (-1 when
  // no template could be tried).
  int MatchSection(TemplateSection section);
  // Copies the named groups of the current match into params.
  void CollectParams(const CompiledTemplate& t, std::string_view subject, int rc,
                     ParamMap& params) const;
  void FreeTemplates();
  // The window's lines joined with CR LF, and the offset of each line in
  // the result: the last k lines are the text from starts[size - k] on.
  void JoinWindow(std::string& joined, std::vector<size_t>& starts) const;
  static void ExpandMacros(std::deque<std::string>& texts);
  static void GetGroupNames(const pcre2_code* pattern, std::deque<std::string>& names);
  void DeleteEvents();

  std::recursive_mutex m_lock;
  std::deque<std::string> m_window;
  std::array<std::deque<CompiledTemplate>, kTemplateSectionCount> m_sections;
  uint32_t m_maxLines = 0;
  std::unique_ptr<IParserEvents> m_events;
  bool m_inReceipt = false;

  bool m_useJit;
  std::unique_ptr<pcre2_match_data, MatchDataFree> m_matchData;
  std::unique_ptr<pcre2_match_context, MatchContextFree> m_matchContext;
  std::unique_ptr<pcre2_jit_stack, JitStackFree> m_jitStack;
};

#endif  // POSBRIDGE_CHECKER_CTEMPLATEPARSER_H_
