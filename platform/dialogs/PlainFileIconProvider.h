// PlainFileIconProvider gives a file dialog its icons and type texts from
// the kind of an entry alone (drive, folder, file, link), never from its
// content. Qt's own provider asks the MIME database, which opens and reads
// any regular file whose name it cannot place: on the window's thread, for
// every file a dialog lists or completes, so a file whose read blocks
// (/proc/kmsg) froze the window for good.
#ifndef POSBRIDGE_PLATFORM_DIALOGS_PLAINFILEICONPROVIDER_H_
#define POSBRIDGE_PLATFORM_DIALOGS_PLAINFILEICONPROVIDER_H_

#include <QFileIconProvider>

class PlainFileIconProvider : public QFileIconProvider {
 public:
  PlainFileIconProvider() = default;

  using QFileIconProvider::icon;
  // The folder, drive or file icon of the style.
  QIcon icon(const QFileInfo& info) const override;
  // "Drive", "Folder", "Shortcut" or "File" ("TXT File" for a name with a
  // suffix), as the platform's file dialogs name them.
  QString type(const QFileInfo& info) const override;
};

#endif  // POSBRIDGE_PLATFORM_DIALOGS_PLAINFILEICONPROVIDER_H_
