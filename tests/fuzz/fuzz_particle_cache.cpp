// A particle cache file of one solver.

#include "fuzz_support.h"
#include "particles/particle_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParticleEngine::ParticleCache cache;
    // The seeds are written with this identifier.
    cache.cacheId = 7;
    cache.loadCachedFrames(tvk::fuzz::inputFile(data, size, "particles_cache_7.0.pcache"));
    return 0;
}
