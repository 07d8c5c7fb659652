// A sound file as the sound assets check it before they take it: the header opened and the
// first frames decoded, whatever rate and channel count the header claims.

#include <string>

#include "fuzz_support.h"
#include "platform/platform_services.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    canDecodeSoundFile(tvk::fuzz::inputFile(data, size, "sound.wav"));
    return 0;
}
