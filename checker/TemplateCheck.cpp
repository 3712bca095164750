#include "checker/TemplateCheck.h"

#include <deque>

std::vector<std::string> TemplateCheck::SplitData(std::string data) {
  for (size_t at = data.find("\r\n"); at != std::string::npos; at = data.find("\r\n", at + 1)) {
    data.erase(at + 1, 1);
  }
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < data.size()) {
    const size_t end = data.find('\r', start);
    if (end != start) pieces.push_back(data.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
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
