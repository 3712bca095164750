// TForm3, "Select type": the primitive a dropped column name matches. A
// double click on an item is the only way to confirm it. Created once and
// reused, so the last choice stays selected.
#ifndef POSBRIDGE_DESIGNER_APP_TFORM3_H_
#define POSBRIDGE_DESIGNER_APP_TFORM3_H_

#include <QDialog>

class QListWidget;

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);

  // The selected item's index, -1 when none is selected.
  int SelectedIndex() const;

  QListWidget* ListBox1;

 protected:
  // Each time it opens, centred on the main window.
  void showEvent(QShowEvent* event) override;

 private:
  void ListBox1DblClick();
};

#endif  // POSBRIDGE_DESIGNER_APP_TFORM3_H_
