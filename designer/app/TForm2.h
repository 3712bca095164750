// TForm2, "Select length type": "No length" or "Fixed length", confirmed
// with "Ok". Created once and reused, so the last choice stays set.
#ifndef POSBRIDGE_DESIGNER_APP_TFORM2_H_
#define POSBRIDGE_DESIGNER_APP_TFORM2_H_

#include <QDialog>

class QPushButton;
class QRadioButton;

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  bool FixedLength() const;

  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* Button1;

 protected:
  // Each time it opens, centred on the main window.
  void showEvent(QShowEvent* event) override;
};

#endif  // POSBRIDGE_DESIGNER_APP_TFORM2_H_
