// The About box of the Tillplug control (dialog 1): icon, the version
// line, a line on what the control is, and OK.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGABOUTDLG_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGABOUTDLG_H_

#include <QDialog>

class CTillplugAboutDlg final : public QDialog {
 public:
  explicit CTillplugAboutDlg(QWidget* parent = nullptr);

  // Runs the box modally with no parent window, until OK or the close
  // button ends it. A host without a QApplication, or a call from another
  // thread than the application's, gets nothing shown and an immediate
  // return.
  static void Run();
};

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGABOUTDLG_H_
