#include "support/gl_driver_pin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace tvk::test {

void keepGlDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // Mesa's drivers live in a "dri" folder of the library path.
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace tvk::test
