// A runtime JSON file converted to the flat-binary form.

#include "fuzz_support.h"
#include "runtime/flat_binary_export.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    convertJSONToFlatBinary(tvk::fuzz::inputFile(data, size, "character_data.json"),
                            tvk::fuzz::scratchFolder() + "/character_data.bytes");
    return 0;
}
