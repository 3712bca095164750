/*
 * Sets SIGXFSZ to be ignored for the whole process.
 */
#include "platform/file/FileSizeSignal.h"

#include <signal.h>

namespace platform {

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
