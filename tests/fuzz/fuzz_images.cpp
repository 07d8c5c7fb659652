// An image file: its size from the header, then decoded into premultiplied pixels.

#include <cstdlib>

#include "foundation/image_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "image.png");
    int width = 0, height = 0;
    readImageSize(path, width, height);
    std::free(loadAppleImage(path, width, height));
    return 0;
}
