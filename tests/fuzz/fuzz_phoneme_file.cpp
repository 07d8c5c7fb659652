// ".dat" lip-sync phoneme files.

#include "fuzz_support.h"
#include "sound/phoneme_file.h"

// Writes each input to mouth.dat in the scratch folder, parses it into a phoneme list and takes
// that list's time range, even when empty.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "mouth.dat");
    std::vector<std::string> notes;
    const lipSyncPhonemeList keys = readPhonemeFile(path, &notes);
    (void)getPhonemeTimeRange(keys);
    return 0;
}
