// The debugger output of Windows: our programs have no debugger channel, so
// the text goes to standard error, where a developer watching the program
// sees it.
#ifndef POSBRIDGE_PLATFORM_DEBUGOUTPUT_H_
#define POSBRIDGE_PLATFORM_DEBUGOUTPUT_H_

// Writes text (NUL-terminated, as given; no line end added) to standard
// error. A null text writes nothing.
void OutputDebugStringA(const char* text);

#endif  // POSBRIDGE_PLATFORM_DEBUGOUTPUT_H_
