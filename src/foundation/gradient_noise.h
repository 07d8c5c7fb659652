#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// Smooth pseudo-random 3D fields for procedural effects. Results hold the value in x and the
// partial derivatives with respect to the input point's x, y, z in y, z, w.

// One octave of gradient noise at p * frequency; 0 on the integer lattice.
glm::vec4 gradientNoise3D(const glm::vec3& p, float frequency);

// Octaves of gradientNoise3D, each at lacunarity times the previous frequency and gain times the
// previous amplitude, divided by the sum of the amplitudes.
glm::vec4 fractalNoise3D(const glm::vec3& p, int octaves, float frequency, float lacunarity, float gain);
