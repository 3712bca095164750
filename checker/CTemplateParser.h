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
// Every match is bounded by PCRE2's match, depth and heap limits (and, with
// JIT, its stack); a match stopped by a limit counts as no match. A JIT run
// that stops on its stack or its own count is run again by the
// interpreter, so the interpreter's limits decide and both ways give the
// same result wherever the interpreter answers.
//
// LoadTemplates and ProcessLine may be called from any thread; one
// recursive lock serialises them and is held while the sink runs.
#ifndef POSBRIDGE_CHECKER_CTEMPLATEPARSER_H_
#define POSBRIDGE_CHECKER_CTEMPLATEPARSER_H_

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "checker/IParserEvents.h"
#include "checker/LineWindow.h"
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
  // Matches that PCRE2 stopped (a limit, or another error) instead of
  // answering, since construction.
  uint64_t limitStops() const { return m_limitStops.load(std::memory_order_relaxed); }

  // Offset-vector pairs, as the old 30-int vector held: the whole match and
  // groups 1..9.
  static constexpr uint32_t kOffsetPairs = 10;
  // Buffer a value is copied into: 255 bytes and its NUL.
  static constexpr size_t kValueBufferSize = 256;

  // Bounds of one match. The match and depth limits count per start
  // position; the heap holds the interpreter's backtracking frames.
  static constexpr uint32_t kMatchLimit = 1000000;
  static constexpr uint32_t kDepthLimit = 10000;
  static constexpr uint32_t kHeapLimitKiB = 64 * 1024;
  // JIT stack: about as deep as the interpreter's depth limit lets
  // recursive templates go; a deeper match is left to the interpreter.
  static constexpr size_t kJitStackSize = 256 * 1024;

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
    // The group number of each name, resolved at load; negative when the
    // name does not stand for one group.
    std::vector<int> groupNumbers;
    bool jitCompiled = false;
  };

  // Tries one section on the window; returns the last match result (-1 when
  // no template could be tried).
  int MatchSection(TemplateSection section);
  // Matches one template against subject into m_matchData.
  int Match(const CompiledTemplate& t, std::string_view subject);
  // Copies the named groups of the current match into params.
  void CollectParams(const CompiledTemplate& t, std::string_view subject, int rc,
                     ParamMap& params) const;
  void FreeTemplates();
  static void ExpandMacros(std::deque<std::string>& texts);
  static void GetGroupNames(const pcre2_code* pattern, std::deque<std::string>& names);
  static void GetGroupNumbers(const pcre2_code* pattern, const std::deque<std::string>& names,
                              std::vector<int>& numbers);
  void DeleteEvents();

  std::recursive_mutex m_lock;
  LineWindow m_window;
  std::array<std::deque<CompiledTemplate>, kTemplateSectionCount> m_sections;
  uint32_t m_maxLines = 0;
  std::unique_ptr<IParserEvents> m_events;
  bool m_inReceipt = false;

  bool m_useJit;
  std::atomic<uint64_t> m_limitStops{0};
  std::unique_ptr<pcre2_match_data, MatchDataFree> m_matchData;
  std::unique_ptr<pcre2_match_context, MatchContextFree> m_matchContext;
  std::unique_ptr<pcre2_jit_stack, JitStackFree> m_jitStack;
};

#endif  // POSBRIDGE_CHECKER_CTEMPLATEPARSER_H_
