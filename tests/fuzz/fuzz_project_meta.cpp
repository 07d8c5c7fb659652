// "project_meta.json" of a project folder: frame ranges, composite clips, bone groups.

#include "document/project_restore.h"
#include "fuzz_support.h"
#include "state/drovane_utilities.h"
#include "state/drovane_utilities.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    DrovaneUtilities::setProjectPath(tvk::fuzz::scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "project_meta.json");
    (void)path;
    DrovaneUtilities::readProjectMeta();
    return 0;
}
