// The skeleton tool's texture atlas text file.

#include <string>

#include "fuzz_support.h"
#include "import/sp_atlas.h"

// Writes each input to page.atlas and constructs an atlas from that path, with a callback that
// ignores whatever it is given.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "page.atlas");
    SPConvert::atlas atlas(path, [](int, const std::string&) {});
    return 0;
}
