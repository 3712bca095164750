#include "checker/TemplateCheck.h"

#include <algorithm>
#include <deque>

std::vector<std::string> TemplateCheck::SplitData(const std::string& data) {
  // One pass: a CR ends a piece, and the LF right after a CR goes with it
  // (CR LF became CR); any other LF stays inside its piece.
  std::vector<std::string> pieces;
  // At most one piece per CR, and one after the last.
  pieces.reserve(static_cast<size_t>(std::count(data.begin(), data.end(), '\r')) + 1);
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\r', start);
    if (end == std::string::npos) end = data.size();
    if (end != start) pieces.emplace_back(data, start, end - start);
    start = end + 1;
    if (start < data.size() && data[start] == '\n') ++start;
  }
  return pieces;
}

void TemplateCheck::Run(CTemplateParser& parser, const std::string& templateText,
                        const std::string& data) {
  parser.CloseReceipt();
  std::deque<std::string> templates{templateText};
  parser.LoadTemplates(templates, templates, templates);
  for (const std::string& piece : SplitData(data)) parser.ProcessLine(piece.c_str(), 0);
}
