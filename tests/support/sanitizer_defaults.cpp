// Linked into every test program: the sanitizers' defaults, whoever runs the program (ctest,
// a debugger, by hand). Leaks are reported, except the third-party libraries' own below;
// nothing of ours is ever suppressed. Options in the environment still win.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1";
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
