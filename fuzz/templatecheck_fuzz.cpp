// The checker's Check path on data of any size: the template text, then a
// NUL, then the data text (up to the next NUL, as the data box hands it
// over). Two properties:
// - the data is cut into exactly the pieces strtok(copy, "\r") gives once
//   every CR LF of the copy is replaced by CR;
// - the same template over the same data lists the same events and
//   parameters with PCRE2's JIT and without, wherever the interpreter
//   answers every match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "checker/CTemplateParser.h"
#include "checker/RecordingEvents.h"
#include "checker/TemplateCheck.h"

namespace {

// The Check step as its rule is written: replace CR LF by CR, then strtok.
std::vector<std::string> StrtokPieces(const std::string& data) {
  std::string copy;
  size_t from = 0;
  for (size_t at; (at = data.find("\r\n", from)) != std::string::npos; from = at + 2) {
    copy.append(data, from, at + 1 - from);
  }
  copy.append(data, from);
  std::vector<std::string> pieces;
  char* state = nullptr;
  for (char* piece = strtok_r(copy.data(), "\r", &state); piece != nullptr;
       piece = strtok_r(nullptr, "\r", &state)) {
    pieces.emplace_back(piece);
  }
  return pieces;
}

struct Run {
  std::vector<std::string> log;
  uint64_t limitStops = 0;
};

Run Check(bool jit, const std::string& templateText, const std::string& data) {
  Run run;
  CTemplateParser parser(jit);
  parser.SetEvents(new RecordingEvents(&run.log, true));
  TemplateCheck::Run(parser, templateText, data);
  run.limitStops = parser.limitStops();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string templateText(input.substr(0, nul));
  const std::string_view rest = input.substr(nul + 1);
  const std::string data(rest.substr(0, rest.find('\0')));

  if (TemplateCheck::SplitData(data) != StrtokPieces(data)) std::abort();

  const Run interpreted = Check(false, templateText, data);
  const Run jitted = Check(true, templateText, data);
  if (interpreted.limitStops != 0) return 0;
  if (jitted.log != interpreted.log || jitted.limitStops != 0) std::abort();
  return 0;
}
