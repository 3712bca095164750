/*
 * Builds the dialog's two labelled edit fields and a column of four buttons, and turns the button
 * clicks into the Find and Replace signals. The dialog does no searching itself: its owner reads
 * the two texts through the accessors when a signal arrives. The dialog is kept between openings,
 * so the texts stay as last typed.
 */
#include "designer/app/ReplaceDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReplaceDialog1"));
  setWindowTitle(QStringLiteral("Replace"));
  // Modeless, so the main window's text can still be edited while the dialog is open.
  setModal(false);

  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("FindText"));
  replace_ = new QLineEdit(this);
  replace_->setObjectName(QStringLiteral("ReplaceText"));
  auto* labels = new QGridLayout;
  auto* find_label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  // With the buddy set, the label's ampersand key (Alt+N, and Alt+P below) moves the focus into
  // its field.
  find_label->setBuddy(find_);
  auto* replace_label = new QLabel(QStringLiteral("Re&place with:"), this);
  replace_label->setBuddy(replace_);
  labels->addWidget(find_label, 0, 0);
  labels->addWidget(find_, 0, 1);
  labels->addWidget(replace_label, 1, 0);
  labels->addWidget(replace_, 1, 1);

  auto button = [this](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    // No button becomes the default just by taking focus, so Enter keeps going to Find Next, which
    // is made the default below.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* find_next = button("&Find Next", "FindNext");
  find_next->setDefault(true);
  QPushButton* replace = button("&Replace", "ReplaceOne");
  QPushButton* replace_all = button("Replace &All", "ReplaceAll");
  QPushButton* cancel = button("Cancel", "Cancel");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {find_next, replace, replace_all, cancel}) buttons->addWidget(b);
  // The stretch keeps the buttons packed at the top of their column.
  buttons->addStretch();

  auto* layout = new QGridLayout(this);
  layout->addLayout(labels, 0, 0);
  layout->addLayout(buttons, 0, 1);

  connect(find_next, &QPushButton::clicked, this, &ReplaceDialog::Find);
  connect(replace, &QPushButton::clicked, this, &ReplaceDialog::Replace);
  connect(replace_all, &QPushButton::clicked, this, &ReplaceDialog::Replace);
  // reject only hides the dialog; the widgets stay, and so do the texts in the fields.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString ReplaceDialog::FindText() const { return find_->text(); }
void ReplaceDialog::SetFindText(const QString& text) { find_->setText(text); }
QString ReplaceDialog::ReplaceText() const { return replace_->text(); }
void ReplaceDialog::SetReplaceText(const QString& text) { replace_->setText(text); }
