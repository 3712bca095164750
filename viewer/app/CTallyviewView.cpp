#include "viewer/app/CTallyviewView.h"

#include <QMouseEvent>
#include <QPrinter>
#include <QTextBlock>
#include <array>
#include <vector>

#include "viewer/AnsiCodec.h"

namespace {

constexpr int kFontPoints = 10;
constexpr char kFontFace[] = "Courier";
constexpr std::array<std::string_view, 3> kLineEnds = {"\r\n", "\n", "\r"};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

CTallyviewView::CTallyviewView(QWidget* parent) : QPlainTextEdit(parent) {
  m_font = QFont(QString::fromLatin1(kFontFace), kFontPoints);
  m_font.setStyleHint(QFont::TypeWriter);
  m_font.setFixedPitch(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // Scroll bars that come and go would change the text width, and each
  // change lays out every line again: costly for a source of 20 MB.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(document(), &QTextDocument::contentsChanged, this,
          &CTallyviewView::OnContentsChanged);
  OnInitialUpdate();
}

CTallyviewView::~CTallyviewView() {
  // The document outlives this part of the object.
  QObject::disconnect(document(), nullptr, this, nullptr);
}

void CTallyviewView::OnInitialUpdate() { setFont(m_font); }

void CTallyviewView::OnContentsChanged() {
  if (m_settingText) return;
  if (m_bytesCurrent) {
    m_bytesCurrent = false;
    std::string().swap(m_bytes);
  }
}

QString CTallyviewView::ToDisplay(std::string_view bytes) {
  const AnsiCodec& codec = AnsiCodec::Get();
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char b : bytes) *out++ = QChar(codec.ToUnicode(static_cast<unsigned char>(b)));
  return text;
}

std::string CTallyviewView::FromDisplay(const QString& text) {
  const AnsiCodec& codec = AnsiCodec::Get();
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A character beyond the BMP is one '?' for its two halves.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    bytes.push_back(static_cast<char>(codec.FromUnicode(c.unicode())));
  }
  return bytes;
}

void CTallyviewView::SetBytes(std::string bytes) {
  // One character per byte, a line end (CR LF, LF or CR) as one '\n'; the
  // end of each line is noted (the last line has none).
  const AnsiCodec& codec = AnsiCodec::Get();
  std::vector<LineEnd> ends;
  std::array<size_t, 3> counts = {0, 0, 0};
  QString display(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = display.data();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b != '\r' && b != '\n') {
      *out++ = QChar(codec.ToUnicode(static_cast<unsigned char>(b)));
      continue;
    }
    LineEnd end = b == '\n' ? kLf : kCr;
    if (end == kCr && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      end = kCrLf;
      ++i;
    }
    *out++ = QChar(u'\n');
    ends.push_back(end);
    ++counts[end];
  }
  display.truncate(out - display.data());

  m_defaultEnd = kCrLf;
  if (counts[kLf] > counts[m_defaultEnd]) m_defaultEnd = kLf;
  if (counts[kCr] > counts[m_defaultEnd]) m_defaultEnd = kCr;

  m_settingText = true;
  setPlainText(display);
  if (counts[m_defaultEnd] != ends.size()) {
    QTextBlock block = document()->begin();
    for (const LineEnd end : ends) {
      block.setUserState(end == m_defaultEnd ? -1 : end);
      block = block.next();
    }
  }
  m_settingText = false;
  m_bytes = std::move(bytes);
  m_bytesCurrent = true;
}

std::string CTallyviewView::Bytes() const {
  if (m_bytesCurrent) return m_bytes;
  std::string bytes;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    bytes += FromDisplay(block.text());
    if (!block.next().isValid()) break;
    const int state = block.userState();
    bytes += kLineEnds[state >= kCrLf && state <= kCr ? state : m_defaultEnd];
  }
  return bytes;
}

bool CTallyviewView::FindFromStart(std::string_view needle) {
  QTextCursor cursor(document());
  setTextCursor(cursor);
  const QString text = ToDisplay(needle);
  if (text.isEmpty()) return false;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const qsizetype at = block.text().indexOf(text, 0, Qt::CaseSensitive);
    if (at < 0) continue;
    cursor.setPosition(block.position() + static_cast<int>(at));
    cursor.setPosition(block.position() + static_cast<int>(at + text.size()),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
  }
  return false;
}

void CTallyviewView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (m_gotoOnDblClk) {
    // The click before has put the caret on the line.
    const std::string line = FromDisplay(textCursor().block().text().left(kMaxGotoLine));
    emit gotoFunction(Trim(line));
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void CTallyviewView::Print(QPrinter* printer) { print(printer); }
