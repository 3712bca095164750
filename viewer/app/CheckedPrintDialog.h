// CheckedPrintDialog is the print dialog of Tallyview. When the user
// prints to a file, Qt's own dialog opens that file itself on OK (to see
// that it can be written), and an open of a FIFO waits for a reader that
// may never come. This dialog checks the output file first: a path that
// names something other than a regular file (a FIFO, a link to one, a
// device, a folder) is refused with the reason through `refuse` before
// anything opens it, and the dialog stays open for another choice. A
// regular file, or a name not yet taken, goes on to Qt's own checks.
#ifndef POSBRIDGE_VIEWER_APP_CHECKEDPRINTDIALOG_H_
#define POSBRIDGE_VIEWER_APP_CHECKEDPRINTDIALOG_H_

#include <QPrintDialog>
#include <QString>
#include <functional>

class QLineEdit;

class CheckedPrintDialog : public QPrintDialog {
 public:
  // Says why the file `file` is refused, over the dialog `over`.
  using Refusal = std::function<void(QWidget* over, const QString& file, const QString& reason)>;

  CheckedPrintDialog(QPrinter* printer, QWidget* parent, Refusal refuse);

 private:
  // The OK button: the output file is checked, then Qt's checks run.
  void OnOk();

  Refusal m_refuse;
  // The dialog's output file name; enabled while printing to a file.
  QLineEdit* m_fileName = nullptr;
};

#endif  // POSBRIDGE_VIEWER_APP_CHECKEDPRINTDIALOG_H_
