#include "designer/app/FileListBox.h"

#include <QDir>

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
  addItems(dir.entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  emit DblClick();
}
