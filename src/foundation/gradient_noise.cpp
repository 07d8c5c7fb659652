/*
 * Computes a smooth pseudo-random value at a 3D point together with its exact derivatives, without
 * sampling neighbouring points. gradientNoise3D finds the unit cell around the scaled point,
 * hashes the cell's eight corners through P to pick a direction from G for each, and blends the
 * corners' contributions with fade weights. fractalNoise3D sums several such fields at changing
 * frequency and amplitude. The tables are constant, so the same input gives the same result and
 * calls share no changing state.
 */
#include "foundation/gradient_noise.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Repeated once so that an index plus one never needs wrapping.
constexpr std::array<int32_t, 512> makeDoubled()
{
    std::array<int32_t, 512> p{};
    for (int i = 0; i < 512; ++i)
        p[i] = kPermutation[i & 255];
    return p;
}
constexpr std::array<int32_t, 512> P = makeDoubled();

// The twelve directions from a cube's centre to its edges, with four of them repeated to fill 16
// rows, so that "& 15" picks a row without a division.
const glm::vec3 G[16] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                         {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                         {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};

// Rises from 0 to 1 with zero first and second derivatives at both ends, so the value and the
// gradient join without a crease where cells meet. fade(0.5) is 0.5.
float fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
// The exact derivative of fade; the two must change together or the returned gradient no longer
// fits the value. At 0.5 it is 1.875.
float fadeDerivative(float t)
{
    return 30.0f * t * t * (t - 1.0f) * (t - 1.0f);
}

} // namespace

glm::vec4 gradientNoise3D(const glm::vec3& p, float frequency)
{
    const glm::vec3 q = p * frequency;
    // floor rounds down for negative input too: -0.25 lies in the cell at -1 with f = 0.75, so f
    // stays in the range from 0 to 1.
    const glm::vec3 corner = glm::floor(q);
    const glm::vec3 f = q - corner;
    // The mask maps -1 to 255, so the field goes on evenly through zero and repeats every 256
    // cells along each axis. The coordinate must fit an int.
    const int X = int(corner.x) & 255;
    const int Y = int(corner.y) & 255;
    const int Z = int(corner.z) & 255;

    // Hashes x, then y, then z, each step adding the next coordinate to the last lookup. Lookups
    // and masked coordinates are at most 255, so a sum is at most 510 and its "+ 1" neighbour 511,
    // the last index of P.
    const int A = P[X] + Y, B = P[X + 1] + Y;
    const int AA = P[A] + Z, AB = P[A + 1] + Z, BA = P[B] + Z, BB = P[B + 1] + Z;
    // The three digits are the corner's offsets in x, y and z: g100 belongs to the corner one step
    // along x.
    const glm::vec3& g000 = G[P[AA] & 15];
    const glm::vec3& g100 = G[P[BA] & 15];
    const glm::vec3& g010 = G[P[AB] & 15];
    const glm::vec3& g110 = G[P[BB] & 15];
    const glm::vec3& g001 = G[P[AA + 1] & 15];
    const glm::vec3& g101 = G[P[BA + 1] & 15];
    const glm::vec3& g011 = G[P[AB + 1] & 15];
    const glm::vec3& g111 = G[P[BB + 1] & 15];

    // Each corner contributes its direction dotted with the offset from that corner to the point,
    // which is zero at the corner itself.
    const float n000 = glm::dot(g000, f);
    const float n100 = glm::dot(g100, f - glm::vec3(1, 0, 0));
    const float n010 = glm::dot(g010, f - glm::vec3(0, 1, 0));
    const float n110 = glm::dot(g110, f - glm::vec3(1, 1, 0));
    const float n001 = glm::dot(g001, f - glm::vec3(0, 0, 1));
    const float n101 = glm::dot(g101, f - glm::vec3(1, 0, 1));
    const float n011 = glm::dot(g011, f - glm::vec3(0, 1, 1));
    const float n111 = glm::dot(g111, f - glm::vec3(1, 1, 1));

    const float u = fade(f.x), v = fade(f.y), w = fade(f.z);
    const glm::vec3 du(fadeDerivative(f.x), fadeDerivative(f.y), fadeDerivative(f.z));

    // The trilinear blend written as a polynomial in u, v, w, so that its derivatives fall out.
    const float k0 = n000;
    // At u = v = 1 and w = 0 the sum k0 + k1 + k2 + k4 leaves just n110, the value of that corner;
    // the others come out the same way.
    const float k1 = n100 - n000;
    const float k2 = n010 - n000;
    const float k3 = n001 - n000;
    const float k4 = n000 - n100 - n010 + n110;
    const float k5 = n000 - n010 - n001 + n011;
    const float k6 = n000 - n100 - n001 + n101;
    const float k7 = -n000 + n100 + n010 - n110 + n001 - n101 - n011 + n111;
    // The derivative of a corner's dot product with respect to f is the corner's direction, so g0
    // to g7 combine the directions exactly as k0 to k7 combine the values.
    const glm::vec3 g0 = g000;
    const glm::vec3 g1 = g100 - g000;
    const glm::vec3 g2 = g010 - g000;
    const glm::vec3 g3 = g001 - g000;
    const glm::vec3 g4 = g000 - g100 - g010 + g110;
    const glm::vec3 g5 = g000 - g010 - g001 + g011;
    const glm::vec3 g6 = g000 - g100 - g001 + g101;
    const glm::vec3 g7 = -g000 + g100 + g010 - g110 + g001 - g101 - g011 + g111;

    const float value = k0 + k1 * u + k2 * v + k3 * w + k4 * u * v + k5 * v * w + k6 * w * u + k7 * u * v * w;
    // Corner gradients blended with the same weights, plus the change of the weights themselves.
    const glm::vec3 gradient =
        g0 + g1 * u + g2 * v + g3 * w + g4 * (u * v) + g5 * (v * w) + g6 * (w * u) + g7 * (u * v * w) +
        du * glm::vec3(k1 + k4 * v + k6 * w + k7 * v * w, k2 + k5 * w + k4 * u + k7 * w * u,
                       k3 + k6 * u + k5 * v + k7 * u * v);
    // The field is evaluated at p * frequency, so by the chain rule the derivatives with respect
    // to p carry a factor of frequency.
    return {value, gradient * frequency};
}

glm::vec4 fractalNoise3D(const glm::vec3& p, int octaves, float frequency, float lacunarity, float gain)
{
    // The first octave is taken whatever octaves says, so a count of 0 or less gives the same as
    // 1.
    glm::vec4 sum = gradientNoise3D(p, frequency);
    float amplitude = 1.0f;
    float total = 1.0f;
    for (int i = 1; i < octaves; ++i) {
        frequency *= lacunarity;
        amplitude *= gain;
        // Value and derivatives add up alike, as each octave's derivatives already include its own
        // frequency. With lacunarity 2 and gain 0.5, three octaves have frequencies 1, 2 and 4
        // times the first and amplitudes 1, 0.5 and 0.25.
        sum += amplitude * gradientNoise3D(p, frequency);
        total += amplitude;
    }
    // Divides the derivatives along with the value, by 1.75 in that case, so they stay the
    // derivatives of the value returned. The amplitudes must not sum to zero.
    return sum / total;
}
