// The result list of the application's main window, as the parser events
// reach it. The checker dialog registers itself when it becomes the main
// window and unregisters when it goes; without one, list lines go nowhere.
#ifndef POSBRIDGE_CHECKER_RESULTLIST_H_
#define POSBRIDGE_CHECKER_RESULTLIST_H_

#include <string>

class ResultList {
 public:
  virtual ~ResultList() = default;

  // Adds one line at the end of the list.
  virtual void AddString(const std::string& line) = 0;

  // The main window's list, or null. Set and read on the window thread.
  static ResultList* Main();
  static void SetMain(ResultList* list);
};

#endif  // POSBRIDGE_CHECKER_RESULTLIST_H_
