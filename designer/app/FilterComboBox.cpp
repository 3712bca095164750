/*
 * Builds items from the filter text's description/mask pairs and reports the current mask on each
 * selection change.
 */
#include "designer/app/FilterComboBox.h"

FilterComboBox::FilterComboBox(const QString& filter, QWidget* parent) : QComboBox(parent) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  // A trailing description with no mask after it is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) addItem(parts[i], parts[i + 1]);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { emit MaskChanged(Mask()); });
}

QString FilterComboBox::Mask() const {
  const QString mask = currentData().toString();
  return mask.isEmpty() ? QStringLiteral("*.*") : mask;
}
