// "particles_meta.json": the particle cache files each clip lists.

#include "fuzz_support.h"
#include "state/drovane_side_files.h"
#include "state/drovane_utilities.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    DrovaneUtilities::setProjectPath(tvk::fuzz::scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "particles_meta.json");
    (void)path;
    DrovaneUtilities::loadParticlesCache();
    return 0;
}
