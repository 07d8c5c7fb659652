// A character document opened as a project: every section read into the engine state.

#include "document/project_restore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string clip = "default";
    tvk::engine_state::restoreProject(tvk::fuzz::inputFile(data, size, "character.csf"), clip);
    return 0;
}
