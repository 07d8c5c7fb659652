// The composite clips of a game export file.

#include "fuzz_support.h"
#include "state/engine_state_side_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "composites.json");
    tvk::engine_state::loadCompositeClips(path);
    return 0;
}
