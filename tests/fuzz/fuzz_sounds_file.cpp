// "sounds.data": the sound assets of a project.

#include "fuzz_support.h"
#include "state/engine_state_side_files.h"

// Writes each input to sounds.data in the scratch folder, which is also the open project's folder,
// and loads the assets from it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "sounds.data");
    tvk::engine_state::loadSoundAssets(path);
    return 0;
}
