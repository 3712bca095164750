/*
 * Implements the main window. The constructor builds the menus, accelerators, tool bar and status
 * bar, then the three-pane splitter, and registers each pane with the document. Every command
 * action carries its id into OnCmdMsg, which tries the window's own commands, then the active
 * pane, then the document, then the application. UpdateEditCommands keeps Cut, Copy, Paste and
 * Undo in step with the active pane, and an application-wide event filter refreshes the lock
 * indicators. The destructor detaches the status sink and the signal connections, so teardown
 * cannot call back into a half-destroyed window.
 */
#include "viewer/app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <iterator>
#include <new>

#include "platform/file/RegularFile.h"
#include "viewer/EditText.h"
#include "viewer/app/CTallyviewApp.h"
#include "viewer/app/CheckedPrintDialog.h"
#include "viewer/app/CTallyviewDoc.h"
#include "viewer/app/CTallyviewView.h"
#include "viewer/app/Resource.h"
#include "viewer/app/TallyviewIcons.h"

namespace {

constexpr int kInitialWidth = 1020;
constexpr int kInitialHeight = 700;
constexpr int kPaneCount = 3;
constexpr int kInitialPaneSize = 100;

// Maps a key to a command id. Several keys may share one id, e.g. Ctrl+C and Ctrl+Insert both
// copy.
struct Accelerator {
  QKeyCombination key;
  int command;
};

// F6 and Shift+F6 have no menu item. They exist only here and reach OnNextPane through OnCmdMsg.
const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},       {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
    {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},  {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},      {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
    {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO}, {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},        {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},      {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE}, {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
    {QKeyCombination(Qt::Key_F7), ID_BUILD_PARSE},
    {QKeyCombination(Qt::Key_F8), ID_BUILD_SHOW_BLOCK_INFO},
};

// The status bar's indicator panes and the text each shows while its lock
// is on.
struct Indicator {
  const char* id;
  const char* text;
  // A pointer to the LockKeyState member to test, so UpdateKeyIndicators handles all three
  // indicators with one expression.
  bool LockKeyState::*lock;
};
// The order fixes the order of the labels in m_indicators. The static_assert in OnCreate ties the
// count to kIndicatorCount.
constexpr Indicator kIndicators[] = {
    {"ID_INDICATOR_CAPS", "CAP", &LockKeyState::caps},
    {"ID_INDICATOR_NUM", "NUM", &LockKeyState::num},
    {"ID_INDICATOR_SCRL", "SCRL", &LockKeyState::scroll},
};

// Status-bar prompts (and, after the newline, tool tips) of the commands.
const std::map<int, const char*>& Prompts() {
  // Built once, on first use. AddCommand splits at the newline: ID_APP_EXIT gets the status tip
  // "Quit the program" and the tool tip "Exit".
  static const std::map<int, const char*> prompts = {
      {ID_FILE_OPEN_XML_SOURCE, "Load a file into the source pane"},
      {ID_FILE_OPEN_PROTOCOL_LOG, "Import a protocol log into the source pane"},
      {ID_FILE_OPEN_VIEW_CONFIG, "Load a view configuration file"},
      {ID_FILE_SAVE_XML_SOURCE, "Save the source pane"},
      {ID_FILE_SAVE_VIEW_CONFIG, "Save the view configuration pane"},
      {ID_APP_EXIT, "Quit the program\nExit"},
      {ID_EDIT_UNDO, "Undo the last change\nUndo"},
      {ID_EDIT_CUT, "Move the selection to the clipboard\nCut"},
      {ID_EDIT_COPY, "Copy the selection to the clipboard\nCopy"},
      {ID_EDIT_PASTE, "Insert the clipboard's text\nPaste"},
      {ID_VIEW_TOOLBAR, "Show or hide the tool bar\nToggle ToolBar"},
      {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
      {ID_BUILD_PARSE, kParsePrompt},
      {ID_BUILD_SHOW_BLOCK_INFO, "Show or hide the block headings and database listing"},
      {ID_APP_ABOUT, "Show the program's version\nAbout"},
  };
  return prompts;
}

// Used both by the dialog's refusal callback and by OnFilePrint's own check, so both give the same
// two-line message.
QString PrintRefusal(const QString& file, const QString& reason) {
  return QStringLiteral("Cannot print to %1.\n%2").arg(file, reason);
}

}  // namespace

// resize must come before OnCreateClient, which divides the frame width among the panes. OnCreate
// must come before it too, since SetActiveView there reads the menu and tool-bar actions.
CMainFrame::CMainFrame(CTallyviewApp& app, CTallyviewDoc& doc) : m_app(app), m_doc(doc) {
  setObjectName(QStringLiteral("IDR_MAINFRAME"));
  setWindowIcon(TallyviewIcon());
  resize(kInitialWidth, kInitialHeight);
  OnCreate();
  OnCreateClient();
}

CMainFrame::~CMainFrame() {
  // The base class destroys the panes and gives up the focus after this
  // object is gone: nothing may call back into it then.
  m_doc.SetStatusSink(nullptr);
  // Builds the fixed-size About dialog. The dialog font is set first, and a DialogUnits made from
  // that font converts each position and size, so the layout follows the font. Object names keep
  // the resource identifiers.
  qApp->removeEventFilter(this);
  QObject::disconnect(qApp, nullptr, this, nullptr);
  for (CTallyviewView* pane : {m_pSourceView, m_pConfigView, m_pOutputView}) {
    QObject::disconnect(pane, nullptr, this, nullptr);
  }
}

void CMainFrame::OnCreate() {
  CreateMenus();
  CreateAccelerators();

  m_wndToolBar = new QToolBar(this);
  m_wndToolBar->setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
  m_wndToolBar->setIconSize(QSize(16, 15));
  m_wndToolBar->setMovable(true);
  m_wndToolBar->setFloatable(true);
  m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  // Tool buttons are actions separate from the menu items, so they sit in their own map, and
  // UpdateEditCommands enables both.
  for (const int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_APP_ABOUT}) {
    QAction* button = AddCommand(m_wndToolBar, QString(), id);
    button->setIcon(ToolBarIcon(id));
    m_toolButtons[id] = button;
  }
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);

  m_wndStatusBar = new QStatusBar(this);
  m_wndStatusBar->setObjectName(QStringLiteral("AFX_IDW_STATUS_BAR"));
  static_assert(std::size(kIndicators) == kIndicatorCount);
  for (int i = 0; i < kIndicatorCount; ++i) {
    auto* pane = new QLabel(m_wndStatusBar);
    pane->setObjectName(QString::fromLatin1(kIndicators[i].id));
    pane->setAlignment(Qt::AlignCenter);
    // Each indicator is as wide as its widest text, SCRL, plus a margin, so the bar does not shift
    // when a lock comes on.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
    m_wndStatusBar->addPermanentWidget(pane);
    m_indicators[i] = pane;
  }
  setStatusBar(m_wndStatusBar);
  m_wndStatusBar->showMessage(QStringLiteral("Ready"));
  // When a temporary message ends or is cleared, the bar shows Ready again instead of going blank.
  connect(m_wndStatusBar, &QStatusBar::messageChanged, this, [this](const QString& text) {
    if (text.isEmpty()) m_wndStatusBar->showMessage(QStringLiteral("Ready"));
  });
  // The lambda captures this, which is why the destructor sets the sink back to null.
  m_doc.SetStatusSink([this](const QString& text) { m_wndStatusBar->showMessage(text); });
  // This calls UpdateKeyIndicators at once, so the labels created above must already exist.
  SetLockKeyReader(ReadLockKeys);
  // Keys and coming to the front may change the locks.
  qApp->installEventFilter(this);
}

void CMainFrame::OnCreateClient() {
  m_wndSplitter = new QSplitter(Qt::Horizontal, this);
  m_wndSplitter->setObjectName(QStringLiteral("AFX_IDW_PANE_FIRST"));
  CTallyviewView* panes[kPaneCount];
  const char* names[kPaneCount] = {"m_pSourceView", "m_pConfigView", "m_pOutputView"};
  for (int column = 0; column < kPaneCount; ++column) {
    panes[column] = new CTallyviewView(m_wndSplitter);
    panes[column]->setObjectName(QString::fromLatin1(names[column]));
    panes[column]->resize(kInitialPaneSize, kInitialPaneSize);
    m_wndSplitter->addWidget(panes[column]);
    // AddView ties each pane to the document. copyAvailable and undoAvailable keep the edit
    // commands current as the text changes.
    m_doc.AddView(panes[column]);
    connect(panes[column], &ByteMemo::copyAvailable, this, &CMainFrame::UpdateEditCommands);
    connect(panes[column], &ByteMemo::undoAvailable, this, &CMainFrame::UpdateEditCommands);
  }
  // The column order fixes the roles: 0 is the source, 1 the configuration, 2 the report.
  m_pSourceView = panes[0];
  m_pConfigView = panes[1];
  m_pOutputView = panes[2];
  m_pConfigView->SetGotoOnDblClk(true);
  connect(m_pConfigView, &CTallyviewView::gotoFunction, this, &CMainFrame::OnGotoFunction);

  // With the initial 1020-pixel width, 1020 / 3 gives each pane 340 pixels.
  const int width = frameGeometry().width() / kPaneCount;
  m_wndSplitter->setChildrenCollapsible(true);
  m_wndSplitter->setSizes(QList<int>(kPaneCount, width));
  setCentralWidget(m_wndSplitter);

  // Only focus landing on one of the three panes changes the active pane. Focus moving to menus or
  // dialogs leaves the last pane in charge.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (CTallyviewView* pane : {m_pSourceView, m_pConfigView, m_pOutputView}) {
      if (now == pane) SetActiveView(pane);
    }
  });
  SetActiveView(m_pSourceView);
}

QAction* CMainFrame::AddCommand(QWidget* menu, const QString& text, int id) {
  // The action is parented to its menu or tool bar. Its commandId property records which command
  // it runs.
  auto* action = new QAction(text, menu);
  action->setProperty("commandId", id);
  const auto prompt = Prompts().find(id);
  if (prompt != Prompts().end()) {
    const QStringList parts = QString::fromLatin1(prompt->second).split(QLatin1Char('\n'));
    action->setStatusTip(parts[0]);
    if (parts.size() > 1) action->setToolTip(parts[1]);
  }
  connect(action, &QAction::triggered, this, [this, id, action] {
    // The command alone sets a check mark, as on the menus it stands for.
    if (action->isCheckable()) action->setChecked(!action->isChecked());
    OnCmdMsg(id);
  });
  menu->addAction(action);
  return action;
}

void CMainFrame::CreateMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  // "Ctrl+O" and "Ctrl+S" in these titles are only text. The keys themselves belong to the
  // separate ID_FILE_OPEN and ID_FILE_SAVE accelerators.
  QMenu* open = file->addMenu(QStringLiteral("&Open...\tCtrl+O"));
  m_menuItems[ID_FILE_OPEN_XML_SOURCE] = AddCommand(open, QStringLiteral("XML source"), ID_FILE_OPEN_XML_SOURCE);
  m_menuItems[ID_FILE_OPEN_PROTOCOL_LOG] =
      AddCommand(open, QStringLiteral("Velmar protocol log"), ID_FILE_OPEN_PROTOCOL_LOG);
  open->addSeparator();
  m_menuItems[ID_FILE_OPEN_VIEW_CONFIG] =
      AddCommand(open, QStringLiteral("View config file"), ID_FILE_OPEN_VIEW_CONFIG);
  QMenu* save = file->addMenu(QStringLiteral("&Save\tCtrl+S"));
  m_menuItems[ID_FILE_SAVE_XML_SOURCE] = AddCommand(save, QStringLiteral("XML source"), ID_FILE_SAVE_XML_SOURCE);
  m_menuItems[ID_FILE_SAVE_VIEW_CONFIG] =
      AddCommand(save, QStringLiteral("View config file"), ID_FILE_SAVE_VIEW_CONFIG);
  file->addSeparator();
  m_menuItems[ID_APP_EXIT] = AddCommand(file, QStringLiteral("E&xit"), ID_APP_EXIT);

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  m_menuItems[ID_EDIT_UNDO] = AddCommand(edit, QStringLiteral("&Undo\tCtrl+Z"), ID_EDIT_UNDO);
  edit->addSeparator();
  m_menuItems[ID_EDIT_CUT] = AddCommand(edit, QStringLiteral("Cu&t\tCtrl+X"), ID_EDIT_CUT);
  m_menuItems[ID_EDIT_COPY] = AddCommand(edit, QStringLiteral("&Copy\tCtrl+C"), ID_EDIT_COPY);
  m_menuItems[ID_EDIT_PASTE] = AddCommand(edit, QStringLiteral("&Paste\tCtrl+V"), ID_EDIT_PASTE);
  // The enables are refreshed just before the menu opens, because pane signals alone do not track
  // whether pasting is possible.
  connect(edit, &QMenu::aboutToShow, this, &CMainFrame::UpdateEditCommands);

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  m_menuItems[ID_VIEW_TOOLBAR] = AddCommand(view, QStringLiteral("&Toolbar"), ID_VIEW_TOOLBAR);
  m_menuItems[ID_VIEW_STATUS_BAR] = AddCommand(view, QStringLiteral("&Status Bar"), ID_VIEW_STATUS_BAR);
  for (const int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) m_menuItems[id]->setCheckable(true);
  // The check marks are re-read from the bars' real visibility every time the menu opens.
  connect(view, &QMenu::aboutToShow, this, [this] {
    m_menuItems[ID_VIEW_TOOLBAR]->setChecked(m_wndToolBar->isVisible());
    m_menuItems[ID_VIEW_STATUS_BAR]->setChecked(m_wndStatusBar->isVisible());
  });

  QMenu* build = bar->addMenu(QStringLiteral("Build"));
  m_menuItems[ID_BUILD_PARSE] = AddCommand(build, QStringLiteral("Parse\tF7"), ID_BUILD_PARSE);
  build->addSeparator();
  m_menuItems[ID_BUILD_SHOW_BLOCK_INFO] =
      AddCommand(build, QStringLiteral("Show block info\tF8"), ID_BUILD_SHOW_BLOCK_INFO);
  m_menuItems[ID_BUILD_SHOW_BLOCK_INFO]->setCheckable(true);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  m_menuItems[ID_APP_ABOUT] = AddCommand(help, QStringLiteral("&About Tallyview..."), ID_APP_ABOUT);
}

void CMainFrame::CreateAccelerators() {
  for (const Accelerator& accelerator : kAccelerators) {
    // Accelerators are window-wide, text-less actions on the frame itself, so the keys work
    // without any menu open.
    auto* action = new QAction(this);
    action->setProperty("commandId", accelerator.command);
    action->setShortcut(QKeySequence(accelerator.key));
    action->setShortcutContext(Qt::WindowShortcut);
    const int id = accelerator.command;
    connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    addAction(action);
  }
}

// Returns null for ids that only accelerators have, such as ID_NEXT_PANE.
QAction* CMainFrame::MenuItem(int id) const {
  const auto it = m_menuItems.find(id);
  return it == m_menuItems.end() ? nullptr : it->second;
}

bool CMainFrame::OnCmdMsg(int id) {
  switch (id) {
    case ID_BUILD_PARSE:
      OnParse();
      return true;
    case ID_BUILD_SHOW_BLOCK_INFO:
      OnShowBlockInfo();
      return true;
    case ID_VIEW_TOOLBAR:
      m_wndToolBar->setVisible(!m_wndToolBar->isVisible());
      return true;
    case ID_VIEW_STATUS_BAR:
      m_wndStatusBar->setVisible(!m_wndStatusBar->isVisible());
      return true;
    case ID_NEXT_PANE:
      OnNextPane(1);
      return true;
    case ID_PREV_PANE:
      OnNextPane(-1);
      return true;
    default:
      break;
  }
  // OnViewCommand takes print and the edit commands before the document sees them; a false passes
  // the id on.
  if (OnViewCommand(id)) return true;
  switch (id) {
    case ID_FILE_OPEN_XML_SOURCE:
      m_doc.OnOpenXmlSource();
      return true;
    case ID_FILE_OPEN_PROTOCOL_LOG:
      m_doc.OnOpenProtocolLog();
      return true;
    case ID_FILE_OPEN_VIEW_CONFIG:
      m_doc.OnOpenViewConfig();
      return true;
    case ID_FILE_SAVE_XML_SOURCE:
      m_doc.OnSaveXmlSource();
      return true;
    case ID_FILE_SAVE_VIEW_CONFIG:
      m_doc.OnSaveViewConfig();
      return true;
    case ID_FILE_SAVE:
      m_doc.OnFileSave();
      return true;
    default:
      // The application's answer becomes this method's result, so an id no one handles gives
      // false.
      return m_app.OnCmdMsg(id);
  }
}

bool CMainFrame::OnViewCommand(int id) {
  // m_activeView is set to the source pane at the end of OnCreateClient, so once construction
  // finishes it is never null here.
  CTallyviewView* view = m_activeView;
  switch (id) {
    case ID_FILE_PRINT:
      OnFilePrint();
      return true;
    case ID_EDIT_UNDO:
      view->undo();
      return true;
    case ID_EDIT_CUT:
      view->cut();
      return true;
    case ID_EDIT_COPY:
      view->copy();
      return true;
    case ID_EDIT_PASTE:
      view->paste();
      return true;
    default:
      return false;
  }
}

void CMainFrame::SetActiveView(CTallyviewView* view) {
  m_activeView = view;
  UpdateEditCommands();
}

void CMainFrame::UpdateEditCommands() {
  if (m_activeView == nullptr) return;
  const bool selection = m_activeView->text().HasSelection();
  const bool undo = m_activeView->isUndoAvailable();
  const bool paste = m_activeView->canPaste();
  // Undo has no tool button, so `set` skips any id that a map lacks.
  for (const auto* items : {&m_menuItems, &m_toolButtons}) {
    const auto set = [items](int id, bool on) {
      const auto it = items->find(id);
      if (it != items->end()) it->second->setEnabled(on);
    };
    set(ID_EDIT_CUT, selection);
    set(ID_EDIT_COPY, selection);
    set(ID_EDIT_PASTE, paste);
    set(ID_EDIT_UNDO, undo);
  }
}

void CMainFrame::SetLockKeyReader(LockKeyReader reader) {
  m_readLockKeys = std::move(reader);
  UpdateKeyIndicators();
}

// Installed on the whole application, it sees key events for every widget. It only re-reads the
// locks and hands each event to the base filter.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ApplicationStateChange:
    case QEvent::WindowActivate:
      UpdateKeyIndicators();
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateKeyIndicators() {
  // If there is no reader, or the reader returns nothing, all three labels are blank.
  const std::optional<LockKeyState> locks = m_readLockKeys ? m_readLockKeys() : std::nullopt;
  for (int i = 0; i < kIndicatorCount; ++i) {
    const bool on = locks.has_value() && (*locks).*kIndicators[i].lock;
    m_indicators[i]->setText(on ? QString::fromLatin1(kIndicators[i].text) : QString());
  }
}

void CMainFrame::OnNextPane(int step) {
  CTallyviewView* panes[kPaneCount] = {m_pSourceView, m_pConfigView, m_pOutputView};
  int current = 0;
  while (current < kPaneCount && panes[current] != m_activeView) ++current;
  // Adding kPaneCount keeps the left operand non-negative. With step -1 from the source pane (0):
  // (0 - 1 + 3) % 3 = 2, the report pane. If the active pane is none of the three, current is 3.
  CTallyviewView* next = panes[(current + step + kPaneCount) % kPaneCount];
  SetActiveView(next);
  next->setFocus();
}

void CMainFrame::OnFilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  bool print = false;
  if (m_choosePrinter) {
    // A chooser set through SetPrinterChooser configures the printer instead of the dialog; when
    // it returns false, nothing is printed.
    print = m_choosePrinter(printer);
  } else {
    CheckedPrintDialog dialog(&printer, this, [this](QWidget* over, const QString& file, const QString& reason) {
      m_doc.Report(PrintRefusal(file, reason), over);
    });
    print = dialog.exec() == QDialog::Accepted;
  }
  if (!print) return;
  // Printing to a file opens it for writing, which a FIFO would hold until
  // a reader came.
  const QString file = printer.outputFileName();
  std::string refused;
  // An empty output name means a real printer, so there is nothing to check. This check also
  // covers printers configured by a chooser.
  if (!file.isEmpty() &&
      !platform::RegularFile::CheckBeforeWrite(QFile::encodeName(file).toStdString(), &refused)) {
    m_doc.Report(PrintRefusal(file, QString::fromLocal8Bit(refused)));
    return;
  }
  m_activeView->Print(&printer);
}

void CMainFrame::OnParse() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The parse reads the panes' bytes where they are.
    EditText output(m_pOutputView->Bytes());
    RunParse(m_pSourceView->text().bytes(), m_pConfigView->text().bytes(), output);
    // A false means only a shortened report fit. The message is shown while that shorter text
    // stays in the pane.
    if (!ShowReport(output.Text())) m_doc.Report(QString::fromLatin1(kNoMemoryForReport));
  } catch (const std::bad_alloc&) {
    // The program goes on; the report pane keeps its text.
    m_doc.Report(QString::fromLatin1(kNoMemoryForReport));
  }
  // Reached after success and after bad_alloc alike, which balances setOverrideCursor.
  QApplication::restoreOverrideCursor();
}

bool CMainFrame::ShowReport(const std::string& report) {
  try {
    m_pOutputView->SetBytes(report);
    return true;
  } catch (const std::bad_alloc&) {
  }
  // Half as much each time, down to the banners alone.
  for (size_t room = report.size() / 2;; room /= 2) {
    try {
      m_pOutputView->SetBytes(Shortened(report, room));
      return false;
    } catch (const std::bad_alloc&) {
      if (room == 0) throw;
    }
  }
}

void CMainFrame::OnShowBlockInfo() {
  QAction* item = m_menuItems[ID_BUILD_SHOW_BLOCK_INFO];
  item->setChecked(!item->isChecked());
  // The setting follows the item's check mark as it stands after the flip.
  SetShowBlockInfo(item->isChecked());
}

void CMainFrame::OnGotoFunction(const std::string& line) {
  // "[48]" gives the number "48" and a search for "<FunctionNumber>48</FunctionNumber>". "[]", and
  // any line not bracketed at both ends, is ignored.
  if (line.size() <= 2 || line.front() != '[' || line.back() != ']') return;
  const std::string number = line.substr(1, line.size() - 2);
  m_pSourceView->FindFromStart("<FunctionNumber>" + number + "</FunctionNumber>");
}
