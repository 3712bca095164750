/*
 * Builds the fixed-size length dialog at absolute positions in the shared form look. FixedLength
 * reads the second radio button once exec has returned.
 */
#include "designer/app/TForm2.h"

#include <QPushButton>
#include <QRadioButton>

#include "designer/app/FormLook.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Select length type"));
  setFont(FormLook::SansFont());
  FormLook::Paint(this);
  setFixedSize(261, 79);

  RadioButton1 = new QRadioButton(QStringLiteral("No length"), this);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(15, 15, 113, 17);
  // Starting on "No length" means FixedLength gives false until the other button is picked.
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("Fixed length"), this);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(135, 15, 81, 17);
  Button1 = new QPushButton(QStringLiteral("Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(93, 45, 75, 23);
  // Enter confirms through Ok; closing the frame rejects instead.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

bool TForm2::FixedLength() const { return RadioButton2->isChecked(); }

void TForm2::showEvent(QShowEvent* event) {
  // Centred on the parent's top-level window, not on the parent widget itself.
  if (parentWidget()) FormLook::CentreOn(this, parentWidget()->window());
  QDialog::showEvent(event);
}
