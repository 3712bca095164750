// The line end of the feeds that store bytes themselves instead of going
// through AddChar: end the text, convert it, trim it, let the feed decide
// whether to output it, then clear the line.
#include <string>
#include <utility>

#include "engine/CFilter.h"
#include "platform/CodePages.h"

void CFilter::EndOwnLine(int end, bool oemToAnsi, LineTest keep) {
  m_line[end] = '\0';
  if (oemToAnsi) OemToCharA(m_line, m_line);
  TrimLine(false);
  std::string text = LineText();
  const bool output = keep ? keep(*this, text) : !text.empty();
  if (output) EmitLine(std::move(text));
  ClearLine();
}

void CFilter::CutLineEnd(int n) {
  m_lineLength = n < m_lineLength ? m_lineLength - n : 0;
  m_line[m_lineLength] = '\0';
}
