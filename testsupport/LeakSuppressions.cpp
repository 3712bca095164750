// For the windowed tests of the sanitizer build: fontconfig and Xlib keep
// allocations for the process's lifetime, which the leak checker would
// otherwise report at exit. Linked (target `qtleaksuppressions`) by every
// test program that shows a window.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libX11.so\nleak:libxcb\n";
}
