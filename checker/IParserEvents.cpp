/*
 * Default sink behaviour: errors and receipt boundaries produce nothing, and each match event
 * trims the values, joins the numbered NAME__n parts into NAME and lists every parameter. The map
 * is taken by value, so normalising changes only this copy.
 */
#include "checker/IParserEvents.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "checker/ResultList.h"
#include "platform/DebugOutput.h"

namespace {

// find takes the first occurrence, so "A__B__1" splits into base "A" and the number text "B__1",
// which reads as 0.
constexpr std::string_view kPartSeparator = "__";

// atol on a 32-bit LONG: leading white space and one sign, then digits; no
// digit gives 0; out of range gives the nearest limit.
std::int32_t ReadLong(const std::string& text) {
  // No digits gives 0. An out-of-range text is clamped to the nearest 32-bit limit, e.g.
  // "99999999999" becomes 2147483647.
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(n);
}

}  // namespace

bool IParserEvents::OnError(int /*code*/, std::string /*text*/) { return true; }

void IParserEvents::OnReceiptBegin() {}

void IParserEvents::OnReceiptEnd() {}

void IParserEvents::OnPrologMatch(ParamMap params) { ListMatch(std::move(params)); }

void IParserEvents::OnBodyMatch(ParamMap params) { ListMatch(std::move(params)); }

void IParserEvents::OnEpilogMatch(ParamMap params) { ListMatch(std::move(params)); }

IParserEvents::~IParserEvents() = default;

void IParserEvents::ListMatch(ParamMap params) {
  NormaliseParams(params);
  PrintParams(params);
}

void IParserEvents::NormaliseParams(ParamMap& params) {
  // Trimming first means that "a " and " b" join as "ab".
  for (auto& entry : params) TrimSpaces(entry.second);

  // The parts are collected in a separate map because the second pass inserts into params and
  // erases from it.
  std::map<std::string, std::vector<std::int32_t>> parts;
  for (const auto& entry : params) {
    const size_t at = entry.first.find(kPartSeparator);
    if (at == std::string::npos) continue;
    parts[entry.first.substr(0, at)].push_back(
        ReadLong(entry.first.substr(at + kPartSeparator.size())));
  }

  for (auto& [base, numbers] : parts) {
    // Numeric order puts A__10 after A__2, where key order would put it first.
    std::sort(numbers.begin(), numbers.end());
    for (std::int32_t number : numbers) {
      char key[kMaxPartKeyLength + 1];
      // The key is rebuilt from the number that was read. For example, "NAME__01" rebuilds as
      // "NAME__1", so params[key] creates an empty entry that is appended and erased, and the
      // original part stays.
      const int length = std::snprintf(key, sizeof(key), "%s__%d", base.c_str(), number);
      // A base name too long for the key buffer: the part is left alone.
      if (length < 0 || static_cast<size_t>(length) > kMaxPartKeyLength) continue;
      // An existing NAME value comes before the parts: NAME "x" and NAME__1 "y" give "xy".
      params[base] += params[key];
      params.erase(key);
    }
  }
}

void IParserEvents::PrintParams(const ParamMap& params) {
  for (const auto& [name, value] : params) {
    char line[kLineBufferSize];
    // snprintf cuts the line to kLineBufferSize - 1 bytes, and the newline is lost with it.
    std::snprintf(line, sizeof(line), "Name: %s , Value: %s\n", name.c_str(), value.c_str());
    OutputDebugStringA(line);
    std::snprintf(line, sizeof(line), "Name:%s, Value:%s", name.c_str(), value.c_str());
    if (ResultList* list = ResultList::Main()) list->AddString(line);
  }
}

void TrimSpaces(std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  // An empty or all-blank text returns unchanged.
  if (first == std::string::npos) return;
  s.erase(0, first);
  s.erase(s.find_last_not_of(' ') + 1);
}
