// The Rulebench dialog: a template box, a data box, "Check" and the result
// list. Check runs the template over the data (TemplateCheck) and the
// parser's sink lists every parameter of every match here, through the
// ResultList this dialog is when it is the application's main window.
// Both texts come from the registry key "SOFTWARE\Velmar\POS\RULEBENCH"
// when the dialog is made and go back there when it closes (Esc, the close
// box, or any other way through done()). Enter in a text box starts a new
// line, on the focused Check button runs Check, and does nothing elsewhere.
// Where the window system has no system menu to extend, "&About
// Rulebench..." is in the dialog's context menu.
#ifndef POSBRIDGE_CHECKER_APP_CRULEBENCHDLG_H_
#define POSBRIDGE_CHECKER_APP_CRULEBENCHDLG_H_

#include <QDialog>
#include <QIcon>
#include <QString>
#include <string>

#include "checker/CTemplateParser.h"
#include "checker/ResultList.h"

class QListWidget;
class QPushButton;
class QPlainTextEdit;

class CRulebenchDlg : public QDialog, public ResultList {
  Q_OBJECT

 public:
  static constexpr char kRegistryKey[] = "SOFTWARE\\Velmar\\POS\\RULEBENCH";
  static constexpr char kTemplateValue[] = "template";
  static constexpr char kTextValue[] = "text";
  // Longest text read back from the registry, in bytes.
  static constexpr int kMaxStoredText = 10240;

  explicit CRulebenchDlg(QWidget* parent = nullptr);

  // ResultList: adds one line (Windows-1251 bytes) to IDC_RESULT.
  void AddString(const std::string& line) override;

  // Window-menu commands: IDM_ABOUTBOX opens the About box.
  void OnSysCommand(unsigned id);

 public slots:
  void OnCheck();
  void done(int result) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();
  // Moves the texts between the boxes and the members: from the boxes when
  // save is true, into them otherwise.
  void UpdateData(bool save);
  void SaveTexts();

  // Text box content <-> the bytes the engine and the registry keep:
  // Windows-1251 with CR LF line ends.
  static std::string ToBytes(const QString& text);
  static QString FromBytes(const std::string& bytes);

  CTemplateParser m_parser;
  QIcon m_hIcon;
  QString m_strTemplates;
  QString m_strData;
  QPushButton* m_check;
  QListWidget* m_lbResult;
  QPlainTextEdit* m_templates;
  QPlainTextEdit* m_data;
};

#endif  // POSBRIDGE_CHECKER_APP_CRULEBENCHDLG_H_
