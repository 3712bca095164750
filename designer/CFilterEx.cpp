/*
 * Hands each line and text block the engine outputs to the sink as one added line.
 */
#include "designer/CFilterEx.h"

void CFilterEx::OutputLine(const std::string& line) {
  sink_.AddLine(std::string_view(line.c_str()));
}

void CFilterEx::OutputText(const char* text, int /*length*/) {
  sink_.AddLine(std::string_view(text));
}
