// Identifiers of the Rulebench dialogs, controls, strings and commands.
// Controls carry their id as object name ("IDC_TEMPLATES") and as the
// property "controlId".
#ifndef POSBRIDGE_CHECKER_APP_RESOURCE_H_
#define POSBRIDGE_CHECKER_APP_RESOURCE_H_

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_RULEBENCH_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDC_TEMPLATES = 1000;
inline constexpr int IDC_DATA = 1001;
inline constexpr int IDC_CHECK = 1003;
inline constexpr int IDC_RESULT = 1004;
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

inline constexpr char kRulebenchVersion[] = "4.6.0.0";
inline constexpr char kAboutMenuText[] = "&About Rulebench...";

// The font of both dialogs (the system's substitute where it is missing).
inline constexpr char kDialogFontFamily[] = "MS Shell Dlg";
inline constexpr int kDialogFontPoints = 8;

#endif  // POSBRIDGE_CHECKER_APP_RESOURCE_H_
