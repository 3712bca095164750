// The Rulebench application: runs the checker dialog as its main window and
// ends when the dialog closes.
#ifndef POSBRIDGE_CHECKER_APP_CRULEBENCHAPP_H_
#define POSBRIDGE_CHECKER_APP_CRULEBENCHAPP_H_

class CRulebenchApp {
 public:
  // Shows the dialog modally as the main window; returns false, so the
  // program ends when the dialog is closed.
  bool InitInstance();
};

#endif  // POSBRIDGE_CHECKER_APP_CRULEBENCHAPP_H_
