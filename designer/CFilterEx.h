// CFilterEx is the designer's filter: every line and every text block the
// engine produces goes to the text area as a new last line. A block with CR
// LF breaks inside shows as several lines there.
//
// Text ends at its first NUL: a line is passed on up to it, and a block is
// taken up to its terminating NUL whatever length the engine gives.
#ifndef POSBRIDGE_DESIGNER_CFILTEREX_H_
#define POSBRIDGE_DESIGNER_CFILTEREX_H_

#include <string>

#include "designer/LineSink.h"
#include "engine/CFilter.h"

class CFilterEx : public CFilter {
 public:
  // sink must outlive the filter.
  explicit CFilterEx(LineSink& sink) : sink_(sink) {}

  void OutputLine(const std::string& line) override;
  void OutputText(const char* text, int length) override;

 private:
  LineSink& sink_;
};

#endif  // POSBRIDGE_DESIGNER_CFILTEREX_H_
