// FileListBox lists the files of a folder that match a mask (Windows
// masks: "*.*" is every file; several masks separated by ';'; case
// ignored), by name; hidden files are left out. Besides regular files (and
// links to anything but a folder) it lists FIFOs and character devices,
// the live captures a decode reads as their bytes arrive. Listing learns
// each entry's kind from the folder alone: no entry is opened or read.
#ifndef POSBRIDGE_DESIGNER_APP_FILELISTBOX_H_
#define POSBRIDGE_DESIGNER_APP_FILELISTBOX_H_

#include <QListWidget>

class FileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent = nullptr);

  void SetDirectory(const QString& path);
  void SetMask(const QString& mask);
  // The full path of the selected file; empty when none is selected.
  QString FileName() const;

 signals:
  // A double click anywhere in the list.
  void DblClick();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Fill();

  QString directory_;
  QString mask_ = QStringLiteral("*.*");
};

#endif  // POSBRIDGE_DESIGNER_APP_FILELISTBOX_H_
