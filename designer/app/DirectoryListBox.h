// DirectoryListBox shows a folder as a path of opened folders, from the
// root down to it, followed by its subfolders (hidden ones left out); a
// double click (or Enter) on any of them opens it. A folder that cannot be
// read shows no subfolders.
#ifndef POSBRIDGE_DESIGNER_APP_DIRECTORYLISTBOX_H_
#define POSBRIDGE_DESIGNER_APP_DIRECTORYLISTBOX_H_

#include <QListWidget>

class DirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  const QString& Directory() const { return directory_; }
  // Opens path, reading it afresh also when it is the folder shown, and
  // tells DirectoryChanged; false (and nothing changes) when it is not a
  // folder.
  bool SetDirectory(const QString& path);

 signals:
  void DirectoryChanged(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();

  QString directory_;
};

#endif  // POSBRIDGE_DESIGNER_APP_DIRECTORYLISTBOX_H_
