/*
 * Checks how noise derivatives become a flow vector: first the rotation formula against values
 * worked out by hand, then the sampling function against that same formula fed with the noise
 * directly, so the second test relies on the first. The vector helpers are tested for signed zero
 * and NaN.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/gradient_noise.h"
#include "scene/curl_noise.h"

using glm::vec3;

namespace {

void expectNear(const vec3& got, const vec3& want)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-5f) << "component " << k;
}

} // namespace

TEST(CurlNoise, FlowFromDerivativesTurnsTwiceAndKeepsTheOnceTurnedYInTheLastComponent)
{
    const float pi = 3.14159265f;
    struct Case {
        float angle;
        vec3 want;
    };
    // Derivatives (1, 2, 3). At a quarter turn X1 = 2, Y1 = -1, X2 = -1, Y2 = -2: the last
    // component is X2 - Y1 = 0, where X2 - Y2 would give 1.
    const Case cases[] = {{0.0f, vec3(-1, 2, -1)}, {pi / 2, vec3(-5, 4, 0)}, {pi, vec3(-1, 2, 3)}};
    // The other components are Y2 - 3 and 3 - X2. At a half turn X1 = -1, Y1 = -2, X2 = 1, Y2 = 2,
    // which gives (-1, 2, 3).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        expectNear(curlFromDerivatives(vec3(1, 2, 3), c.angle), c.want);
    }
}

TEST(CurlNoise, SampleTakesTheFractalNoiseOfItsSettings)
{
    noiseSettings settings;
    settings.frequency = 0.7f;
    settings.octaves = 3;
    settings.lacunarity = 2.3f;
    settings.persistence = 0.4f;
    noiseSettings copy;
    copyNoiseSettings(copy, settings);
    EXPECT_EQ(copy.octaves, 3);
    EXPECT_EQ(copy.lacunarity, 2.3f);

    for (const vec3& p : {vec3(0.3f, 1.7f, -2.2f), vec3(11.5f, -4.25f, 0.6f)}) {
        const glm::vec4 n = fractalNoise3D(p, 3, 0.7f, 2.3f, 0.4f);
        expectNear(curlNoiseSample(copy, p, 0.9f), curlFromDerivatives(vec3(n.y, n.z, n.w), 0.9f));
    }
}

TEST(CurlNoise, VectorHelpers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vec3 a = absVec3(vec3(-0.0f, -2.5f, -nan));
    // -0.0f == 0.0f holds, so only the sign bit shows that the sign was removed.
    EXPECT_FALSE(std::signbit(a.x));
    EXPECT_EQ(a.y, 2.5f);
    EXPECT_TRUE(std::isnan(a.z));
    EXPECT_FALSE(std::signbit(a.z));

    const vec3 m = maxVec3(vec3(nan, 5, 1), vec3(2, 3, 4));
    EXPECT_EQ(m, vec3(2, 5, 4)) << "NaN in a takes b; otherwise the larger";
    // A plain a > b ? a : b would fail here: 1 > NaN is false and would return the NaN.
    EXPECT_EQ(maxVec3(vec3(1, 1, 1), vec3(nan, 0, 1)).x, 1.0f) << "NaN in b keeps a";
}
