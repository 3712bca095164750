/*
 * Builds the designer's main window as a splitter: the left panel chooses a file and shows bytes
 * in a memo, and the right panel lists regex primitives and a database table's columns to drag
 * onto the memo. A double click on a file hands the file name and the form itself to run_.Run;
 * ServeEvents keeps events flowing during a call and turns a pending close into a stop request, as
 * Esc does through the application-wide event filter. A list item dropped on the memo becomes a
 * TemplateFragment result that replaces the selection, with ChooseType and ChooseFixedLength
 * showing Form3 and Form2. Settings are restored in the constructor and saved on close.
 */
#include "designer/app/TMainForm.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>

#include <algorithm>

#include "designer/ByteSearch.h"
#include "designer/FormStorage.h"
#include "designer/ModelList.h"
#include "designer/SampleReceipt.h"
#include "designer/app/Anchors.h"
#include "platform/memo/qt/ByteMemo.h"
#include "designer/app/DataLinkDialog.h"
#include "designer/app/DirectoryListBox.h"
#include "designer/app/DragListBox.h"
#include "designer/app/DriveComboBox.h"
#include "designer/app/FileListBox.h"
#include "designer/app/FilterComboBox.h"
#include "designer/app/FormLook.h"
#include "designer/app/ReplaceDialog.h"
#include "designer/app/TForm2.h"
#include "designer/app/TForm3.h"
#include "platform/registry/RegistryOperation.h"
#include "platform/text/AnsiText.h"

namespace {

constexpr int kLeftWidth = FormStorage::kDefaultLeftPanelWidth;
constexpr int kSplitterWidth = 3;
// The right panel's design width: what the client width leaves after the default left width and
// the handle.
constexpr int kRightWidth = TMainForm::kClientWidth - kLeftWidth - kSplitterWidth;
// The splitter leaves each panel at least this wide.
constexpr int kMinPanelWidth = 30;

// Names the widget and returns the same pointer, so creating, naming and assigning fit one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* Label(const char* text, const char* name, QWidget* parent, Anchors& anchors, int x, int y) {
  auto* label = Named(new QLabel(QString::fromLatin1(text), parent), name);
  // adjustSize first, so the rectangle handed to Place is the text's own size in the form font.
  label->adjustSize();
  anchors.Place(label, QRect(QPoint(x, y), label->size()));
  return label;
}

QString FromAnsi(const std::string& s) { return QString::fromStdString(platform::AnsiToUtf8(s)); }

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Maskwright"));
  setFont(FormLook::SansFont());
  FormLook::Paint(this);
  setMinimumSize(kMinWidth, kMinHeight);

  LeftPanel = Named(new QWidget, "LeftPanel");
  RightPanel = Named(new QWidget, "RightPanel");
  for (QWidget* panel : {LeftPanel, RightPanel}) {
    FormLook::Paint(panel);
    // Together with setChildrenCollapsible(false) below, no drag can make a panel narrower than
    // kMinPanelWidth.
    panel->setMinimumWidth(kMinPanelWidth);
  }
  RxSplitter1 = Named(new QSplitter(Qt::Horizontal, this), "RxSplitter1");
  RxSplitter1->setHandleWidth(kSplitterWidth);
  RxSplitter1->setChildrenCollapsible(false);
  RxSplitter1->addWidget(LeftPanel);
  RxSplitter1->addWidget(RightPanel);
  // Extra width from resizing the window goes to the right panel; the left one keeps its width.
  RxSplitter1->setStretchFactor(0, 0);
  RxSplitter1->setStretchFactor(1, 1);
  setCentralWidget(RxSplitter1);
  // Design sizes to start from; showEvent replaces them with a restored width, if there is one.
  LeftPanel->resize(kLeftWidth, kClientHeight);
  RightPanel->resize(kRightWidth, kClientHeight);

  // The panels are built before the menus, since BuildMenus connects its actions to Memo1 and the
  // loop below needs all four combo boxes.
  BuildLeftPanel();
  BuildRightPanel();
  for (QComboBox* box : std::initializer_list<QComboBox*>{DriveComboBox1, FilterComboBox1, ComboBox1, ComboBox2}) {
    FormLook::DropDownList(box);
  }
  BuildMenus();
  // The client area gets the design size, and the menu bar's height is added on top of it.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

  Form2 = new TForm2(this);
  Form3 = new TForm3(this);
  // FormCreate fills the model box before RestoreState runs, since a stored model index is taken
  // only when it lies within the filled list.
  FormCreate();
  RestoreState();
  // The filter is installed on the whole application, so a key sent to any widget, the memo
  // included, reaches eventFilter first; the destructor removes it again.
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() { qApp->removeEventFilter(this); }

void TMainForm::BuildLeftPanel() {
  auto* anchors = new Anchors(LeftPanel, QSize(kLeftWidth, kClientHeight));
  using A = Anchors;
  DriveComboBox1 = Named(new DriveComboBox(LeftPanel), "DriveComboBox1");
  anchors->Place(DriveComboBox1, QRect(5, 10, 251, 19));
  DirectoryListBox1 = Named(new DirectoryListBox(LeftPanel), "DirectoryListBox1");
  anchors->Place(DirectoryListBox1, QRect(5, 35, 251, 166));
  FilterComboBox1 = Named(new FilterComboBox(QString::fromLatin1(kFileFilter), LeftPanel), "FilterComboBox1");
  anchors->Place(FilterComboBox1, QRect(260, 10, 251, 21), A::kLeft | A::kRight | A::kTop);
  FileListBox1 = Named(new FileListBox(LeftPanel), "FileListBox1");
  anchors->Place(FileListBox1, QRect(260, 35, 251, 166), A::kLeft | A::kRight | A::kTop);
  Label5 = Label("Select filter:", "Label5", LeftPanel, *anchors, 5, 210);
  CheckBox1 = Named(new QCheckBox(QStringLiteral("Dos to windows"), LeftPanel), "CheckBox1");
  anchors->Place(CheckBox1, QRect(400, 210, 107, 17), A::kRight | A::kTop);
  ComboBox1 = Named(new QComboBox(LeftPanel), "ComboBox1");
  ComboBox1->setFont(FormLook::CourierFont(11));
  anchors->Place(ComboBox1, QRect(5, 230, 506, 21), A::kLeft | A::kRight | A::kTop);
  Memo1 = Named(new ByteMemo(LeftPanel), "Memo1");
  Memo1->setFont(FormLook::CourierFont(13));
  anchors->Place(Memo1, QRect(5, 255, 506, 250), A::kLeft | A::kTop | A::kRight | A::kBottom);
  DragListBox::AcceptDrops(Memo1);
  Button3 = Named(new QPushButton(QStringLiteral("Default font"), LeftPanel), "Button3");
  anchors->Place(Button3, QRect(8, 514, 75, 25), A::kLeft | A::kBottom);
  Button2 = Named(new QPushButton(QStringLiteral("Taiwan font"), LeftPanel), "Button2");
  anchors->Place(Button2, QRect(86, 514, 75, 25), A::kLeft | A::kBottom);

  // The file chooser's links: drive -> folder -> files, filter -> files.
  connect(DriveComboBox1, &DriveComboBox::DriveChosen, DirectoryListBox1, &DirectoryListBox::SetDirectory);
  // A new folder both refills the file list and keeps the drive box showing that folder's drive.
  connect(DirectoryListBox1, &DirectoryListBox::DirectoryChanged, this, [this](const QString& dir) {
    FileListBox1->SetDirectory(dir);
    DriveComboBox1->ShowDriveOf(dir);
  });
  connect(FilterComboBox1, &FilterComboBox::MaskChanged, FileListBox1, &FileListBox::SetMask);
  connect(FileListBox1, &FileListBox::DblClick, this, &TMainForm::FileListBox1DblClick);
  connect(Button2, &QPushButton::clicked, this, [this] { Memo1->SetCharset(MemoCodec::Charset::kBig5); });
  connect(Button3, &QPushButton::clicked, this, [this] { Memo1->SetCharset(MemoCodec::Charset::kDefault); });
  // Starts in the working folder; RestoreState may then move it to the stored one.
  DirectoryListBox1->SetDirectory(QDir::currentPath());
}

void TMainForm::BuildRightPanel() {
  auto* anchors = new Anchors(RightPanel, QSize(kRightWidth, kClientHeight));
  using A = Anchors;
  Label2 = Label("Regular expression primitives:", "Label2", RightPanel, *anchors, 4, 5);
  ListBox1 = Named(new DragListBox(RightPanel), "ListBox1");
  for (const char* primitive : TemplateFragment::kPrimitives) ListBox1->addItem(QString::fromLatin1(primitive));
  // Turning sorting on after filling sorts the existing items, so the list shows primitives
  // alphabetically, not in kPrimitives order.
  ListBox1->setSortingEnabled(true);
  anchors->Place(ListBox1, QRect(5, 20, 305, 56), A::kLeft | A::kRight | A::kTop);
  Label6 = Label("Table:", "Label6", RightPanel, *anchors, 8, 85);
  ComboBox2 = Named(new QComboBox(RightPanel), "ComboBox2");
  anchors->Place(ComboBox2, QRect(5, 105, 305, 21), A::kLeft | A::kRight | A::kTop);
  Label1 = Label("Param to storage:", "Label1", RightPanel, *anchors, 5, 135);
  ListBox = Named(new DragListBox(RightPanel), "ListBox");
  ListBox->setSortingEnabled(true);
  // Click focus only: Tab does not stop on the column list.
  ListBox->setFocusPolicy(Qt::ClickFocus);
  anchors->Place(ListBox, QRect(5, 155, 305, 386), A::kLeft | A::kRight | A::kTop | A::kBottom);
  for (DragListBox* list : {ListBox, ListBox1}) {
    DragListBox::AcceptDrops(list);
    // The sender is captured so ListBoxEndDrag can tell a column name from a primitive.
    connect(list, &DragListBox::EndDrag, this, [this, list](QWidget* target) { ListBoxEndDrag(list, target); });
  }
  // activated fires on a user's pick, even of the same table, but not on the setCurrentIndex in
  // LoadTableNames, which calls ComboBox2Change itself.
  connect(ComboBox2, &QComboBox::activated, this, &TMainForm::ComboBox2Change);
}

void TMainForm::BuildMenus() {
  Loaddatabase1 = Named(menuBar()->addAction(QStringLiteral("Load database")), "Loaddatabase1");
  SupportedPOS1 = Named(menuBar()->addAction(QStringLiteral("Supported POS")), "SupportedPOS1");
  connect(Loaddatabase1, &QAction::triggered, this, &TMainForm::Loaddatabase1Click);
  connect(SupportedPOS1, &QAction::triggered, this, &TMainForm::SupportedPOS1Click);

  // The standard edit actions ("Edit" category): caption, shortcut, hint
  // (short|long).
  struct Edit {
    QAction** action;
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    const char* hint;
  };
  const Edit edits[] = {
      {&EditUndo1, "EditUndo1", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "Undo|Reverts the last action"},
      {&EditCut1, "EditCut1", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X),
       "Cut|Cuts the selection and puts it on the Clipboard"},
      {&EditCopy1, "EditCopy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C),
       "Copy|Copies the selection and puts it on the Clipboard"},
      {&EditPaste1, "EditPaste1", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "Paste|Inserts Clipboard contents"},
      {&EditDelete1, "EditDelete1", "&Delete", QKeySequence(Qt::Key_Delete), "Delete|Erases the selection"},
      {&EditSelectAll1, "EditSelectAll1", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A),
       "Select All|Selects the entire document"},
  };
  for (const Edit& e : edits) {
    *e.action = Named(new QAction(QString::fromLatin1(e.caption), this), e.name);
    (*e.action)->setShortcut(e.shortcut);
    // The text before '|' becomes the tool tip and the text after it the status tip; each hint
    // above holds exactly one '|', so hint[1] exists.
    const QStringList hint = QString::fromLatin1(e.hint).split(u'|');
    (*e.action)->setToolTip(hint[0]);
    (*e.action)->setStatusTip(hint[1]);
  }
  // The edit actions act on the memo alone.
  connect(EditUndo1, &QAction::triggered, Memo1, &ByteMemo::undo);
  connect(EditCut1, &QAction::triggered, Memo1, &ByteMemo::cut);
  connect(EditCopy1, &QAction::triggered, Memo1, &ByteMemo::copy);
  connect(EditPaste1, &QAction::triggered, Memo1, &ByteMemo::paste);
  connect(EditDelete1, &QAction::triggered, Memo1, &ByteMemo::DeleteSelection);
  connect(EditSelectAll1, &QAction::triggered, Memo1, &ByteMemo::selectAll);

  Mark1 = Named(new QAction(QStringLiteral("Mark"), this), "Mark1");
  Findreplace1 = Named(new QAction(QStringLiteral("Find && replace"), this), "Findreplace1");
  Findreplace1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  // With this context, Ctrl+R fires only while the focus is inside Memo1, the widget the action is
  // added to.
  Findreplace1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Memo1->addAction(Findreplace1);
  connect(Mark1, &QAction::triggered, this, &TMainForm::Mark1Click);
  connect(Findreplace1, &QAction::triggered, this, &TMainForm::Findreplace1Click);

  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  PopupMenu1->addAction(EditUndo1);
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({EditCut1, EditCopy1, EditPaste1, EditDelete1});
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(EditSelectAll1);
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({Mark1, Findreplace1});
  // A custom policy, so the menu is shown by PopupMenu1Popup, which sets each item's state first.
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, &TMainForm::PopupMenu1Popup);

  // Created once, so its texts persist between openings and are what SaveState stores.
  ReplaceDialog1 = new ReplaceDialog(this);
  connect(ReplaceDialog1, &ReplaceDialog::Find, this, &TMainForm::ReplaceDialog1Find);
  connect(ReplaceDialog1, &ReplaceDialog::Replace, this, &TMainForm::ReplaceDialog1Replace);
}

// ---- Start-up, keys, the decode run, "Supported POS" ----

void TMainForm::FormCreate() {
  for (const std::string& item : ModelList::Items()) ComboBox1->addItem(FromAnsi(item));
  // -1 leaves no model chosen, so SelectedModel gives -1 until the user or RestoreState picks one.
  ComboBox1->setCurrentIndex(-1);
  Memo1->SetBytes(SampleReceipt::Text());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The form sees every key first: Esc stops a decode, and goes on.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys sent to other windows, such as the replace dialog or Form2 and Form3, do not stop a
    // run.
    if (widget && widget->window() == this) run_.RequestStop();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FileListBox1DblClick() {
  // The file chooser is disabled for the length of the run, so the events the run processes cannot
  // start a second run or change the folder, filter or file.
  QWidget* const chooser[] = {FileListBox1, FilterComboBox1, DirectoryListBox1, DriveComboBox1};
  for (QWidget* w : chooser) w->setEnabled(false);
  // The destructor re-enables all four widgets on every way out of this method, exceptions
  // included.
  struct Enable {
    QWidget* const (&widgets)[4];
    ~Enable() {
      for (QWidget* w : widgets) w->setEnabled(true);
    }
  } enable{chooser};

  Memo1->clear();
  // The run's lines are not one undo step each.
  Memo1->setUndoRedoEnabled(false);
  // Undo is turned back on when the method ends, however it ends.
  struct Undo {
    ByteMemo* memo;
    ~Undo() { memo->setUndoRedoEnabled(true); }
  } undo{Memo1};
  // The check box is read once, as it stands when the run starts.
  run_.Run(FileListBox1->FileName().toStdString(), CheckBox1->isChecked(), *this);
}

// The model box's row, -1 when no model is chosen.
int TMainForm::SelectedModel() { return ComboBox1->currentIndex(); }

void TMainForm::AppendText(const std::string& bytes) { Memo1->AppendBytes(bytes); }

void TMainForm::ServeEvents() {
  // Handles all pending events, so the window repaints and Esc or a close can arrive during a run;
  // a close that has arrived becomes a stop request.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (closing_) run_.RequestStop();
}

void TMainForm::SupportedPOS1Click() {
  QString text = FromAnsi(ModelList::SupportedPosText());
  // CR LF line ends become single newlines for the box.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(QMessageBox::Information, SupportedPOS1->text(), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("SupportedPOSBox"));
  box.exec();
}

// ---- Template building ----

void TMainForm::PopupMenu1Popup(QPoint pos) {
  const std::string selection = Memo1->SelBytes();
  // Mark is shown only when MarkRun accepts the selection, the same test Mark1Click makes again.
  Mark1->setVisible(TemplateFragment::MarkRun(selection).has_value());
  const bool selected = !selection.empty();
  // Each edit item is enabled only when it can act now: undo when there is history, cut, copy and
  // delete when bytes are selected, paste when there is something to paste.
  EditUndo1->setEnabled(Memo1->isUndoAvailable());
  EditCut1->setEnabled(selected);
  EditCopy1->setEnabled(selected);
  EditDelete1->setEnabled(selected);
  EditPaste1->setEnabled(Memo1->canPaste());
  EditSelectAll1->setEnabled(!Memo1->isEmpty());
  // customContextMenuRequested gives pos in the viewport's coordinates, so it is mapped from
  // there.
  PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos));
}

void TMainForm::Mark1Click() {
  const std::optional<std::string> text = TemplateFragment::MarkRun(Memo1->SelBytes());
  // A selection that MarkRun does not accept is left as it is.
  if (text) Memo1->ReplaceSelection(*text);
}

void TMainForm::Findreplace1Click() {
  // show alone would leave an already open dialog behind the main window; raise and activateWindow
  // bring it forward with the focus.
  ReplaceDialog1->show();
  ReplaceDialog1->raise();
  ReplaceDialog1->activateWindow();
}

void TMainForm::ReplaceDialog1Find() {
  // The find text is turned into bytes the way the memo encodes them, so the case-insensitive
  // search runs on the same encoding as the text.
  const std::string find = Memo1->Bytes(ReplaceDialog1->FindText());
  const std::optional<size_t> at = ByteSearch::FindNoCase(Memo1->text().bytes(), find);
  // With no match the selection stays as it was.
  if (at) Memo1->SelectBytes(*at, find.size());
}

void TMainForm::ReplaceDialog1Replace() {
  // Replace and Replace All both replace every match, in one step through ReplaceAll.
  Memo1->ReplaceAll(ByteSearch::ReplaceAllNoCase(Memo1->text().bytes(), Memo1->Bytes(ReplaceDialog1->FindText()),
                                                 Memo1->Bytes(ReplaceDialog1->ReplaceText())));
}

std::optional<int> TMainForm::ChooseType() {
  // Form3 accepts only with an item selected, so an accepted result is a row of 0 or more.
  if (Form3->exec() != QDialog::Accepted) return std::nullopt;
  return Form3->SelectedIndex();
}

std::optional<bool> TMainForm::ChooseFixedLength() {
  // nullopt when cancelled; otherwise true for "Fixed length".
  if (Form2->exec() != QDialog::Accepted) return std::nullopt;
  return Form2->FixedLength();
}

void TMainForm::ListBoxEndDrag(DragListBox* sender, QWidget* target) {
  QListWidgetItem* item = sender->currentItem();
  // A drag can end anywhere; only a selected item dropped on the memo builds a fragment.
  if (!item || !item->isSelected() || target != Memo1) return;
  // The byte length of the memo's selection goes to the fragment builder; the fragment then
  // replaces that selection.
  const size_t length = Memo1->SelBytes().size();
  const std::string text = Memo1->Bytes(item->text());
  // Column names from ListBox make field fragments, primitives from ListBox1 make primitive
  // fragments; nullopt leaves the text unchanged.
  const std::optional<std::string> fragment =
      sender == ListBox ? TemplateFragment::FieldFragment(text, length, *this)
                        : TemplateFragment::PrimitiveFragment(text, length, *this);
  if (fragment) Memo1->ReplaceSelection(*fragment);
  // The keys go to the text the item was dropped on, not to the list the
  // press on the item gave the focus to.
  Memo1->setFocus();
}

// ---- Database ----

void TMainForm::Loaddatabase1Click() {
  // Tables are reloaded only when the connection dialog is accepted.
  if (PromptConnectionString()) LoadTableNames();
}

bool TMainForm::PromptConnectionString() {
  // The dialog starts from the last connection string.
  DataLinkDialog dialog(connection_, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  connection_ = dialog.Connection();
  // The password is kept only until LoadTableNames has used it once.
  password_ = dialog.TakePassword();
  return true;
}

void TMainForm::LoadTableNames() {
  // The connection string is the new one now: nothing of the database
  // before stays listed, whether or not this one opens.
  schema_.reset();
  ComboBox2->clear();
  ListBox->clear();
  auto schema = std::make_unique<DatabaseSchema>();
  const bool opened = schema->Open(connection_, password_);
  // The password is cleared right after the one Open that needs it, whether or not that Open
  // succeeded.
  password_.clear();
  // Tables is asked for only after a successful Open; either failure shows the schema's error.
  const std::optional<QStringList> tables = opened ? schema->Tables() : std::nullopt;
  if (!tables) {
    ShowError(schema->error());
    return;
  }
  // The schema is kept only when its tables could be listed, so ComboBox2Change finds none after a
  // failure.
  schema_ = std::move(schema);
  ComboBox2->addItems(*tables);
  // With no tables, the column list stays empty.
  if (ComboBox2->count() == 0) return;
  ComboBox2->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the first table's columns are loaded here.
  ComboBox2Change();
}

void TMainForm::ComboBox2Change() {
  ListBox->clear();
  // Before any database has loaded, the list is only cleared.
  if (!schema_) return;
  const std::optional<QStringList> columns = schema_->Columns(ComboBox2->currentText());
  // A failed column query leaves the list empty and shows why.
  if (!columns) {
    ShowError(schema_->error());
    return;
  }
  ListBox->addItems(*columns);
}

void TMainForm::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("ErrorBox"));
  box.exec();
}

// ---- Stored state ----

void TMainForm::RestoreState() {
  const FormStorage s = FormStorage::Load();
  ReplaceDialog1->SetFindText(FromAnsi(s.find_text));
  ReplaceDialog1->SetReplaceText(FromAnsi(s.replace_text));
  left_width_ = s.left_panel_width;
  CheckBox1->setChecked(s.dos_to_windows);
  // The stored values, in their order: Str, Index, Dir, Filter.
  connection_ = QString::fromStdString(s.connection);
  // A stored index is used only if it names an existing model; otherwise no model is chosen.
  ComboBox1->setCurrentIndex(s.model_index >= 0 && s.model_index < ComboBox1->count() ? s.model_index : -1);
  DirectoryListBox1->SetDirectory(QString::fromStdString(s.folder));  // a folder that is gone is ignored
  // An index out of range leaves no filter type, and Mask() then gives "*.*".
  FilterComboBox1->setCurrentIndex(s.filter_index >= 0 && s.filter_index < FilterComboBox1->count()
                                       ? s.filter_index
                                       : -1);
  if (s.placement) {
    // Without a primary screen the rectangle stays empty, and any stored position is taken.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect();
    const QRect frame(s.placement->left, s.placement->top, s.placement->width, s.placement->height);
    // The stored size is the inside's, raised to the minimum size when smaller.
    resize(frame.size().expandedTo(minimumSize()));
    // A stored frame off the available area keeps the window where it is, though the size still
    // applies: a frame at x 3000 on a screen 1920 wide does not intersect it, so no move is made.
    if (screen.isEmpty() || screen.intersects(frame)) {
      move(frame.topLeft());
      // Remembered so SaveState stores this corner even when the window is maximized before it is
      // ever shown normally.
      normal_corner_ = frame.topLeft();
    }
    // Maximizing after the resize and move leaves that normal geometry to return to.
    if (s.placement->state == FormStorage::kMaximized) setWindowState(Qt::WindowMaximized);
  }
}

bool TMainForm::SaveState() {
  FormStorage s;
  s.find_text = platform::Utf8ToAnsi(ReplaceDialog1->FindText().toStdString());
  s.replace_text = platform::Utf8ToAnsi(ReplaceDialog1->ReplaceText().toStdString());
  // The splitter's current left size; value gives 0 when the splitter has no sizes.
  s.left_panel_width = RxSplitter1->sizes().value(0);
  s.dos_to_windows = CheckBox1->isChecked();
  s.connection = connection_.toStdString();
  s.model_index = ComboBox1->currentIndex();
  s.folder = DirectoryListBox1->Directory().toStdString();
  s.filter_index = FilterComboBox1->currentIndex();
  // The place is the frame's outer corner, where RestoreState's move() puts
  // it back, and the size is the inside's, which its resize() gives back.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  const QPoint corner = NormalCorner();
  s.placement = FormStorage::Placement{corner.x(), corner.y(), normal.width(), normal.height(),
                                       isMaximized() ? FormStorage::kMaximized : FormStorage::kNormal};
  // Save's result decides whether closeEvent shows an error.
  return s.Save();
}

QPoint TMainForm::NormalCorner() const {
  // Not maximized: the frame's corner as it is now.
  if (!isMaximized()) return pos();
  if (normal_corner_) return *normal_corner_;
  // Never seen shown normally: the frame as it is now around the normal inside.
  return normalGeometry().topLeft() - (geometry().topLeft() - pos());
}

void TMainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // A window manager may draw a maximized window with other frame widths
  // (openbox drops the border), so the normal corner is kept as last seen.
  constexpr Qt::WindowStates kNotNormal = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
  // Only positions seen while the window is visible and in the normal state count; moves made
  // while maximizing are not taken.
  if (isVisible() && (windowState() & kNotNormal) == 0) normal_corner_ = pos();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // -1 means no restored width is pending, or it has already been applied.
  if (left_width_ < 0) return;
  // The panel width, once the splitter has its size.
  const int total = RxSplitter1->width() - RxSplitter1->handleWidth();
  // std::max keeps the upper bound from falling below the lower one on a narrow window. For
  // example, a stored 900 with a total of 797 becomes 767, leaving the right panel its 30.
  const int left = std::clamp(left_width_, kMinPanelWidth, std::max(kMinPanelWidth, total - kMinPanelWidth));
  RxSplitter1->setSizes({left, total - left});
  // Applied once only: later shows keep the width the user has dragged.
  left_width_ = -1;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // This close may arrive during a run's event processing; closing_ makes each later ServeEvents
  // ask for the stop again while the run winds down.
  closing_ = true;
  run_.RequestStop();
  // One registry operation: a lock another program holds is waited for
  // once, and the box says what stopped it.
  const platform::RegistryOperation operation;
  if (!SaveState()) {
    const QString why = QString::fromLocal8Bit(operation.reason());
    // An empty reason gives just the key and a full stop; otherwise ": " and the reason come
    // before the full stop.
    ShowError(QStringLiteral("The settings could not be stored under HKEY_CURRENT_USER\\%1%2.")
                  .arg(QString::fromLatin1(FormStorage::kKey), why.isEmpty() ? why : QStringLiteral(": ") + why));
  }
  // The modeless replace dialog is closed with the window rather than left open on its own.
  ReplaceDialog1->close();
  // The close always goes ahead, whether the settings were saved or not.
  event->accept();
}
