// Identifiers of Tallyview's resources, commands and window message.
// Menu items and accelerator actions carry their command id as the
// property "commandId"; the panes and bars carry their id as object name.
#ifndef POSBRIDGE_VIEWER_APP_RESOURCE_H_
#define POSBRIDGE_VIEWER_APP_RESOURCE_H_

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDR_MAINFRAME = 128;

// Commands of the program.
inline constexpr int ID_FILE_OPEN_XML_SOURCE = 0x8003;
inline constexpr int ID_FILE_OPEN_VIEW_CONFIG = 0x8004;
inline constexpr int ID_FILE_SAVE_XML_SOURCE = 0x8005;
inline constexpr int ID_FILE_SAVE_VIEW_CONFIG = 0x8006;
inline constexpr int ID_BUILD_PARSE = 0x800C;
inline constexpr int ID_BUILD_SHOW_BLOCK_INFO = 0x8011;
inline constexpr int ID_FILE_OPEN_PROTOCOL_LOG = 0x8014;

// The framework's standard commands.
inline constexpr int ID_FILE_NEW = 0xE100;
inline constexpr int ID_FILE_OPEN = 0xE101;
inline constexpr int ID_FILE_SAVE = 0xE103;
inline constexpr int ID_FILE_PRINT = 0xE107;
inline constexpr int ID_EDIT_COPY = 0xE122;
inline constexpr int ID_EDIT_CUT = 0xE123;
inline constexpr int ID_EDIT_PASTE = 0xE125;
inline constexpr int ID_EDIT_UNDO = 0xE12B;
inline constexpr int ID_APP_ABOUT = 0xE140;
inline constexpr int ID_APP_EXIT = 0xE141;
inline constexpr int ID_NEXT_PANE = 0xE150;
inline constexpr int ID_PREV_PANE = 0xE151;
inline constexpr int ID_VIEW_TOOLBAR = 0xE800;
inline constexpr int ID_VIEW_STATUS_BAR = 0xE801;

// A pane asks the main window to find a function number in the source
// (the text is the double-clicked configuration line).
inline constexpr unsigned WM_GOTO_FUNCTION = 0x5F7F;

inline constexpr char kAppTitle[] = "Tallyview";
inline constexpr char kVersionLine[] = "Tallyview Version 1.3";
// Status-bar prompt of ID_BUILD_PARSE.
inline constexpr char kParsePrompt[] = "Start";
// Status-bar text of a save (Ctrl+S) before any per-pane command.
inline constexpr char kNoPaneChosen[] =
    "Nothing saved: no pane is chosen yet. File > Save > XML source or View config file "
    "saves a pane and chooses it for Ctrl+S.";
// Status-bar text after a save: the pane's name in the File menu ("XML
// source", "View config file") and the file written.
inline constexpr char kPaneSaved[] = "%1 saved to %2";
// Message of a parse run that ran out of memory in the window.
inline constexpr char kNoMemoryForReport[] = "Not enough memory to show the report.";

#endif  // POSBRIDGE_VIEWER_APP_RESOURCE_H_
