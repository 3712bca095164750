// The About box of Tallyview (dialog 100): the program icon, the version
// line and OK, 235 by 55 dialog units in the dialog font.
#ifndef POSBRIDGE_VIEWER_APP_CABOUTDLG_H_
#define POSBRIDGE_VIEWER_APP_CABOUTDLG_H_

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

#endif  // POSBRIDGE_VIEWER_APP_CABOUTDLG_H_
