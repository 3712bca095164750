/*
 * Gives a dialog entry its icon and type text from the QFileInfo's kind and name suffix alone,
 * never its content; a folder that is the file system's root counts as a drive.
 */
#include "platform/dialogs/PlainFileIconProvider.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsRoot(const QFileInfo& info) { return QDir(info.absoluteFilePath()).isRoot() && info.isDir(); }

}  // namespace

QIcon PlainFileIconProvider::icon(const QFileInfo& info) const {
  if (IsRoot(info)) return icon(Drive);
  return icon(info.isDir() ? Folder : File);
}

QString PlainFileIconProvider::type(const QFileInfo& info) const {
  if (IsRoot(info)) return QStringLiteral("Drive");
  if (info.isDir()) return QStringLiteral("Folder");
  // A link whose target is gone: exists() follows the link and fails.
  if (info.isSymLink() && !info.exists()) return QStringLiteral("Shortcut");
  const QString suffix = info.suffix();
  if (suffix.isEmpty()) return QStringLiteral("File");
  return suffix.toUpper() + QStringLiteral(" File");
}
