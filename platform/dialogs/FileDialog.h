// FileDialog: the open and save dialogs of our programs. Each is Qt's own
// file dialog (never a native one, whose reading we could not rule) with a
// PlainFileIconProvider, so that nothing it lists, completes or selects is
// read: a FIFO, a device or a /proc file in a folder it shows, or a path
// typed into it, cannot block the window. The save dialog asks before it
// replaces a file. Each opens wide enough for its detail view to show the
// size, type and date of an entry whole, in the fonts at hand.
#ifndef POSBRIDGE_PLATFORM_DIALOGS_FILEDIALOG_H_
#define POSBRIDGE_PLATFORM_DIALOGS_FILEDIALOG_H_

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

class FileDialog {
 public:
  enum class Mode { kOpen, kSave };

  // A dialog of `mode` on `directory` (a folder, or a file to start on;
  // empty: the current folder), not yet shown.
  static std::unique_ptr<QFileDialog> Create(QWidget* parent, Mode mode,
                                             const QString& caption = QString(),
                                             const QString& directory = QString());

  // Runs the dialog modally: the chosen path, empty when cancelled. Open
  // takes an existing file only.
  static QString GetOpenFileName(QWidget* parent, const QString& caption = QString(),
                                 const QString& directory = QString());
  static QString GetSaveFileName(QWidget* parent, const QString& caption = QString(),
                                 const QString& directory = QString());

 private:
  static QString Run(QWidget* parent, Mode mode, const QString& caption,
                     const QString& directory);
};

#endif  // POSBRIDGE_PLATFORM_DIALOGS_FILEDIALOG_H_
