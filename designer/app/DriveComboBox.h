// DriveComboBox lists the mounted file systems, "/" first, by their mount
// points; choosing one moves the folder list to its root. It follows the
// folder list: the file system that holds the shown folder is selected.
#ifndef POSBRIDGE_DESIGNER_APP_DRIVECOMBOBOX_H_
#define POSBRIDGE_DESIGNER_APP_DRIVECOMBOBOX_H_

#include <QComboBox>

class DriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  // Selects the mount point that holds path (the longest that is a prefix).
  void ShowDriveOf(const QString& path);

 signals:
  void DriveChosen(const QString& root);
};

#endif  // POSBRIDGE_DESIGNER_APP_DRIVECOMBOBOX_H_
