// The About box of Rulebench: icon, version line, a line on what the
// program is, and OK.
#ifndef POSBRIDGE_CHECKER_APP_CABOUTDLG_H_
#define POSBRIDGE_CHECKER_APP_CABOUTDLG_H_

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

#endif  // POSBRIDGE_CHECKER_APP_CABOUTDLG_H_
