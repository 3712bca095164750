// CMainFrame is Tallyview's main window and its journal parser: three
// panes side by side in a splitter (source, view configuration, report),
// the menus, accelerators, tool bar and status bar, and the commands the
// window handles itself: Build > Parse (F7) runs the parse over the
// panes' bytes and writes the report into the third pane (when memory
// runs out there, as much of it as fits, and a message); Build > Show
// block info (F8) toggles the block headings and database listing; a
// double click on a "[48]" line of the configuration pane selects the
// first "<FunctionNumber>48</FunctionNumber>" of the source pane. The
// status bar's indicators show CAP, NUM and SCRL while those locks are on,
// read again after every key and when the program comes to the front;
// they stay blank where the platform does not tell.
//
// Commands are routed by id as the framework's message maps route them:
// the window first, then the active pane (print, edit commands), then the
// document (the File menu's pane commands, Save), then the application
// (About, New, Open). Menu items and accelerators are separate actions, as
// menu and accelerator resources are: the "Ctrl+O" and "Ctrl+S" shown on
// the File submenus reach the framework's Open and Save.
#ifndef POSBRIDGE_VIEWER_APP_CMAINFRAME_H_
#define POSBRIDGE_VIEWER_APP_CMAINFRAME_H_

#include <QMainWindow>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "viewer/TransactionReport.h"
#include "viewer/app/LockKeys.h"

class CTallyviewApp;
class CTallyviewDoc;
class CTallyviewView;
class QAction;
class QLabel;
class QPrinter;
class QSplitter;
class QStatusBar;
class QToolBar;

class CMainFrame : public QMainWindow, public TransactionReport {
  Q_OBJECT

 public:
  // Configures the printer; false when the user cancels.
  using PrinterChooser = std::function<bool(QPrinter&)>;
  // The lock keys' state, nothing when the platform does not tell.
  using LockKeyReader = std::function<std::optional<LockKeyState>()>;

  CMainFrame(CTallyviewApp& app, CTallyviewDoc& doc);
  ~CMainFrame() override;

  // Runs the command `id` where the message maps send it; false when
  // nothing handles it.
  bool OnCmdMsg(int id);

  CTallyviewView* SourceView() const { return m_pSourceView; }
  CTallyviewView* ConfigView() const { return m_pConfigView; }
  CTallyviewView* OutputView() const { return m_pOutputView; }
  // The pane that edit and print commands act on: the one that last had
  // the focus, the source pane at first.
  CTallyviewView* ActiveView() const { return m_activeView; }
  // The menu item of a command (null when the menu has none).
  QAction* MenuItem(int id) const;

  void SetPrinterChooser(PrinterChooser chooser) { m_choosePrinter = std::move(chooser); }
  // Replaces ReadLockKeys, and shows what the new reader tells.
  void SetLockKeyReader(LockKeyReader reader);

  void OnParse();
  void OnShowBlockInfo();
  // WM_GOTO_FUNCTION.
  void OnGotoFunction(const std::string& line);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The status bar's lock-key indicators (CAP, NUM, SCRL).
  static constexpr int kIndicatorCount = 3;

  void OnCreate();
  void OnCreateClient();
  void CreateMenus();
  void CreateAccelerators();
  QAction* AddCommand(QWidget* menu, const QString& text, int id);
  void SetActiveView(CTallyviewView* view);
  void OnNextPane(int step);
  // Prints the active pane; a print-to-file output that is not a regular
  // file is refused with the reason before anything opens it.
  void OnFilePrint();
  // Sets `report` into the output pane; when memory does not allow all of
  // it, as much as fits (Shortened), and false. Throws std::bad_alloc when
  // not even the banners fit.
  bool ShowReport(const std::string& report);
  bool OnViewCommand(int id);
  void UpdateEditCommands();
  // The indicators ID_INDICATOR_CAPS, _NUM, _SCRL from the lock keys.
  void UpdateKeyIndicators();

  CTallyviewApp& m_app;
  CTallyviewDoc& m_doc;
  QSplitter* m_wndSplitter = nullptr;
  CTallyviewView* m_pSourceView = nullptr;
  CTallyviewView* m_pConfigView = nullptr;
  CTallyviewView* m_pOutputView = nullptr;
  CTallyviewView* m_activeView = nullptr;
  QStatusBar* m_wndStatusBar = nullptr;
  QLabel* m_indicators[kIndicatorCount] = {};
  QToolBar* m_wndToolBar = nullptr;
  std::map<int, QAction*> m_menuItems;
  std::map<int, QAction*> m_toolButtons;
  PrinterChooser m_choosePrinter;
  LockKeyReader m_readLockKeys;
};

#endif  // POSBRIDGE_VIEWER_APP_CMAINFRAME_H_
