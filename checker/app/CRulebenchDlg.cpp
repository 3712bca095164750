#include "checker/app/CRulebenchDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "checker/IParserEvents.h"
#include "checker/TemplateCheck.h"
#include "checker/app/CAboutDlg.h"
#include "checker/app/ProgramIcon.h"
#include "checker/app/Resource.h"
#include "platform/control/qt/DialogUnits.h"
#include "platform/memo/qt/ByteMemo.h"
#include "platform/registry/CRegistryKey.h"
#include "platform/registry/RegistryOperation.h"
#include "platform/text/AnsiText.h"

namespace {

template <typename Widget>
Widget* Control(Widget* widget, const char* name, int id) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setProperty("controlId", id);
  return widget;
}

// A multi-line edit box of bytes with a vertical scroll bar that scrolls
// sideways instead of wrapping, in a fixed-pitch font of the dialog font's
// size; Tab moves on to the next control.
ByteMemo* MultiLineEdit(QWidget* parent) {
  auto* edit = new ByteMemo(parent);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(parent->font().pointSizeF());
  edit->setFont(font);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->SetTabChangesFocus(true);
  return edit;
}

// A registry text ends at its first NUL: the rest would be lost.
std::string WithoutNul(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\0', '?');
  return bytes;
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
    // One registry operation: making a missing key may try both hives, and
    // locks other programs hold there are waited for once in all.
    const platform::RegistryOperation operation;
    CRegistryKey key(kRegistryKey, true);
    const std::optional<std::string> storedTemplates = key.ReadText(kTemplateValue);
    const std::optional<std::string> storedData = key.ReadText(kTextValue);
    m_templatesRead = storedTemplates.has_value();
    m_dataRead = storedData.has_value();
    m_strTemplates = storedTemplates.value_or("");
    m_strData = storedData.value_or("");
  }
  UpdateData(false);
  m_templates->setFocus();
}

void CRulebenchDlg::UpdateData(bool save) {
  if (save) {
    m_strTemplates = WithoutNul(m_templates->Bytes());
    m_strData = WithoutNul(m_data->Bytes());
  } else {
    m_templates->SetBytes(m_strTemplates);
    m_data->SetBytes(m_strData);
  }
}

void CRulebenchDlg::SaveTexts() {
  UpdateData(true);
  // Failures are not reported: the texts are simply not kept. A text that
  // could not be read left its box empty: that is not written over it.
  // One registry operation: a lock another program holds is waited for once.
  const platform::RegistryOperation operation;
  CRegistryKey key(kRegistryKey, true);
  if (m_templatesRead || !m_strTemplates.empty()) key.WriteString(kTemplateValue, m_strTemplates.c_str());
  if (m_dataRead || !m_strData.empty()) key.WriteString(kTextValue, m_strData.c_str());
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
  TemplateCheck::Run(m_parser, m_strTemplates, m_strData);
}

void CRulebenchDlg::AddString(const std::string& line) {
  m_lbResult->addItem(QString::fromStdString(platform::AnsiToUtf8(line)));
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
