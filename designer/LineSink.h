// LineSink receives the receipt lines of the designer's filter, one call per
// line, in the order the filter produces them. The text is lent for the
// duration of the call.
#ifndef POSBRIDGE_DESIGNER_LINESINK_H_
#define POSBRIDGE_DESIGNER_LINESINK_H_

#include <string_view>

class LineSink {
 public:
  virtual ~LineSink() = default;
  // One line of the text area; it holds no NUL byte.
  virtual void AddLine(std::string_view line) = 0;
};

#endif  // POSBRIDGE_DESIGNER_LINESINK_H_
