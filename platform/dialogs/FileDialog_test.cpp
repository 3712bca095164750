// Our file dialogs, shown offscreen on folders that hold a FIFO, a link to
// it and files whose type only their content tells: the dialogs list and
// complete them without opening any (watched with inotify), and no one
// waits on the FIFO's read end.
#include "platform/dialogs/FileDialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "testsupport/OffscreenApplication.h"

namespace {

constexpr int kWaitMs = 20000;

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A folder with a FIFO, a link to it, files without a suffix that says
// their type, and a file of the widest size text ("1,024.00 MiB", sparse).
void FillFolder(const QString& folder) {
  const QByteArray fifo = QFile::encodeName(folder + "/fifo");
  ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
  ASSERT_EQ(symlink(fifo.constData(), QFile::encodeName(folder + "/link").constData()), 0);
  WriteFile(folder + "/picture", "\x89PNG\r\n\x1A\n");
  WriteFile(folder + "/notes", "plain text\n");
  WriteFile(folder + "/journal.xml", "<Journal/>");
  QFile big(folder + "/big.log");
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize((qint64{1} << 30) - 1));
}

// The names of the files opened or read in the watched folders (folders
// themselves are opened to list them and do not count).
class OpenWatch {
 public:
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK)) {}
  ~OpenWatch() { close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  void Watch(const QString& folder) {
    ASSERT_GE(inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS), 0);
  }

  QStringList Opened() {
    QStringList names;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(fd_, buffer, sizeof(buffer))) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if ((event->mask & IN_ISDIR) == 0 && event->len > 0) names << QString::fromLocal8Bit(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
    names.removeDuplicates();
    return names;
  }

 private:
  int fd_;
};

// Whether a reader holds (or waits on) the FIFO's read end: only then can
// a writer open it without blocking.
bool FifoHasReader(const QString& fifo) {
  const int fd = open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class FileDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::OffscreenApplication("platformdialogs_test"); }

  void SetUp() override {
    ASSERT_TRUE(shown_.isValid() && typed_.isValid());
    FillFolder(shown_.path());
    FillFolder(typed_.path());
  }

  // Waits until the dialog's model has listed `folder` and taken in what
  // it learnt of each entry (its icon and type included).
  static bool WaitForListing(QFileDialog& dialog, QSignalSpy& loaded, const QString& folder) {
    const auto listed = [&] {
      for (const QList<QVariant>& args : loaded) {
        if (args.value(0).toString() == folder) return true;
      }
      return false;
    };
    return QTest::qWaitFor(listed, kWaitMs) && dialog.isVisible();
  }

  QTemporaryDir shown_;
  QTemporaryDir typed_;
};

TEST_F(FileDialogTest, ListingAndCompletingOpenNoFile) {
  for (const FileDialog::Mode mode : {FileDialog::Mode::kOpen, FileDialog::Mode::kSave}) {
    OpenWatch watch;
    watch.Watch(shown_.path());
    watch.Watch(typed_.path());
    const std::unique_ptr<QFileDialog> dialog = FileDialog::Create(nullptr, mode, "Open", shown_.path());
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog->show();
    ASSERT_TRUE(WaitForListing(*dialog, loaded, shown_.path()));
    // The files are listed, with the type their names tell.
    const QModelIndex picture = model->index(shown_.path() + "/picture");
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(model->type(picture).toStdString(), "File");
    EXPECT_EQ(model->type(model->index(shown_.path() + "/journal.xml")).toStdString(), "XML File");
    // The detail view shows the size, type and date of each file whole.
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const QAbstractItemView* view = tree;  // where the hint of a column is public
    for (const int column : {1, 2, 3}) {
      EXPECT_LE(view->sizeHintForColumn(column), tree->header()->sectionSize(column)) << "column " << column;
    }
    EXPECT_LE(tree->header()->length(), tree->viewport()->width());

    // A path typed into the name box: the completer lists its folder.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, typed_.path() + "/p");
    ASSERT_TRUE(WaitForListing(*dialog, loaded, typed_.path()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return name->completer()->popup()->isVisible(); }, kWaitMs));

    EXPECT_EQ(watch.Opened().join(u' ').toStdString(), "");
    EXPECT_FALSE(FifoHasReader(shown_.path() + "/fifo"));
    EXPECT_FALSE(FifoHasReader(typed_.path() + "/fifo"));
    EXPECT_TRUE(dialog->grab().save(QStringLiteral(DIALOGS_ARTIFACT_DIR "/file_dialog_%1.png")
                                        .arg(mode == FileDialog::Mode::kOpen ? "open" : "save")));
  }
}

// Runs `dialog` (which shows a modal file dialog) while `answer` acts on it.
QString Answer(const std::function<QString()>& dialog, const std::function<void(QFileDialog&)>& answer) {
  QTimer::singleShot(0, [&answer] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    answer(*shown);
  });
  return dialog();
}

void Type(QFileDialog& dialog, const QString& text) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(text);
  QTest::keyClick(name, Qt::Key_Return);
}

TEST_F(FileDialogTest, OpenAndSaveGiveTheChosenPathAndNothingWhenCancelled) {
  const QString folder = shown_.path();
  EXPECT_EQ(Answer([&] { return FileDialog::GetOpenFileName(nullptr, "Open", folder); },
                   [](QFileDialog& d) { Type(d, QStringLiteral("notes")); }),
            folder + "/notes");
  EXPECT_EQ(Answer([&] { return FileDialog::GetSaveFileName(nullptr, "Save", folder); },
                   [](QFileDialog& d) { Type(d, QStringLiteral("new.cfg")); }),
            folder + "/new.cfg");
  EXPECT_EQ(Answer([&] { return FileDialog::GetOpenFileName(nullptr, "Open", folder); },
                   [](QFileDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }),
            QString());
  // Open takes existing files only: a name that is not there is refused
  // in a message, and the dialog stays until it is cancelled.
  QString refusal;
  EXPECT_EQ(Answer([&] { return FileDialog::GetOpenFileName(nullptr, "Open", folder); },
                   [&refusal](QFileDialog& d) {
                     QTimer::singleShot(0, [&refusal] {
                       auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                       ASSERT_NE(box, nullptr);
                       refusal = box->text();
                       box->accept();
                     });
                     Type(d, QStringLiteral("missing"));
                     EXPECT_TRUE(d.isVisible());
                     d.reject();
                   }),
            QString());
  EXPECT_TRUE(refusal.contains(QStringLiteral("missing"))) << refusal.toStdString();
}

}  // namespace
