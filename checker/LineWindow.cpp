/*
 * Lines are kept in one string with CR LF between them and a start offset for each line, so
 * dropping or taking lines adjusts offsets instead of joining again.
 */
#include "checker/LineWindow.h"

namespace {

constexpr std::string_view kJoin = "\r\n";

}  // namespace

void LineWindow::Push(std::string_view line) {
  if (!m_starts.empty()) m_text += kJoin;
  m_starts.push_back(m_text.size());
  m_text += line;
}

void LineWindow::PopFront() {
  if (m_starts.size() == 1) {
    Clear();
    return;
  }
  // The second line starts after the CR LF, so this cut removes the first line and its join.
  const size_t cut = m_starts[1];
  m_text.erase(0, cut);
  m_starts.erase(m_starts.begin());
  for (size_t& start : m_starts) start -= cut;
}

void LineWindow::Clear() {
  m_text.clear();
  m_starts.clear();
}

std::string_view LineWindow::Tail(size_t k) const {
  if (k == 0) return {};
  return std::string_view(m_text).substr(m_starts[m_starts.size() - k]);
}
