/*
 * Records every line and block the engine outputs, in order, as Output entries. Tests can feed a
 * whole string in one Process call, then read back the outputs or the lines alone.
 */
#include "engine/CollectingFilter.h"

void CollectingFilter::OutputLine(const std::string& line) {
  outputs_.push_back({false, line});
}

void CollectingFilter::OutputText(const char* text, int length) {
  // A negative length is recorded as an empty block.
  outputs_.push_back({true, std::string(text, length < 0 ? 0 : static_cast<size_t>(length))});
}

void CollectingFilter::Feed(PosType type, const std::string& bytes) {
  Process(type, reinterpret_cast<const unsigned char*>(bytes.data()),
          static_cast<unsigned int>(bytes.size()));
}

std::vector<std::string> CollectingFilter::Lines() const {
  std::vector<std::string> lines;
  for (const Output& out : outputs_) {
    if (!out.block) lines.push_back(out.text);
  }
  return lines;
}
