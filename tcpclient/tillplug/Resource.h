// The resources of the Tillplug module: texts, ids and dialog templates.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_RESOURCE_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_RESOURCE_H_

// String 1, 2 and 200.
inline constexpr char IDS_TILLPLUG[] = "Tillplug Control";
inline constexpr char IDS_TILLPLUG_PPG[] = "Tillplug Property Page";
inline constexpr char IDS_TILLPLUG_PPG_CAPTION[] = "General";

// Bitmap 1: the toolbox image named by the registration.
inline constexpr int IDB_TILLPLUG = 1;

// Dialog 1, the About box (dialog units, font "MS Sans Serif" 8).
inline constexpr char IDD_ABOUTBOX_TILLPLUG[] = "IDD_ABOUTBOX_TILLPLUG";
inline constexpr char kAboutCaption[] = "About Tillplug Control";
inline constexpr char kAboutVersionLine[] = "Tillplug Control, Version 1.0";
inline constexpr char kAboutSecondLine[] = "TCP/IP wrapper for POS integration";
inline constexpr char kDialogFontFamily[] = "MS Sans Serif";
inline constexpr int kDialogFontPoints = 8;
inline constexpr int kAboutWidth = 260;
inline constexpr int kAboutHeight = 55;

// Dialog 200, the property page: a child dialog without controls.
inline constexpr int kPropPageWidth = 250;
inline constexpr int kPropPageHeight = 62;

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_RESOURCE_H_
