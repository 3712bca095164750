/*
 * Builds the fixed-size type list from TemplateFragment's type items and accepts only on a double
 * click that leaves an item selected. SelectedIndex then reports the chosen row.
 */
#include "designer/app/TForm3.h"

#include <QListWidget>

#include "designer/TemplateFragment.h"
#include "designer/app/FormLook.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Select type"));
  setFont(FormLook::SansFont());
  FormLook::Paint(this);
  setFixedSize(198, 122);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(6, 5, 186, 111);
  for (const char* item : TemplateFragment::kTypeItems) ListBox1->addItem(QString::fromLatin1(item));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm3::ListBox1DblClick);
}

int TForm3::SelectedIndex() const {
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  // Only the first selected item counts; the list is not sorted, so its row follows kTypeItems
  // order.
  return selected.isEmpty() ? -1 : ListBox1->row(selected.front());
}

void TForm3::ListBox1DblClick() {
  // A double click with nothing selected keeps the dialog open.
  if (SelectedIndex() >= 0) accept();
}

void TForm3::showEvent(QShowEvent* event) {
  if (parentWidget()) FormLook::CentreOn(this, parentWidget()->window());
  QDialog::showEvent(event);
}
