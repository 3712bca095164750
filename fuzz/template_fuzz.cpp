// Arbitrary templates and receipt lines through CTemplateParser.
// Input: one flag byte (bit 0: JIT), then the templates separated by 0x01
// up to the first NUL (the first byte of each picks its section), then the
// lines separated by LF. The sink normalises every match's parameters, as
// the checker's does, without printing them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "checker/CTemplateParser.h"

namespace {

constexpr size_t kMaxInput = 8192;

class NormalisingEvents : public IParserEvents {
 public:
  void OnPrologMatch(ParamMap params) override { NormaliseParams(params); }
  void OnBodyMatch(ParamMap params) override { NormaliseParams(params); }
  void OnEpilogMatch(ParamMap params) override { NormaliseParams(params); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const bool jit = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  std::string_view templates = rest.substr(0, nul);
  std::string_view lines = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  std::deque<std::string> sections[kTemplateSectionCount];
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

  CTemplateParser parser(jit);
  parser.SetEvents(new NormalisingEvents());
  parser.LoadTemplates(sections[PROLOG], sections[BODY], sections[EPILOG]);
  while (true) {
    const size_t end = lines.find('\n');
    const std::string line(lines.substr(0, end));
    parser.ProcessLine(line.c_str(), 0);
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  return 0;
}
