/*
 * Fills the combo once from the ready mounted volumes, without duplicates and sorted, with "/"
 * always present. Activating an item emits DriveChosen with its root. ShowDriveOf selects the
 * longest root holding a path without emitting signals.
 */
#include "designer/app/DriveComboBox.h"

#include <QSignalBlocker>
#include <QStorageInfo>
#include <algorithm>

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) {
      roots << volume.rootPath();
    }
  }
  if (!roots.contains(QStringLiteral("/"))) roots << QStringLiteral("/");
  // Every root starts with "/", so "/" sorts first.
  std::sort(roots.begin(), roots.end());
  addItems(roots);
  connect(this, &QComboBox::activated, this, [this](int index) { emit DriveChosen(itemText(index)); });
}

void DriveComboBox::ShowDriveOf(const QString& path) {
  int best = -1;
  qsizetype best_length = -1;
  for (int i = 0; i < count(); ++i) {
    const QString root = itemText(i);
    const bool holds = root == QLatin1String("/") || path == root ||
                       path.startsWith(root + QLatin1Char('/'));
    if (holds && root.size() > best_length) {
      best = i;
      best_length = root.size();
    }
  }
  // Blocked so listeners to currentIndexChanged do not take this programmatic selection for a user
  // choice.
  const QSignalBlocker quiet(this);
  setCurrentIndex(best);
}
