// "project_meta.json" of a project folder: frame ranges, composite clips, bone groups.

#include "document/project_restore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Read from the project folder, where the input is written.
    tvk::fuzz::inputFile(data, size, "project_meta.json");
    tvk::engine_state::readProjectMeta();
    return 0;
}
