// Tallyview's pictures, drawn at start-up: the program icon IDR_MAINFRAME
// (three panes of a journal) and the tool bar buttons (16 by 15 pixels).
#ifndef POSBRIDGE_VIEWER_APP_TALLYVIEWICONS_H_
#define POSBRIDGE_VIEWER_APP_TALLYVIEWICONS_H_

#include <QIcon>

QIcon TallyviewIcon();
// The button of ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE or ID_APP_ABOUT.
QIcon ToolBarIcon(int command);

#endif  // POSBRIDGE_VIEWER_APP_TALLYVIEWICONS_H_
