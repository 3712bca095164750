// FilterComboBox offers the file types of a filter text
// ("Description|mask|Description|mask..."); its mask ("*.*" when no type
// is selected) names the files the file list shows.
#ifndef POSBRIDGE_DESIGNER_APP_FILTERCOMBOBOX_H_
#define POSBRIDGE_DESIGNER_APP_FILTERCOMBOBOX_H_

#include <QComboBox>

class FilterComboBox : public QComboBox {
  Q_OBJECT

 public:
  FilterComboBox(const QString& filter, QWidget* parent = nullptr);

  QString Mask() const;

 signals:
  void MaskChanged(const QString& mask);
};

#endif  // POSBRIDGE_DESIGNER_APP_FILTERCOMBOBOX_H_
