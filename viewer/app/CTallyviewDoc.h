// CTallyviewDoc is Tallyview's document: the three panes in creation order
// (source, view configuration, report) and the pane index that the next
// load or save reads or writes: -1 at first (none), 0 the source pane, 1
// the configuration pane. Each per-pane command sets the index and runs
// the framework's open or save routine on the chosen path; the
// framework's own Open (Ctrl+O) and Save (Ctrl+S) end in the same
// routines and so act on the pane of the last per-pane command. A file
// opened as the document before any per-pane command (named on the
// command line, or Ctrl+O) goes to the source pane, as File > Open > XML
// source puts it. Save before any per-pane command writes nothing (no
// file is emptied) and says in the status bar which command chooses a
// pane. Each save says in the status bar which pane it wrote to which
// file. The protocol log import fills the source pane with one Journal
// block per log line.
//
// Each of the two panes has a file of its own: the one it was last loaded
// from or saved to. Save writes the chosen pane to that file, never to
// the document's, so no file is ever written with another pane's text; a
// pane without a file of its own gets the save dialog. New forgets every
// file; the protocol log import leaves the source pane without one (it
// holds Journal blocks, not the log).
//
// Every file is read whole by one routine (platform::RegularFile: nothing
// waited on, a FIFO, a device or a folder refused with the reason, no
// size a file claims trusted) and written by one (platform::SaveFile). A
// file that cannot be read or written is reported and changes nothing: no
// pane, no pane's file, no recent-file list.
//
// File dialogs and error messages go through replaceable functions, so a
// test chooses files without a modal dialog; status texts go to the main
// window's status bar. Changed panes are never asked about.
#ifndef POSBRIDGE_VIEWER_APP_CTALLYVIEWDOC_H_
#define POSBRIDGE_VIEWER_APP_CTALLYVIEWDOC_H_

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "viewer/app/RecentFileList.h"

class CTallyviewView;
class QWidget;

class CTallyviewDoc {
 public:
  enum class FileDialog { kOpen, kSave };
  // The chosen full path; empty when the user cancels.
  using FileChooser = std::function<QString(FileDialog)>;
  using MessageSink = std::function<void(const QString&)>;

  CTallyviewDoc();

  // The window that owns the dialogs; the panes in creation order.
  void SetWindow(QWidget* window) { m_window = window; }
  void AddView(CTallyviewView* view) { m_views.push_back(view); }
  void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
  void SetMessageSink(MessageSink sink) { m_report = std::move(sink); }
  void SetStatusSink(MessageSink sink) { m_status = std::move(sink); }

  int PaneIndex() const { return m_paneIndex; }
  const QString& PathName() const { return m_pathName; }
  // The file of pane `pane` (0 or 1); empty when it has none.
  QString PaneFile(int pane) const;
  RecentFileList& RecentFiles() { return m_recentFiles; }

  // The per-pane commands and the protocol log import.
  void OnOpenXmlSource();
  void OnOpenViewConfig();
  void OnSaveXmlSource();
  void OnSaveViewConfig();
  void OnOpenProtocolLog();

  // The framework's commands: a new document (the paths are forgotten, the
  // panes stay), Open (dialog, then OpenDocumentFile), Save (the chosen
  // pane to its own file, or Save As through the dialog; with no pane
  // chosen, neither).
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  // Opens `path` as the document: reads it into the pane of the index
  // (the source pane when none is chosen yet, which chooses it), takes it
  // as the document's path and lists it as recently used. False, with
  // nothing listed, when it cannot be read.
  bool OpenDocumentFile(const QString& path);

  // The framework's open and save routines: read `path` into the pane of
  // the index, or write that pane to it. A file that cannot be read or
  // written is reported and leaves everything as it was; one that can
  // becomes the file of the pane of the index.
  bool OnOpenDocument(const QString& path);
  bool OnSaveDocument(const QString& path);

  // Shows a failure: a message box over `over` (the window when null), or
  // the sink.
  void Report(const QString& message, QWidget* over = nullptr) const;
  // Shows `text` in the status bar; empty for the idle text.
  void Status(const QString& text) const;

  // Whether changed panes may be dropped: always.
  bool SaveModified() const { return true; }

 private:
  // Runs the per-pane load or save on `pane`.
  void PaneCommand(int pane, FileDialog dialog);
  // Reads the whole file at `path` into *bytes; false, and said, when it
  // cannot be opened or read.
  bool ReadDocument(const QString& path, std::string* bytes) const;
  // The pane of the index; null at -1.
  CTallyviewView* ChosenPane() const;
  void SetPathName(const QString& path);
  void SetPaneFile(const QString& path);
  // The file the user chose, as an absolute path; empty when cancelled.
  QString ChooseFile(FileDialog dialog) const;

  int m_paneIndex = -1;
  QString m_pathName;
  QString m_paneFiles[2];
  std::vector<CTallyviewView*> m_views;
  QWidget* m_window = nullptr;
  FileChooser m_chooseFile;
  MessageSink m_report;
  MessageSink m_status;
  RecentFileList m_recentFiles;
};

#endif  // POSBRIDGE_VIEWER_APP_CTALLYVIEWDOC_H_
