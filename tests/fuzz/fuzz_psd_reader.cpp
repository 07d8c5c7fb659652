// A layered PSD file: the header and layer records, then every layer decoded to RGBA.

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "import/psd_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    psdReader::psdDocument document;
    std::string error;
    if (!document.parse(data, size, error)) return 0;
    std::vector<unsigned char> rgba;
    for (std::size_t i = 0; i < document.getLayers().size(); ++i) document.decodeLayer(i, rgba, error);
    return 0;
}
