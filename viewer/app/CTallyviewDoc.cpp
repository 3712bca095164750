#include "viewer/app/CTallyviewDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <stdexcept>
#include <unistd.h>

#include "platform/RegularFile.h"
#include "platform/SaveFile.h"
#include "platform/dialogs/FileDialog.h"
#include "viewer/ProtocolLog.h"
#include "viewer/app/CTallyviewView.h"
#include "viewer/app/Resource.h"

namespace {

constexpr int kSourcePane = 0;
constexpr int kConfigPane = 1;
constexpr int kPaneFiles = 2;

bool HasFile(int pane) { return pane >= 0 && pane < kPaneFiles; }

// Opens `path` for reading into `file` without waiting on it; false with
// the reason in *reason when it is not a regular file or cannot be opened.
bool OpenForReading(const QString& path, QFile& file, QString* reason) {
  platform::RegularFile opened = platform::RegularFile::Open(QFile::encodeName(path).toStdString());
  if (!opened.ok()) {
    *reason = QString::fromLocal8Bit(opened.error());
    return false;
  }
  const int fd = opened.Release();
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *reason = file.errorString();
    return false;
  }
  return true;
}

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

void CTallyviewDoc::Report(const QString& message) const {
  if (m_report) return m_report(message);
  QMessageBox::warning(m_window, QString::fromLatin1(kAppTitle), message);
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
  QFile file;
  QString reason;
  if (!OpenForReading(path, file, &reason)) {
    Report(QStringLiteral("Cannot open %1.\n%2").arg(path, reason));
    return;
  }
  const QByteArray log = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    Report(QStringLiteral("Cannot read %1.\n%2").arg(path, file.errorString()));
    return;
  }
  m_views.at(kSourcePane)->SetBytes(
      ProtocolLog::ToJournal(std::string_view(log.constData(), static_cast<size_t>(log.size()))));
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
  if (!SaveModified() || !OnOpenDocument(path)) return false;
  SetPathName(path);
  return true;
}

void CTallyviewDoc::OnFileSave() {
  // Serialising no pane would write an empty file over the document's.
  if (m_paneIndex == -1) {
    if (m_status) m_status(QString::fromLatin1(kNoPaneChosen));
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

bool CTallyviewDoc::OnOpenDocument(const QString& path) {
  QFile file;
  QString reason;
  if (!OpenForReading(path, file, &reason)) {
    Report(QStringLiteral("Cannot open %1.\n%2").arg(path, reason));
    return false;
  }
  try {
    Serialize(file, false);
  } catch (const std::exception& e) {
    Report(QStringLiteral("Cannot read %1.\n%2").arg(path, QString::fromLocal8Bit(e.what())));
    return false;
  }
  SetPaneFile(path);
  return true;
}

bool CTallyviewDoc::OnSaveDocument(const QString& path) {
  if (m_paneIndex == -1) return true;
  if (m_paneIndex < 0 || static_cast<size_t>(m_paneIndex) >= m_views.size()) return false;
  // Nothing is waited on, the old file stays until the new one is whole,
  // and a write the disk cuts short is said; no temporary file is left by
  // the time the message shows.
  std::string error;
  const std::string_view bytes = m_views[static_cast<size_t>(m_paneIndex)]->text().bytes();
  if (!platform::SaveFile(QFile::encodeName(path).toStdString(), bytes, &error)) {
    Report(QStringLiteral("Cannot save %1.\n%2").arg(path, QString::fromLocal8Bit(error)));
    return false;
  }
  SetPaneFile(path);
  return true;
}

void CTallyviewDoc::Serialize(QFileDevice& file, bool storing) {
  if (m_paneIndex == -1) return;
  if (m_paneIndex < 0 || static_cast<size_t>(m_paneIndex) >= m_views.size()) {
    throw std::invalid_argument("no pane at the document's pane index");
  }
  CTallyviewView* view = m_views[static_cast<size_t>(m_paneIndex)];
  if (storing) {
    std::string_view bytes = view->text().bytes();
    // A short write is followed by one that says why it stopped.
    while (!bytes.empty()) {
      const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
      if (written <= 0) throw std::runtime_error(file.errorString().toStdString());
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw std::runtime_error(file.errorString().toStdString());
  view->SetBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
