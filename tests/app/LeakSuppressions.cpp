// For the leak checker of sanitizer builds: SDL loads D-Bus for its sound and
// input back-ends, and D-Bus keeps a few blocks for the life of the process
// (SDL leaves dbus_shutdown to applications on purpose), so they are no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
