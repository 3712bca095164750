// The program icon IDR_MAINFRAME of Rulebench: a receipt with a check mark,
// drawn at start-up.
#ifndef POSBRIDGE_CHECKER_APP_PROGRAMICON_H_
#define POSBRIDGE_CHECKER_APP_PROGRAMICON_H_

#include <QIcon>

QIcon ProgramIcon();

#endif  // POSBRIDGE_CHECKER_APP_PROGRAMICON_H_
