#include "checker/app/CRulebenchDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "checker/IParserEvents.h"
#include "checker/TemplateCheck.h"
#include "checker/app/CAboutDlg.h"
#include "platform/control/qt/DialogUnits.h"
#include "checker/app/ProgramIcon.h"
#include "checker/app/Resource.h"
#include "platform/text/AnsiText.h"
#include "platform/registry/CRegistryKey.h"
#include "platform/registry/RegistryOperation.h"

namespace {

template <typename Widget>
Widget* Control(Widget* widget, const char* name, int id) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setProperty("controlId", id);
  return widget;
}

// A multi-line edit box with a vertical scroll bar that scrolls sideways
// instead of wrapping; Tab moves on to the next control.
QPlainTextEdit* MultiLineEdit(QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setTabChangesFocus(true);
  return edit;
}

}  // namespace

CRulebenchDlg::CRulebenchDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_hIcon(ProgramIcon()) {
  m_parser.SetEvents(new IParserEvents());

  setObjectName(QStringLiteral("IDD_RULEBENCH_DIALOG"));
  setWindowTitle(QStringLiteral("Rulebench %1").arg(kRulebenchVersion));
  setFont(platform::DialogUnits::Font(QString::fromLatin1(kDialogFontFamily), kDialogFontPoints));
  const platform::DialogUnits units(font());
  setFixedSize(units.Size(424, 270));

  (new QLabel(QStringLiteral("Templates:"), this))->setGeometry(units.Rect(7, 7, 36, 8));
  m_templates = Control(MultiLineEdit(this), "IDC_TEMPLATES", IDC_TEMPLATES);
  m_templates->setGeometry(units.Rect(7, 19, 410, 61));

  (new QLabel(QStringLiteral("Data:"), this))->setGeometry(units.Rect(7, 84, 19, 8));
  m_data = Control(MultiLineEdit(this), "IDC_DATA", IDC_DATA);
  m_data->setGeometry(units.Rect(7, 97, 410, 61));

  (new QLabel(QStringLiteral("Result:"), this))->setGeometry(units.Rect(7, 165, 24, 8));
  m_check = Control(new QPushButton(QStringLiteral("Check"), this), "IDC_CHECK", IDC_CHECK);
  m_check->setGeometry(units.Rect(367, 162, 50, 14));
  // A plain push button: a button of a dialog is auto-default unless told
  // otherwise, and would then take every Enter outside the text boxes.
  // It still takes Enter while it has the focus (keyPressEvent).
  m_check->setAutoDefault(false);
  connect(m_check, &QPushButton::clicked, this, &CRulebenchDlg::OnCheck);

  m_lbResult = Control(new QListWidget(this), "IDC_RESULT", IDC_RESULT);
  m_lbResult->setGeometry(units.Rect(7, 179, 410, 83));
  m_lbResult->setSortingEnabled(false);
  m_lbResult->setUniformItemSizes(true);

  OnInitDialog();
}

void CRulebenchDlg::OnInitDialog() {
  setWindowIcon(m_hIcon);
  {
    CRegistryKey key(kRegistryKey, true);
    m_strTemplates = FromBytes(key.ReadString(kTemplateValue, "", kMaxStoredText));
    m_strData = FromBytes(key.ReadString(kTextValue, "", kMaxStoredText));
  }
  UpdateData(false);
  m_templates->setFocus();
}

void CRulebenchDlg::UpdateData(bool save) {
  if (save) {
    m_strTemplates = m_templates->toPlainText();
    m_strData = m_data->toPlainText();
  } else {
    m_templates->setPlainText(m_strTemplates);
    m_data->setPlainText(m_strData);
  }
}

void CRulebenchDlg::SaveTexts() {
  UpdateData(true);
  // Failures are not reported: the texts are simply not kept. One registry
  // operation: a lock another program holds is waited for once.
  const platform::RegistryOperation operation;
  CRegistryKey key(kRegistryKey, true);
  key.WriteString(kTemplateValue, ToBytes(m_strTemplates).c_str());
  key.WriteString(kTextValue, ToBytes(m_strData).c_str());
}

void CRulebenchDlg::done(int result) {
  SaveTexts();
  QDialog::done(result);
}

void CRulebenchDlg::keyPressEvent(QKeyEvent* event) {
  // Enter presses the focused push button; anywhere else it does nothing,
  // and it never ends the dialog.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  if (m_check->hasFocus()) m_check->click();
  event->accept();
}

void CRulebenchDlg::OnCheck() {
  UpdateData(true);
  m_lbResult->clear();
  TemplateCheck::Run(m_parser, ToBytes(m_strTemplates), ToBytes(m_strData));
}

void CRulebenchDlg::AddString(const std::string& line) {
  m_lbResult->addItem(FromBytes(line));
}

void CRulebenchDlg::OnSysCommand(unsigned id) {
  if ((id & 0xFFF0) != IDM_ABOUTBOX) return;
  CAboutDlg about(this);
  about.exec();
}

void CRulebenchDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QString::fromLatin1(kAboutMenuText), this,
                 [this] { OnSysCommand(IDM_ABOUTBOX); });
  menu.exec(event->globalPos());
}

std::string CRulebenchDlg::ToBytes(const QString& text) {
  QString crlf = text;
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const QByteArray utf8 = crlf.toUtf8();
  return platform::Utf8ToAnsi(std::string_view(utf8.constData(), utf8.size()));
}

QString CRulebenchDlg::FromBytes(const std::string& bytes) {
  QString text = QString::fromStdString(platform::AnsiToUtf8(bytes));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}
