// Every program of the project calls IgnoreFileSizeSignal first thing in
// main. Under a file size limit (`ulimit -f`) a write past it then fails
// with EFBIG, which the save routines report ("File too large"), instead
// of the kernel's SIGXFSZ ending the program with its unsaved work.
#ifndef POSBRIDGE_PLATFORM_FILE_FILESIZESIGNAL_H_
#define POSBRIDGE_PLATFORM_FILE_FILESIZESIGNAL_H_

namespace platform {

void IgnoreFileSizeSignal();

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_FILE_FILESIZESIGNAL_H_
