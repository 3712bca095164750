#include "designer/app/FileListBox.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A FIFO or a character device: a stream a decode reads as it arrives.
// lstat tells the kind without opening the entry.
bool IsStream(const QString& path) {
  struct stat info;
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode);
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileListBox::SetDirectory(const QString& path) {
  directory_ = path;
  Fill();
}

void FileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  Fill();
}

QString FileListBox::FileName() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  if (selected.isEmpty() || directory_.isEmpty()) return QString();
  return QDir(directory_).filePath(selected.front()->text());
}

void FileListBox::Fill() {
  clear();
  if (directory_.isEmpty()) return;
  QStringList patterns;
  for (const QString& mask : mask_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString m = mask.trimmed();
    patterns << (m == QLatin1String("*.*") ? QStringLiteral("*") : m);
  }
  const QDir dir(directory_);
  // QDir::System adds the kinds other than regular files, and broken links:
  // of those, the streams are kept. A link is kept while its target is there
  // (never a folder: QDir::Dirs is not asked for).
  const QFileInfoList entries =
      dir.entryInfoList(patterns, QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& entry : entries) {
    const bool listed = entry.isSymLink() ? entry.exists() : entry.isFile() || IsStream(entry.filePath());
    if (listed) addItem(entry.fileName());
  }
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  emit DblClick();
}
