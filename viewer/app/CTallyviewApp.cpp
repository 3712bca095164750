/*
 * Starts the viewer and routes its application commands. InitInstance builds the main window
 * around the document and gives the document that window for its dialogs, then opens the first
 * command-line argument as the document. A failed open destroys the window and returns false.
 * OnCmdMsg sends About, New, Open and Exit to the dialog, the document or the window.
 */
#include "viewer/app/CTallyviewApp.h"

#include <QFileInfo>
#include <exception>

#include "platform/app/GuardedApplication.h"

#include "viewer/app/CAboutDlg.h"
#include "viewer/app/CMainFrame.h"
#include "viewer/app/Resource.h"

CTallyviewApp::CTallyviewApp() = default;

CTallyviewApp::~CTallyviewApp() = default;

bool CTallyviewApp::InitInstance(const QStringList& arguments) {
  m_frame = std::make_unique<CMainFrame>(*this, m_doc);
  // Set before the open so that read failures are reported over this frame.
  m_doc.SetWindow(m_frame.get());
  // Only the first argument is used; any further ones are ignored.
  if (!arguments.isEmpty() && !OpenCommandLineFile(arguments.front())) {
    m_frame.reset();
    return false;
  }
  m_frame->setWindowTitle(QString::fromLatin1(kAppTitle));
  m_frame->show();
  return true;
}

bool CTallyviewApp::OpenCommandLineFile(const QString& argument) {
  // No event handler runs this, so the application's net does not reach
  // it: the same net here.
  std::exception_ptr failure;
  try {
    if (m_doc.OpenDocumentFile(QFileInfo(argument).absoluteFilePath())) return true;
  } catch (...) {
    failure = std::current_exception();
  }
  // A plain false return without an exception shows no box here; read failures are reported by the
  // document itself.
  if (failure) {
    m_frame.reset();  // what the pane holds of the file goes before the box shows
    platform::GuardedApplication::ShowException(failure);
  }
  return false;
}

bool CTallyviewApp::OnCmdMsg(int id) {
  switch (id) {
    case ID_APP_ABOUT:
      OnAppAbout();
      return true;
    case ID_FILE_NEW:
      m_doc.OnFileNew();
      return true;
    case ID_FILE_OPEN:
      m_doc.OnFileOpen();
      return true;
    case ID_APP_EXIT:
      m_frame->close();
      return true;
    // Any other id is left unhandled.
    default:
      return false;
  }
}

void CTallyviewApp::OnAppAbout() {
  CAboutDlg about(m_frame.get());
  about.exec();
}
