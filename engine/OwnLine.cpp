// The line steps of the feeds that store their lines in m_line themselves.
#include "engine/CFilter.h"
#include "platform/text/CodePages.h"

void CFilter::EndOwnLineUntrimmed(bool oemToAnsi) {
  if (m_lineLength != 0) {
    if (oemToAnsi) OemToCharA(m_line, m_line);
    EmitText(LineView());
  }
  ClearLine();
}

bool CFilter::StoreOwnByte(unsigned char c, bool endsLine, bool oemToAnsi) {
  StoreByte(c);
  if (!endsLine) {
    ++m_lineLength;
    return false;
  }
  m_line[m_lineLength] = '\0';
  EndOwnLineUntrimmed(oemToAnsi);
  return true;
}
