// TMainForm is the designer's main window, "Maskwright": the file chooser,
// the model list and "Dos to windows" with the text area on the left; the
// template primitives, the database tables and their columns on the right.
// A double click on a file decodes it into the text area; Esc stops a
// decode. Lists are dragged onto the text to build templates; the context
// menu of the text area marks runs and opens find and replace. The
// settings that survive a restart are read when the window is made and
// stored when it closes (FormStorage); settings that cannot be stored (a
// full disk, a hive that cannot be written) are said in the error box.
//
// The window does layout and wiring; the work is done by the designer
// library (DecodeRun, TemplateFragment, ByteSearch, DatabaseSchema, ...).
#ifndef POSBRIDGE_DESIGNER_APP_TMAINFORM_H_
#define POSBRIDGE_DESIGNER_APP_TMAINFORM_H_

#include <QMainWindow>
#include <memory>
#include <optional>

#include "designer/DatabaseSchema.h"
#include "designer/DecodeRun.h"
#include "designer/TemplateFragment.h"

class ByteMemo;
class DirectoryListBox;
class DragListBox;
class DriveComboBox;
class FileListBox;
class FilterComboBox;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class ReplaceDialog;
class TForm2;
class TForm3;

class TMainForm : public QMainWindow, private DecodeRun::Host, private TemplateFragment::Chooser {
  Q_OBJECT

 public:
  // The client area the layout was made for, and the smallest window.
  static constexpr int kClientWidth = 843;
  static constexpr int kClientHeight = 549;
  static constexpr int kMinWidth = 780;
  static constexpr int kMinHeight = 400;
  static constexpr const char* kFileFilter =
      "All files (*.*)|*.*|Log files(*.log)|*.log|Text files(*.txt)|*.txt";

  // Makes the window, then the program's two dialogs (created once, reused).
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The connection string kept (never with a password).
  const QString& ConnectionString() const { return connection_; }
  bool Running() const { return run_.running(); }

  QWidget* LeftPanel;
  QSplitter* RxSplitter1;
  QWidget* RightPanel;
  DriveComboBox* DriveComboBox1;
  DirectoryListBox* DirectoryListBox1;
  FilterComboBox* FilterComboBox1;
  FileListBox* FileListBox1;
  QLabel* Label5;
  QCheckBox* CheckBox1;
  QComboBox* ComboBox1;
  ByteMemo* Memo1;
  QPushButton* Button3;
  QPushButton* Button2;
  QLabel* Label2;
  DragListBox* ListBox1;
  QLabel* Label6;
  QComboBox* ComboBox2;
  QLabel* Label1;
  DragListBox* ListBox;
  QAction* Loaddatabase1;
  QAction* SupportedPOS1;
  QMenu* PopupMenu1;
  QAction* EditUndo1;
  QAction* EditCut1;
  QAction* EditCopy1;
  QAction* EditPaste1;
  QAction* EditDelete1;
  QAction* EditSelectAll1;
  QAction* Mark1;
  QAction* Findreplace1;
  ReplaceDialog* ReplaceDialog1;
  TForm2* Form2;
  TForm3* Form3;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLeftPanel();
  void BuildRightPanel();
  void BuildMenus();

  // Handlers.
  void FormCreate();
  void FileListBox1DblClick();
  void SupportedPOS1Click();
  void PopupMenu1Popup(QPoint pos);
  void Mark1Click();
  void Findreplace1Click();
  void ReplaceDialog1Find();
  void ReplaceDialog1Replace();
  void ListBoxEndDrag(DragListBox* sender, QWidget* target);
  void Loaddatabase1Click();
  bool PromptConnectionString();
  void LoadTableNames();
  void ComboBox2Change();

  // Stored state.
  void RestoreState();
  // False when the settings could not be stored.
  bool SaveState();
  // The outer corner of the frame of the window shown normally.
  QPoint NormalCorner() const;
  void ShowError(const QString& text);

  // DecodeRun::Host
  int SelectedModel() override;
  void AppendText(const std::string& bytes) override;
  void ServeEvents() override;
  // TemplateFragment::Chooser
  std::optional<int> ChooseType() override;
  std::optional<bool> ChooseFixedLength() override;

  DecodeRun run_;
  QString connection_;
  QString password_;  // typed in the data link dialog, for the next opening only
  std::unique_ptr<DatabaseSchema> schema_;
  bool closing_ = false;
  int left_width_ = -1;  // the stored panel width, until the window shows
  // Where the frame was when last seen shown normally (not maximized).
  std::optional<QPoint> normal_corner_;
};

#endif  // POSBRIDGE_DESIGNER_APP_TMAINFORM_H_
