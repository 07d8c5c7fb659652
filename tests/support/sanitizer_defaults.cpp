// Linked into every test program: the sanitizers' defaults, whoever runs the program (ctest,
// a debugger, by hand). Leaks are reported, except the third-party libraries' own below;
// nothing of ours is ever suppressed. Options in the environment still win.

extern "C" const char* __asan_default_options()
{
    // The leak check's scan of dynamically allocated thread-local blocks can read the block of a
    // thread that ended just before it (Qt's session-bus thread, started by the accessibility
    // bridge of any window with text, ends at exit) and crash the check. Those blocks are heap
    // chunks and are scanned as such.
    return "detect_leaks=1:intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    // fontconfig keeps its parsed configuration and font patterns until FcFini, which Qt's
    // font database never calls.
    return "leak:libfontconfig.so\n"
           // libdbus keeps its connection bookkeeping until dbus_shutdown, which Qt's platform
           // plugin never calls.
           "leak:libdbus-1.so\n";
}
