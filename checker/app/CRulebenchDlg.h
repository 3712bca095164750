// The Rulebench dialog: a template box, a data box, "Check" and the result
// list. Check runs the template over the data (TemplateCheck) and the
// parser's sink lists every parameter of every match here, through the
// ResultList this dialog is when it is the application's main window.
// Both texts come from the registry key "SOFTWARE\Velmar\POS\RULEBENCH",
// whole whatever their length, when the dialog is made and go back there
// when it closes (Esc, the close box, or any other way through done()); a
// text that could not be read is not written back unless the user typed
// one in its place. The boxes are the edit control ByteMemo: they hold
// Windows-1251 bytes, so a text pasted from the designer's text area keeps
// its control bytes and line ends (a lone CR or LF, CR CR LF) in the box,
// in what Check sees and in what is stored. A NUL, which a stored text
// cannot hold, becomes '?'. Enter in a text box starts a new line (CR LF),
// on the focused Check button runs Check, and does nothing elsewhere; TAB
// moves to the next control.
// Where the window system has no system menu to extend, "&About
// Rulebench..." is in the dialog's context menu.
#ifndef POSBRIDGE_CHECKER_APP_CRULEBENCHDLG_H_
#define POSBRIDGE_CHECKER_APP_CRULEBENCHDLG_H_

#include <QDialog>
#include <QIcon>
#include <string>

#include "checker/CTemplateParser.h"
#include "checker/ResultList.h"

class ByteMemo;
class QListWidget;
class QPushButton;

class CRulebenchDlg : public QDialog, public ResultList {
  Q_OBJECT

 public:
  static constexpr char kRegistryKey[] = "SOFTWARE\\Velmar\\POS\\RULEBENCH";
  static constexpr char kTemplateValue[] = "template";
  static constexpr char kTextValue[] = "text";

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

  CTemplateParser m_parser;
  QIcon m_hIcon;
  // The boxes' texts as bytes, and whether each was read from the registry.
  std::string m_strTemplates;
  std::string m_strData;
  bool m_templatesRead = false;
  bool m_dataRead = false;
  QPushButton* m_check;
  QListWidget* m_lbResult;
  ByteMemo* m_templates;
  ByteMemo* m_data;
};

#endif  // POSBRIDGE_CHECKER_APP_CRULEBENCHDLG_H_
