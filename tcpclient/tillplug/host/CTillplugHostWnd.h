// The window of tillplug_host, a small container of the Tillplug control:
// a form on which the control is drawn as at design time, the peer (host
// and port) with Open and Close, a text with Send, a file with Save and
// Load, About, and a status line with the result of the last call (error
// codes with their names; the file and the cause when it cannot be read or
// written; for a control that is not registered, how to register it). The
// status wraps, breaking a long path or command where it must, so the
// window never grows past the screen. Save and Load never wait
// on the file: anything but a regular file (a FIFO, a device, a folder) is
// refused with the reason, and so is a file too large to be a saved
// control. The work is done by ControlSite; the window lays out and wires.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_CTILLPLUGHOSTWND_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_CTILLPLUGHOSTWND_H_

#include <QWidget>
#include <string>

#include "tcpclient/tillplug/host/ControlSite.h"

class QLineEdit;
class QSpinBox;
class QTextEdit;

class CTillplugHostWnd : public QWidget {
  Q_OBJECT

 public:
  // Creates the control registered for progId; notRegistered is what the
  // window shows when that class is not registered (NotRegisteredAdvice).
  CTillplugHostWnd(const char* progId, const std::string& notRegistered,
                   QWidget* parent = nullptr);

  ControlSite& Site() { return site_; }
  // What the status line says.
  QString StatusText() const;

 private:
  void OnOpen();
  void OnSend();
  void OnClose();
  void OnAbout();
  void OnSave();
  void OnLoad();
  // Shows what a call gave and repaints the form.
  void Report(const QString& what, HRESULT hr);
  // Shows why the file at path could not be read or written.
  void ReportFile(const QString& what, const QString& path, const QString& reason);

  ControlSite site_;
  QWidget* form_;
  QLineEdit* host_;
  QSpinBox* port_;
  QLineEdit* text_;
  QLineEdit* file_;
  QTextEdit* status_;
};

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_CTILLPLUGHOSTWND_H_
