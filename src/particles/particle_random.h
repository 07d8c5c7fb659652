#pragma once

// Keys for the random draws of a particle run that must not depend on the order in which
// particles are updated (wind swings drawn per particle, possibly on several threads): a
// draw is a pure function of the run's seed, the step, the particle and the field.

#include <cstdint>

namespace ParticleEngine {

// SplitMix64's finaliser of a ^ (b spread over the word): well mixed 64 bits.
constexpr uint64_t mixDrawKey(uint64_t a, uint64_t b)
{
    uint64_t z = a ^ (b * 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace ParticleEngine
