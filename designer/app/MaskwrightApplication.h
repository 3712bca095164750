// MaskwrightApplication is the designer's application object: the shared
// net of the windowed programs (an exception that would leave an event
// handler is shown in a message box titled "Maskwright", and the program
// goes on), under the designer's name.
#ifndef POSBRIDGE_DESIGNER_APP_MASKWRIGHTAPPLICATION_H_
#define POSBRIDGE_DESIGNER_APP_MASKWRIGHTAPPLICATION_H_

#include "platform/app/GuardedApplication.h"

class MaskwrightApplication : public platform::GuardedApplication {
 public:
  MaskwrightApplication(int& argc, char** argv);
};

#endif  // POSBRIDGE_DESIGNER_APP_MASKWRIGHTAPPLICATION_H_
