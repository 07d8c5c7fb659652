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
    tvk::engine_state::readAnimClipsFromFile(path);
    tvk::engine_state::readPoseCapturesFromFile(path);
    tvk::engine_state::readAnimCapturesFromFile(path);
    return 0;
}
