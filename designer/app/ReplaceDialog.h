// ReplaceDialog is the modeless find-and-replace dialog: "Find what:",
// "Replace with:", and the buttons "Find Next", "Replace", "Replace All" and
// "Cancel". Searching goes downwards; there are no whole-word or
// match-case options.
#ifndef POSBRIDGE_DESIGNER_APP_REPLACEDIALOG_H_
#define POSBRIDGE_DESIGNER_APP_REPLACEDIALOG_H_

#include <QDialog>

class QLineEdit;
class QPushButton;

class ReplaceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ReplaceDialog(QWidget* parent = nullptr);

  QString FindText() const;
  void SetFindText(const QString& text);
  QString ReplaceText() const;
  void SetReplaceText(const QString& text);

 signals:
  void Find();
  // Replace and Replace All.
  void Replace();

 private:
  QLineEdit* find_;
  QLineEdit* replace_;
};

#endif  // POSBRIDGE_DESIGNER_APP_REPLACEDIALOG_H_
