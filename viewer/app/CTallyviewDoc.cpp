#include "viewer/app/CTallyviewDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <string>

#include "platform/file/RegularFile.h"
#include "platform/file/SaveFile.h"
#include "platform/dialogs/FileDialog.h"
#include "viewer/ProtocolLog.h"
#include "viewer/app/CTallyviewView.h"
#include "viewer/app/Resource.h"

namespace {

constexpr int kSourcePane = 0;
constexpr int kConfigPane = 1;
constexpr int kPaneFiles = 2;
// The panes' names in the File menu.
constexpr const char* kPaneNames[kPaneFiles] = {"XML source", "View config file"};

bool HasFile(int pane) { return pane >= 0 && pane < kPaneFiles; }

QString Local(const std::string& text) { return QString::fromLocal8Bit(text); }

}  // namespace

CTallyviewDoc::CTallyviewDoc() { m_recentFiles.ReadList(); }

QString CTallyviewDoc::ChooseFile(FileDialog dialog) const {
  QString path;
  if (m_chooseFile) {
    path = m_chooseFile(dialog);
  } else if (dialog == FileDialog::kOpen) {
    path = ::FileDialog::GetOpenFileName(m_window);
  } else {
    path = ::FileDialog::GetSaveFileName(m_window);  // asks before overwriting
  }
  return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

void CTallyviewDoc::Report(const QString& message, QWidget* over) const {
  if (m_report) return m_report(message);
  QMessageBox::warning(over != nullptr ? over : m_window, QString::fromLatin1(kAppTitle), message);
}

void CTallyviewDoc::OnOpenXmlSource() { PaneCommand(kSourcePane, FileDialog::kOpen); }
void CTallyviewDoc::OnOpenViewConfig() { PaneCommand(kConfigPane, FileDialog::kOpen); }
void CTallyviewDoc::OnSaveXmlSource() { PaneCommand(kSourcePane, FileDialog::kSave); }
void CTallyviewDoc::OnSaveViewConfig() { PaneCommand(kConfigPane, FileDialog::kSave); }

void CTallyviewDoc::PaneCommand(int pane, FileDialog dialog) {
  const QString path = ChooseFile(dialog);
  if (path.isEmpty()) return;
  m_paneIndex = pane;
  if (dialog == FileDialog::kOpen) {
    OnOpenDocument(path);
  } else {
    OnSaveDocument(path);
  }
}

void CTallyviewDoc::OnOpenProtocolLog() {
  const QString path = ChooseFile(FileDialog::kOpen);
  if (path.isEmpty()) return;
  m_paneIndex = kSourcePane;
  std::string log;
  if (!ReadDocument(path, &log)) return;
  m_views.at(kSourcePane)->SetBytes(ProtocolLog::ToJournal(log));
  // The pane holds Journal blocks now: saving them over the log would lose it.
  m_paneFiles[kSourcePane].clear();
}

void CTallyviewDoc::OnFileNew() {
  if (!SaveModified()) return;
  m_pathName.clear();
  for (QString& file : m_paneFiles) file.clear();
}

void CTallyviewDoc::OnFileOpen() {
  const QString path = ChooseFile(FileDialog::kOpen);
  if (path.isEmpty()) return;
  OpenDocumentFile(path);
}

bool CTallyviewDoc::OpenDocumentFile(const QString& path) {
  if (!SaveModified()) return false;
  // Before any per-pane command the file goes where File > Open > XML
  // source puts it.
  if (m_paneIndex == -1) m_paneIndex = kSourcePane;
  if (!OnOpenDocument(path)) return false;
  SetPathName(path);
  return true;
}

void CTallyviewDoc::OnFileSave() {
  // Serialising no pane would write an empty file over the document's.
  if (m_paneIndex == -1) {
    Status(QString::fromLatin1(kNoPaneChosen));
    return;
  }
  // The pane's own file, not the document's: that may hold another pane's
  // text, or a journal named on the command line.
  const QString own = PaneFile(m_paneIndex);
  if (!own.isEmpty()) {
    OnSaveDocument(own);
    return;
  }
  const QString path = ChooseFile(FileDialog::kSave);
  if (path.isEmpty()) return;
  if (OnSaveDocument(path)) SetPathName(path);
}

void CTallyviewDoc::SetPathName(const QString& path) {
  m_pathName = path;
  m_recentFiles.Add(QFile::encodeName(path).toStdString());
}

QString CTallyviewDoc::PaneFile(int pane) const {
  return HasFile(pane) ? m_paneFiles[pane] : QString();
}

void CTallyviewDoc::SetPaneFile(const QString& path) {
  if (HasFile(m_paneIndex)) m_paneFiles[m_paneIndex] = path;
}

bool CTallyviewDoc::ReadDocument(const QString& path, std::string* bytes) const {
  platform::RegularFile file = platform::RegularFile::Open(QFile::encodeName(path).toStdString());
  if (!file.ok()) {
    Report(QStringLiteral("Cannot open %1.\n%2").arg(path, Local(file.error())));
    return false;
  }
  if (!file.ReadAll(bytes)) {
    Report(QStringLiteral("Cannot read %1.\n%2").arg(path, Local(file.error())));
    return false;
  }
  return true;
}

CTallyviewView* CTallyviewDoc::ChosenPane() const {
  if (m_paneIndex < 0 || static_cast<size_t>(m_paneIndex) >= m_views.size()) return nullptr;
  return m_views[static_cast<size_t>(m_paneIndex)];
}

bool CTallyviewDoc::OnOpenDocument(const QString& path) {
  CTallyviewView* pane = ChosenPane();
  if (pane == nullptr) return false;
  std::string bytes;
  if (!ReadDocument(path, &bytes)) return false;
  pane->SetBytes(bytes);
  SetPaneFile(path);
  return true;
}

bool CTallyviewDoc::OnSaveDocument(const QString& path) {
  const CTallyviewView* pane = ChosenPane();
  if (pane == nullptr) return false;
  // Nothing is waited on, the old file stays until the new one is whole,
  // and a write the disk cuts short is said; no temporary file is left by
  // the time the message shows.
  std::string error;
  if (!platform::SaveFile(QFile::encodeName(path).toStdString(), pane->text().bytes(), &error)) {
    Status(QString());  // an earlier save's text no longer holds
    Report(QStringLiteral("Cannot save %1.\n%2").arg(path, Local(error)));
    return false;
  }
  SetPaneFile(path);
  // Ctrl+S writes the pane of the last per-pane command, which may not be
  // the one the user has in mind: say which was written, and where.
  if (HasFile(m_paneIndex)) {
    Status(QString::fromLatin1(kPaneSaved).arg(QString::fromLatin1(kPaneNames[m_paneIndex]), path));
  }
  return true;
}

void CTallyviewDoc::Status(const QString& text) const {
  if (m_status) m_status(text);
}
