// A zipped runtime character file: the archive is opened and its first file parsed.

#include "fuzz_support.h"
#include "runtime/tarvick_json_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TarvickJSONData json;
    LoadTarvickZipJSONData(tvk::fuzz::inputFile(data, size, "character_data.zip"), json);
    return 0;
}
