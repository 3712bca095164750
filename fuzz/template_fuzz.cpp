// Arbitrary templates and receipt lines through CTemplateParser, once with
// PCRE2's JIT and once without; the matcher promises the same events and
// parameters either way wherever the interpreter answers every match (a
// match it stops by a limit may differ where JIT still answers).
// Input: one byte (not read; it chose the way when only one ran), then the
// templates separated by 0x01 up to the first NUL (the first byte of each
// picks its section), then the lines separated by LF.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "checker/CTemplateParser.h"
#include "checker/RecordingEvents.h"

namespace {

constexpr size_t kMaxInput = 8192;

using Sections = std::array<std::deque<std::string>, kTemplateSectionCount>;

struct Run {
  std::vector<std::string> log;
  uint64_t limitStops = 0;
};

Run Parse(bool jit, Sections sections, std::string_view lines) {
  Run run;
  CTemplateParser parser(jit);
  parser.SetEvents(new RecordingEvents(&run.log, true));
  parser.LoadTemplates(sections[PROLOG], sections[BODY], sections[EPILOG]);
  while (true) {
    const size_t end = lines.find('\n');
    const std::string line(lines.substr(0, end));
    parser.ProcessLine(line.c_str(), 0);
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  run.limitStops = parser.limitStops();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  std::string_view templates = rest.substr(0, nul);
  std::string_view lines = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  Sections sections;
  while (!templates.empty()) {
    const size_t end = templates.find('\x01');
    std::string_view text = templates.substr(0, end);
    if (!text.empty()) {
      sections[static_cast<unsigned char>(text[0]) % kTemplateSectionCount].emplace_back(
          text.substr(1));
    }
    if (end == std::string_view::npos) break;
    templates.remove_prefix(end + 1);
  }

  const Run interpreted = Parse(false, sections, lines);
  const Run jitted = Parse(true, sections, lines);
  if (interpreted.limitStops != 0) return 0;
  if (jitted.log != interpreted.log || jitted.limitStops != 0) std::abort();
  return 0;
}
