/*
 * Shows a folder as its path from the root, one item per level with growing indent, followed by
 * its subfolders one level deeper. Each item stores its absolute path under kPathRole, which a
 * double click or Enter passes to SetDirectory. SetDirectory cleans the path, refills the list and
 * emits DirectoryChanged.
 */
#include "designer/app/DirectoryListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace {
constexpr int kPathRole = Qt::UserRole;
// Blanks per level: an item at level 3 is indented 6 spaces.
constexpr int kIndentBlanks = 2;
}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setIconSize(QSize(16, 16));
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { SetDirectory(item->data(kPathRole).toString()); });
}

bool DirectoryListBox::SetDirectory(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.isDir()) return false;
  // cleanPath drops "." and ".." parts and a trailing slash, so "/usr/lib/../bin/" is stored as
  // "/usr/bin".
  directory_ = QDir::cleanPath(info.absoluteFilePath());
  Fill();
  emit DirectoryChanged(directory_);
  return true;
}

void DirectoryListBox::Fill() {
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
  QStringList parts = directory_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path = QStringLiteral("/");
  int level = 0;
  auto add = [this](const QIcon& icon, const QString& text, const QString& full, int indent) {
    auto* item = new QListWidgetItem(icon, QString(indent * kIndentBlanks, u' ') + text, this);
    item->setData(kPathRole, full);
    return item;
  };
  QListWidgetItem* current = add(open, QStringLiteral("/"), path, level);
  for (const QString& part : parts) {
    // Avoids a double slash after the root: "/" plus "usr" gives "/usr", then "/usr/bin".
    path = path == QLatin1String("/") ? path + part : path + QLatin1Char('/') + part;
    current = add(open, part, path, ++level);
  }
  const QDir dir(directory_);
  // QDir::Dirs alone still lets through links to what is neither a file nor
  // a folder (a FIFO, a device): only folders are kept.
  for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    if (sub.isDir()) add(closed, sub.fileName(), sub.filePath(), level + 1);
  }
  // The folder itself, the last item of the path, becomes the current item.
  setCurrentItem(current);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  // With no current item, Enter falls through to the list's own handling.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
    SetDirectory(currentItem()->data(kPathRole).toString());
    return;
  }
  QListWidget::keyPressEvent(event);
}
