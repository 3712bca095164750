// The line end of the feeds that store bytes themselves instead of going
// through AddChar: end the text, convert it, trim it, let the feed decide
// whether to output it, then clear the line.
#include <string_view>

#include "engine/CFilter.h"
#include "platform/text/CodePages.h"

void CFilter::EndOwnLine(int end, bool oemToAnsi, LineTest keep) {
  m_line[end] = '\0';
  if (oemToAnsi) OemToCharBuffA(m_line, m_line, TextTo(end).size());
  // Trimmed as TrimLine would; the buffer itself is cleared next.
  const std::string_view text = TrimmedTextTo(end);
  const bool output = keep ? keep(*this, text) : !text.empty();
  if (output) EmitText(text);
  ClearLine();
}

void CFilter::CutLineEnd(int n) {
  m_lineLength = n < m_lineLength ? m_lineLength - n : 0;
  m_line[m_lineLength] = '\0';
}
