#include "platform/dialogs/FileDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>

#include "platform/dialogs/PlainFileIconProvider.h"

namespace {

// The columns of the dialog's detail view.
enum Column { kName, kSize, kType, kDate };

// The widest texts the Size, Type and Date columns show, as the dialog's
// model writes them: a size just under each unit's next, a time late on the
// 28th of every month, the types of PlainFileIconProvider with a 4-letter
// suffix.
QStringList SizeSamples() {
  QStringList samples;
  const QLocale locale = QLocale::system();
  qint64 next_unit = 1024;
  for (int unit = 0; unit < 5; ++unit, next_unit *= 1024) samples << locale.formattedDataSize(next_unit - 1);
  return samples;
}

QStringList DateSamples() {
  QStringList samples;
  const QLocale locale = QLocale::system();
  for (int month = 1; month <= 12; ++month) {
    samples << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
  }
  return samples;
}

QStringList TypeSamples() {
  return {QStringLiteral("Drive"), QStringLiteral("Folder"), QStringLiteral("Shortcut"), QStringLiteral("HTML File")};
}

// Widens the Size, Type and Date columns of the detail view to show their
// widest texts whole (never narrows what the user's stored layout gave
// them), and the dialog by what its view then lacks, within the screen. The
// view's width is known once the dialog is laid out for showing.
void ShowColumnsWhole(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  QHeaderView* header = view->header();
  // A text's width in a cell of the view, margins included, measured as
  // the view's delegate measures its items.
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.features = QStyleOptionViewItem::HasDisplay;
  auto cell_width = [&](const QString& text) {
    option.text = text;
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
  };
  const struct {
    Column column;
    QStringList samples;
  } columns[] = {{kSize, SizeSamples()}, {kType, TypeSamples()}, {kDate, DateSamples()}};
  for (const auto& c : columns) {
    int width = std::max(header->sectionSize(c.column), header->sectionSizeHint(c.column));
    for (const QString& text : c.samples) width = std::max(width, cell_width(text));
    header->resizeSection(c.column, width);
  }

  const int room = view->width() - 2 * view->frameWidth() -
                   view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
  const int lacking = header->length() - room;
  if (lacking <= 0) return;
  int width = dialog.width() + lacking;
  const QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) width = std::min(width, screen->availableGeometry().width());
  dialog.resize(std::max(width, dialog.width()), dialog.height());
}

// Holds the provider for the dialog below: as its first base, it is built
// before the dialog's model and destroyed after it (the model's gatherer
// thread calls the provider; the dialog does not own it).
struct ProviderHolder {
  PlainFileIconProvider provider;
};

class PlainFileDialog : private ProviderHolder, public QFileDialog {
 public:
  PlainFileDialog(QWidget* parent, const QString& caption, const QString& directory)
      : QFileDialog(parent, caption, directory) {
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(&provider);
  }

 protected:
  // The first showing widens the dialog before it is placed.
  void showEvent(QShowEvent* event) override {
    if (!widened_) ShowColumnsWhole(*this);
    widened_ = true;
    QFileDialog::showEvent(event);
  }

 private:
  bool widened_ = false;
};

}  // namespace

std::unique_ptr<QFileDialog> FileDialog::Create(QWidget* parent, Mode mode, const QString& caption,
                                                const QString& directory) {
  std::unique_ptr<QFileDialog> dialog = std::make_unique<PlainFileDialog>(parent, caption, directory);
  if (mode == Mode::kOpen) {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  }
  return dialog;
}

QString FileDialog::GetOpenFileName(QWidget* parent, const QString& caption,
                                    const QString& directory) {
  return Run(parent, Mode::kOpen, caption, directory);
}

QString FileDialog::GetSaveFileName(QWidget* parent, const QString& caption,
                                    const QString& directory) {
  return Run(parent, Mode::kSave, caption, directory);
}

QString FileDialog::Run(QWidget* parent, Mode mode, const QString& caption,
                        const QString& directory) {
  const std::unique_ptr<QFileDialog> dialog = Create(parent, mode, caption, directory);
  if (dialog->exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog->selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}
