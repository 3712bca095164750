// CTallyviewApp starts Tallyview: the document and the main window with
// its three panes, the profile's recent-file list, and a file named on
// the command line, opened as the document: it goes into the source pane
// and becomes that pane's file. It handles About, New and Open.
#ifndef POSBRIDGE_VIEWER_APP_CTALLYVIEWAPP_H_
#define POSBRIDGE_VIEWER_APP_CTALLYVIEWAPP_H_

#include <QStringList>
#include <memory>

#include "viewer/app/CTallyviewDoc.h"

class CMainFrame;

class CTallyviewApp {
 public:
  CTallyviewApp();
  ~CTallyviewApp();

  // Creates and shows the main window; `arguments` are the command line
  // after the program name. False when the file it names cannot be
  // opened, and the program ends. An exception while that file is opened
  // (memory running out) is shown as the application's net shows one in
  // an event handler, and the file counts as not opened.
  bool InitInstance(const QStringList& arguments);

  // The application's commands; false for any other id.
  bool OnCmdMsg(int id);
  void OnAppAbout();

  CTallyviewDoc& Document() { return m_doc; }
  CMainFrame* MainFrame() const { return m_frame.get(); }

 private:
  // Opens the command line's file as the document; false when it cannot.
  bool OpenCommandLineFile(const QString& argument);

  CTallyviewDoc m_doc;
  std::unique_ptr<CMainFrame> m_frame;
};

#endif  // POSBRIDGE_VIEWER_APP_CTALLYVIEWAPP_H_
