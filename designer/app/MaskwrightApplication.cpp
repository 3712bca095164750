/*
 * Gives the shared guarded application base the designer's name.
 */
#include "designer/app/MaskwrightApplication.h"

MaskwrightApplication::MaskwrightApplication(int& argc, char** argv)
    : platform::GuardedApplication(argc, argv) {
  setApplicationName(QStringLiteral("Maskwright"));
}
