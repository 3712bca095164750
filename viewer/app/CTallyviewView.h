// CTallyviewView is one of Tallyview's three text panes: an editable,
// unwrapped plain-text view in a fixed-pitch font whose content is bytes.
//
// The bytes are shown as Windows-1251 text, one character per byte (the
// unassigned 0x98 as U+0098), and split into lines at CR LF, lone LF and
// lone CR alike; each line remembers which of the three ended it (lines
// the user adds end like most lines of the text), so Bytes() gives back
// exactly what SetBytes() was given, whatever it holds, until the user
// edits the pane, and the edited text after that. A character the user
// types that 1251 lacks becomes '?'.
//
// In the configuration pane (SetGotoOnDblClk) a double click sends the
// first 255 characters of the clicked line, trimmed, to whoever listens to
// gotoFunction (WM_GOTO_FUNCTION), then selects the word as in any pane.
#ifndef POSBRIDGE_VIEWER_APP_CTALLYVIEWVIEW_H_
#define POSBRIDGE_VIEWER_APP_CTALLYVIEWVIEW_H_

#include <QFont>
#include <QPlainTextEdit>
#include <string>
#include <string_view>

class QPrinter;

class CTallyviewView : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Longest part of a line a double click considers.
  static constexpr int kMaxGotoLine = 255;

  explicit CTallyviewView(QWidget* parent = nullptr);
  ~CTallyviewView() override;

  // The pane's text as bytes; SetBytes replaces it (SetWindowText).
  std::string Bytes() const;
  void SetBytes(std::string bytes);
  bool IsEmpty() const { return document()->isEmpty(); }

  // Selects the first occurrence of `needle` (bytes, within one line) at
  // or after the start of the text; false, with the caret at the start,
  // when there is none.
  bool FindFromStart(std::string_view needle);

  void SetGotoOnDblClk(bool on) { m_gotoOnDblClk = on; }
  void Print(QPrinter* printer);

  // The character a byte is shown as, and back.
  static QString ToDisplay(std::string_view bytes);
  static std::string FromDisplay(const QString& text);

 signals:
  // WM_GOTO_FUNCTION: the trimmed bytes of a double-clicked line.
  void gotoFunction(const std::string& line);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  enum LineEnd : int { kCrLf = 0, kLf = 1, kCr = 2 };

  void OnInitialUpdate();
  void OnContentsChanged();

  QFont m_font;
  bool m_gotoOnDblClk = false;
  // What the pane was last given, while the user has not changed it.
  std::string m_bytes;
  bool m_bytesCurrent = true;
  bool m_settingText = false;
  // The line end of lines whose block carries no end of its own.
  LineEnd m_defaultEnd = kCrLf;
};

#endif  // POSBRIDGE_VIEWER_APP_CTALLYVIEWVIEW_H_
