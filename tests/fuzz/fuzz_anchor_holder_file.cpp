// The anchor points a character document holds, read on their own.

#include "fuzz_support.h"
#include "state/engine_state_side_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "anchors.csf");
    tvk::engine_state::loadAnchorHolderFromFile(path);
    tvk::engine_state::loadVertAttachHolderFromFile(path);
    return 0;
}
