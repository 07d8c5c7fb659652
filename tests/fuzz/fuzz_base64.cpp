// Base64 decoding, and encoding what was decoded.

#include "foundation/base64.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> bytes = base64Decode(tvk::fuzz::text(data, size));
    // What decodes encodes to a text that decodes to the same bytes.
    if (base64Decode(base64Encode(bytes.data(), bytes.size())) != bytes) __builtin_trap();
    return 0;
}
