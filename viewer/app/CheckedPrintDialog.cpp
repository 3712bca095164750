#include "viewer/app/CheckedPrintDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <string>

#include "platform/file/RegularFile.h"

namespace {

// The names Qt gives the output file's field and the slot its OK button
// runs (the dialog's checks, then accept).
constexpr char kFileNameField[] = "filename";
constexpr char kQtChecks[] = "_q_checkFields";

}  // namespace

CheckedPrintDialog::CheckedPrintDialog(QPrinter* printer, QWidget* parent, Refusal refuse)
    : QPrintDialog(printer, parent), m_refuse(std::move(refuse)) {
  auto* buttons = findChild<QDialogButtonBox*>();
  m_fileName = findChild<QLineEdit*>(QString::fromLatin1(kFileNameField));
  // A dialog made otherwise keeps its own behaviour.
  if (buttons == nullptr || m_fileName == nullptr) return;
  disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
  connect(buttons, &QDialogButtonBox::accepted, this, &CheckedPrintDialog::OnOk);
}

void CheckedPrintDialog::OnOk() {
  const QString file = m_fileName->text();
  if (m_fileName->isEnabled() && !file.isEmpty()) {
    std::string reason;
    if (!platform::RegularFile::CheckBeforeWrite(QFile::encodeName(file).toStdString(), &reason)) {
      m_refuse(this, file, QString::fromLocal8Bit(reason));
      return;
    }
  }
  if (!QMetaObject::invokeMethod(this, kQtChecks)) accept();
}
