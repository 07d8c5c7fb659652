#pragma once

#include <cstdint>

class meshBoneCacheManager;
class meshDisplacementCacheManager;
class meshOpacityCacheManager;
class meshUVWarpCacheManager;

// A 64-bit fingerprint of every frame the caches hold, bit for bit: two bakes that stored the
// same values give the same hash, whatever order their threads ran in. Entries are taken in
// name order within each frame; a null cache is left out.
std::uint64_t cacheHash(const meshBoneCacheManager* bones, const meshDisplacementCacheManager* displacements,
                        const meshUVWarpCacheManager* uvWarps, const meshOpacityCacheManager* opacities);
