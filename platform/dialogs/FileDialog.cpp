#include "platform/dialogs/FileDialog.h"

#include <QFileDialog>

#include "platform/dialogs/PlainFileIconProvider.h"

namespace {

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
