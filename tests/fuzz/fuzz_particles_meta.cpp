// "particles_meta.json": the particle cache files each clip lists.

#include "fuzz_support.h"
#include "state/engine_state_side_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Read from the project folder, where the input is written.
    tvk::fuzz::inputFile(data, size, "particles_meta.json");
    tvk::engine_state::loadParticlesCache();
    return 0;
}
