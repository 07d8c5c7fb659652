#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

// A curl-like flow vector from fractal gradient noise, for the particle engine's curl-noise
// field, and the small vector helpers that field uses. Free functions without state; any
// thread may call them.

// The fractal noise the field samples; a plain record copied by value.
struct noiseSettings {
    float frequency = 1.0f;
    int32_t octaves = 1;
    float lacunarity = 2.0f;
    float persistence = 0.5f;
};

void copyNoiseSettings(noiseSettings& destination, const noiseSettings& source);

// The flow at point from the noise's derivatives there, turned by angle (radians) so that the
// field can rotate over time. At angle 0 it is (dy - dz, dz - dx, dx - dy).
glm::vec3 curlNoiseSample(const noiseSettings& settings, const glm::vec3& point, float angle);
// The flow for the noise derivatives (dx, dy, dz): (dx, dy) is turned by -angle twice, giving
// (X2, Y2) through the once-turned (X1, Y1), and the result is (Y2 - dz, dz - X2, X2 - Y1): the
// last component takes the once-turned Y1, not Y2.
glm::vec3 curlFromDerivatives(const glm::vec3& derivatives, float angle);

// Each component with its sign bit cleared.
glm::vec3 absVec3(const glm::vec3& v);
// Per component b where a is NaN or b is greater, else a.
glm::vec3 maxVec3(const glm::vec3& a, const glm::vec3& b);
