/*
 * Checks the gradient noise against properties it must have, not against stored values: zero on
 * lattice points, smooth across cell faces, repeating every 256 cells and spread within about -1
 * to 1. The noise returns four floats, the value in x and its derivatives along the three axes
 * after it. expectDerivativesMatch() compares those derivatives with numericGradient(), for single
 * noise and for the sum of octaves. Fixed random seeds keep the sample points the same between
 * runs.
 */
#include "foundation/gradient_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Central differences of the value, for comparison with the analytic derivatives.
glm::vec3 numericGradient(const std::function<float(const glm::vec3&)>& value, const glm::vec3& p)
{
    // Near 20, floats are about 2e-6 apart, 500 times less than this step. A much smaller step
    // would drown the difference in rounding; a larger one would blur the slope.
    const float h = 1e-3f;
    glm::vec3 g;
    for (int a = 0; a < 3; ++a) {
        glm::vec3 d(0);
        d[a] = h;
        g[a] = (value(p + d) - value(p - d)) / (2 * h);
    }
    return g;
}

// The tolerance covers the error of the numeric slope, so it has to grow with the steepness of the
// noise.
void expectDerivativesMatch(const std::function<glm::vec4(const glm::vec3&)>& noise, float tolerance)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    for (int i = 0; i < 300; ++i) {
        const glm::vec3 p(coord(rng), coord(rng), coord(rng));
        const glm::vec4 n = noise(p);
        // Component 0 is the value, so axis a is compared with component a + 1.
        const glm::vec3 g = numericGradient([&](const glm::vec3& q) { return noise(q).x; }, p);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(n[a + 1], g[a], tolerance)
                << "axis " << a << " at " << p.x << "," << p.y << "," << p.z;
    }
}

} // namespace

TEST(GradientNoise, VanishesOnTheLattice)
{
    for (const glm::vec3& p :
         {glm::vec3(0, 0, 0), glm::vec3(3, -7, 12), glm::vec3(-1, -1, -1), glm::vec3(255, 256, 300)})
        EXPECT_EQ(gradientNoise3D(p, 1.0f).x, 0.0f);
    // Through the frequency: p * 2 is on the lattice.
    EXPECT_EQ(gradientNoise3D(glm::vec3(1.5f, -2.5f, 0.5f), 2.0f).x, 0.0f);
}

TEST(GradientNoise, DerivativesMatchCentralDifferences)
{
    // Derivatives scale with the frequency by the chain rule, and so does the tolerance: 5e-3 at
    // 2.5, but still 2e-3 at 0.37.
    for (float frequency : {1.0f, 0.37f, 2.5f})
        expectDerivativesMatch([&](const glm::vec3& p) { return gradientNoise3D(p, frequency); },
                               2e-3f * std::max(1.0f, frequency));
}

TEST(GradientNoise, SmoothAcrossCellFaces)
{
    // The two points lie 2e-4 apart on either side of the face. Comparing four components demands
    // that the derivatives join there as well as the value.
    const float e = 1e-4f;
    for (const glm::vec3& face : {glm::vec3(1, 0.3f, 0.6f), glm::vec3(-2, 4.2f, 1.1f)}) {
        const glm::vec4 below = gradientNoise3D(face - glm::vec3(e, 0, 0), 1.0f);
        const glm::vec4 above = gradientNoise3D(face + glm::vec3(e, 0, 0), 1.0f);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(below[c], above[c], 1e-3f) << c;
    }
}

// The coordinates are multiples of 1/8, so adding 256 is exact in float and the results can be
// compared for equality.
TEST(GradientNoise, NegativeCoordinatesUseTheCellBelow)
{
    // Lattice hashing repeats every 256 cells, so the cell of -0.5 is the one of 255.5 only
    // when -0.5 rounds down to -1.
    for (const glm::vec3& p : {glm::vec3(-0.5f, 0.25f, 0.125f), glm::vec3(-3.25f, -0.75f, -9.5f)})
        EXPECT_EQ(gradientNoise3D(p, 1.0f), gradientNoise3D(p + glm::vec3(256), 1.0f));
}

TEST(GradientNoise, ValuesSpreadWithinTheUnitRange)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    double sum = 0, sumSq = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const float v = gradientNoise3D({coord(rng), coord(rng), coord(rng)}, 1.0f).x;
        EXPECT_LE(std::abs(v), 1.05f);
        sum += v;
        sumSq += v * v;
    }
    const double mean = sum / n;
    // The mean near zero rules out an offset, and the standard deviation above 0.1 rules out noise
    // that is almost flat.
    EXPECT_LT(std::abs(mean), 0.05);
    EXPECT_GT(std::sqrt(sumSq / n - mean * mean), 0.1);
}

TEST(FractalNoise, SumsOctavesAndNormalises)
{
    const glm::vec3 p(1.3f, -4.1f, 2.7f);
    const glm::vec4 first = gradientNoise3D(p, 0.8f);
    EXPECT_EQ(fractalNoise3D(p, 1, 0.8f, 2.0f, 0.5f), first);
    // Zero octaves count as one. With a gain of 0 the later octaves weigh nothing, so the first
    // remains unchanged.
    EXPECT_EQ(fractalNoise3D(p, 0, 0.8f, 2.0f, 0.5f), first);
    EXPECT_EQ(fractalNoise3D(p, 6, 0.8f, 2.0f, 0.0f), first);

    const glm::vec4 two = fractalNoise3D(p, 2, 0.8f, 2.0f, 0.5f);
    // The second octave has frequency 0.8 * 2 = 1.6 and weight 0.5; dividing by the weights 1 +
    // 0.5 keeps the range of a single octave.
    const glm::vec4 expected = (first + 0.5f * gradientNoise3D(p, 1.6f)) / 1.5f;
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(two[c], expected[c], 1e-6f);

    expectDerivativesMatch([](const glm::vec3& q) { return fractalNoise3D(q, 4, 0.5f, 2.0f, 0.5f); }, 2e-3f);
}
