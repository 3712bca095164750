#include "viewer/app/CTallyviewView.h"

#include <QMouseEvent>
#include <array>
#include <string>

#include "viewer/ViewTables.h"

namespace {

constexpr int kFontPoints = 10;
constexpr char kFontFace[] = "Courier";

}  // namespace

CTallyviewView::CTallyviewView(QWidget* parent) : ByteMemo(parent, MemoCodec::LineEnds::kAny) {
  m_font = QFont(QString::fromLatin1(kFontFace), kFontPoints);
  m_font.setStyleHint(QFont::TypeWriter);
  m_font.setFixedPitch(true);
  OnInitialUpdate();
}

void CTallyviewView::OnInitialUpdate() { setFont(m_font); }

void CTallyviewView::SetBytes(std::string_view bytes) {
  ByteMemo::SetBytes(bytes);
  // Lines the user adds end like most lines of the text; CR LF wins a tie,
  // then LF.
  constexpr std::array<std::string_view, 3> kBreaks = {"\r\n", "\n", "\r"};
  std::array<size_t, 3> counts = {0, 0, 0};
  for (size_t line = 0; line + 1 < text().LineCount(); ++line) {
    const std::string_view end = text().LineBreak(line);
    ++counts[end == kBreaks[0] ? 0 : end == kBreaks[1] ? 1 : 2];
  }
  size_t most = 0;
  for (size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[most]) most = i;
  }
  SetNewLine(kBreaks[most]);
}

bool CTallyviewView::FindFromStart(std::string_view needle) {
  SelectBytes(0, 0);
  // Lines hold no CR or LF: a needle with one is in no line.
  if (needle.empty() || needle.find_first_of("\r\n") != std::string_view::npos) return false;
  const size_t at = text().bytes().find(needle);
  if (at == std::string_view::npos) return false;
  SelectBytes(at, needle.size());
  return true;
}

void CTallyviewView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (m_gotoOnDblClk && event->button() == Qt::LeftButton) {
    // The click before has put the caret on the line.
    const std::string_view line = text().LineBytes(text().LineOf(text().caret()));
    emit gotoFunction(std::string(TrimWhiteSpace(line.substr(0, kMaxGotoLine))));
  }
  ByteMemo::mouseDoubleClickEvent(event);
}
