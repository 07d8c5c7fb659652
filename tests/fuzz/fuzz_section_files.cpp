// The readers of one section of a character document: clips, pose and animation captures.

#include "document/project_restore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "section.csf");
    DrovaneUtilities::readAnimClipsFromFile(path);
    DrovaneUtilities::readPoseCapturesFromFile(path);
    DrovaneUtilities::readAnimCapturesFromFile(path);
    return 0;
}
