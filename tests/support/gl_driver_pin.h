#pragma once

namespace tvk::test {

// Mesa's driver keeps some of its allocations only in its own globals. When the driver is
// unloaded (eglTerminate, or the last GL context of the process going away) those blocks
// lose their last reference and the leak checker reports them, though they are the driver's
// and not ours. Keeps every GL driver loaded so far mapped until the process ends, so what it
// holds stays reachable.
void keepGlDriversLoaded();

} // namespace tvk::test
