#include "designer/CFilterEx.h"

#include <cstring>

void CFilterEx::OutputLine(const std::string& line) {
  sink_.AddLine(std::string_view(line.c_str()));
}

void CFilterEx::OutputText(const char* text, int /*length*/) {
  OutputLine(std::string(text));
}
