// CTallyviewView is one of Tallyview's three text panes: an editable,
// unwrapped text view in a fixed-pitch font whose content is bytes, on the
// multi-line edit control ByteMemo.
//
// The bytes are shown as Windows-1251 text and split into lines at CR LF,
// lone LF and lone CR alike; Bytes() gives back exactly what SetBytes() was
// given, whatever it holds, and the edited bytes after an edit. Enter and
// the line breaks of pasted text make the line break most lines of the
// loaded text end with (CR LF when none does). A character the user types
// that 1251 lacks becomes '?'.
//
// In the configuration pane (SetGotoOnDblClk) a double click sends the
// first 255 bytes of the clicked line, trimmed, to whoever listens to
// gotoFunction (WM_GOTO_FUNCTION), then selects the word as in any pane.
#ifndef POSBRIDGE_VIEWER_APP_CTALLYVIEWVIEW_H_
#define POSBRIDGE_VIEWER_APP_CTALLYVIEWVIEW_H_

#include <QFont>
#include <string>
#include <string_view>

#include "platform/memo/qt/ByteMemo.h"

class CTallyviewView : public ByteMemo {
  Q_OBJECT

 public:
  // Longest part of a line a double click considers.
  static constexpr size_t kMaxGotoLine = 255;

  explicit CTallyviewView(QWidget* parent = nullptr);

  // The pane's text as bytes; SetBytes replaces it (SetWindowText).
  void SetBytes(std::string_view bytes);

  // Selects the first occurrence of `needle` (bytes, within one line) at
  // or after the start of the text and scrolls it into view; false, with
  // the caret at the start, when there is none.
  bool FindFromStart(std::string_view needle);

  void SetGotoOnDblClk(bool on) { m_gotoOnDblClk = on; }

 signals:
  // WM_GOTO_FUNCTION: the trimmed bytes of a double-clicked line.
  void gotoFunction(const std::string& line);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void OnInitialUpdate();

  QFont m_font;
  bool m_gotoOnDblClk = false;
};

#endif  // POSBRIDGE_VIEWER_APP_CTALLYVIEWVIEW_H_
