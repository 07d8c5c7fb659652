/*
 * Checks the 4x4 matrix functions against products worked out by hand or by a plain loop, and by
 * sending points through the results. Points are row vectors multiplied from the left, so
 * translation sits in row 3 and each new scale, translation or rotation acts before what the
 * matrix already holds. Most tests start from the identity or from a sample matrix, since the
 * functions modify the matrix they are given.
 */
#include "render/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute; passing 0 demands exact equality, which the tests for untouched
// matrices use.
void expectMatrix(const float actual[4][4], const float expected[4][4], float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "at [" << i << "][" << j << "]";
}

// A row vector (x, y, z, 1) times the matrix, as the shaders apply it.
void transform(const float m[4][4], const float in[3], float out[4])
{
    // The point's w is 1, so row 3 is added unscaled.
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + m[3][j];
}

// No entry is zero or repeated, so a transposed, skipped or misplaced element shows up.
const float kSample[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};

} // namespace

TEST(Matrix4, MultiplyIsRowTimesColumnAndMayWriteIntoAnOperand)
{
    float identity[4][4];
    matrix4LoadIdentity(identity);
    // Built from the constant and not from a, which the call below overwrites. Entry [0][0] is 1 ×
    // 1 + 2 × 5 + 3 × 9 + 4 × 13 = 90.
    float expected[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                expected[i][j] += kSample[i][k] * kSample[k][j];

    float a[4][4];
    matrix4Copy(kSample, a);
    // Result and both operands are the same array, so the product has to be complete before
    // anything is written back.
    matrix4Multiply(a, a, a);
    expectMatrix(a, expected);

    float b[4][4];
    matrix4Copy(kSample, b);
    matrix4Multiply(b, identity, b);
    expectMatrix(b, kSample);
    matrix4Multiply(b, b, identity);
    expectMatrix(b, kSample);
}

TEST(Matrix4, ScaleAndTranslateWorkOnRows)
{
    float m[4][4];
    matrix4Copy(kSample, m);
    matrix4Scale(m, 2.0f, 3.0f, 4.0f);
    // Rows 0 to 2 are multiplied by 2, 3 and 4, so row 1 starts with 5 × 3 = 15. Row 3, the
    // translation, stays.
    const float scaled[4][4] = {{2, 4, 6, 8}, {15, 18, 21, 24}, {36, 40, 44, 48}, {13, 14, 15, 16}};
    expectMatrix(m, scaled);

    matrix4Copy(kSample, m);
    matrix4Translate(m, 1.0f, 2.0f, 3.0f);
    // Row 3 += 1 × row 0 + 2 × row 1 + 3 × row 2.
    const float moved[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13 + 1 + 10 + 27, 14 + 2 + 12 + 30,
                                                                             15 + 3 + 14 + 33, 16 + 4 + 16 + 36}};
    expectMatrix(m, moved);

    float x = 0, y = 0, z = 0;
    matrix4LoadIdentity(m);
    matrix4Translate(m, 7.0f, -2.0f, 0.5f);
    matrix4GetTranslation(m, x, y, z);
    EXPECT_FLOAT_EQ(x, 7.0f);
    EXPECT_FLOAT_EQ(y, -2.0f);
    EXPECT_FLOAT_EQ(z, 0.5f);
}

TEST(Matrix4, RotatePremultipliesTheAxisRotationAndIgnoresAZeroAxis)
{
    float m[4][4];
    matrix4LoadIdentity(m);
    // The axis has length 2, so a right result shows that it is normalised first.
    matrix4Rotate(m, 90.0f, 0.0f, 0.0f, 2.0f);
    const float point[3] = {1.0f, 0.0f, 0.0f};
    float out[4];
    transform(m, point, out);
    // R[0] = (c, -s, 0, 0), R[1] = (s, c, 0, 0): a point taken as a row vector, as the
    // shaders take it, turns from +x to -y.
    EXPECT_NEAR(m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(m[1][0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], -1.0f, 1e-6f);

    // Applied to a translated matrix the rotation comes first: m = R × T.
    matrix4LoadIdentity(m);
    matrix4Translate(m, 5.0f, 0.0f, 0.0f);
    matrix4Rotate(m, 90.0f, 0.0f, 0.0f, 1.0f);
    // The point turns to (0, -1) and then moves by 5 to (5, -1). In the other order it would move
    // to (6, 0) and end at (0, -6).
    transform(m, point, out);
    EXPECT_NEAR(out[0], 5.0f, 1e-5f);
    EXPECT_NEAR(out[1], -1.0f, 1e-5f);

    float unchanged[4][4];
    matrix4Copy(kSample, unchanged);
    // An axis of zero length cannot be normalised, so the matrix must come back exactly as it was.
    matrix4Rotate(unchanged, 30.0f, 0.0f, 0.0f, 0.0f);
    expectMatrix(unchanged, kSample, 0.0f);
}

TEST(Matrix4, OrthoMapsTheBoxOntoClipSpace)
{
    float m[4][4];
    matrix4LoadIdentity(m);
    matrix4Ortho(m, -100.0f, 300.0f, 50.0f, 250.0f, -1.0f, 1.0f);
    // Two opposite corners and the centre. For x the scale is 2 / 400 and the offset -0.5, so -100
    // gives -0.5 - 0.5 = -1.
    const float corners[][3] = {{-100.0f, 50.0f, 0.0f}, {300.0f, 250.0f, 0.0f}, {100.0f, 150.0f, 0.0f}};
    const float clip[][2] = {{-1.0f, -1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        float out[4];
        transform(m, corners[i], out);
        EXPECT_NEAR(out[0], clip[i][0], 1e-6f);
        EXPECT_NEAR(out[1], clip[i][1], 1e-6f);
        EXPECT_NEAR(out[3], 1.0f, 1e-6f);
    }
}

TEST(Matrix4, DegenerateProjectionsLeaveTheMatrixAlone)
{
    const struct {
        const char* what;
        void (*apply)(float[4][4]);
    } cases[] = {
        {"ortho left = right", [](float m[4][4]) { matrix4Ortho(m, 3, 3, 0, 1, -1, 1); }},
        {"ortho bottom = top", [](float m[4][4]) { matrix4Ortho(m, 0, 1, 2, 2, -1, 1); }},
        {"ortho near = far", [](float m[4][4]) { matrix4Ortho(m, 0, 1, 0, 1, 5, 5); }},
        {"frustum near 0", [](float m[4][4]) { matrix4Frustum(m, -1, 1, -1, 1, 0, 10); }},
        {"frustum right < left", [](float m[4][4]) { matrix4Frustum(m, 1, -1, -1, 1, 1, 10); }},
        {"frustum far < near", [](float m[4][4]) { matrix4Frustum(m, -1, 1, -1, 1, 10, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float m[4][4];
        // Starts from the sample, where even a partly applied projection would alter some entry.
        matrix4Copy(kSample, m);
        c.apply(m);
        expectMatrix(m, kSample, 0.0f);
    }
}

TEST(Matrix4, PerspectiveOfTheCanvasPasses)
{
    float m[4][4];
    matrix4LoadIdentity(m);
    matrix4Perspective(m, 45.0f, 4.0f / 3.0f, 0.1f, 90000.0f);
    // Tangent of half the 45 degree angle, about 0.414, which makes m[1][1] about 2.414 and
    // m[0][0], divided by the 4:3 aspect, about 1.811.
    const float t = std::tan(22.5f * 3.1415927f / 180.0f);
    EXPECT_NEAR(m[0][0], 1.0f / (t * 4.0f / 3.0f), 1e-4f);
    EXPECT_NEAR(m[1][1], 1.0f / t, 1e-4f);
    // Puts -z into w for the perspective divide; the 0 in m[3][3] drops the input's own w.
    EXPECT_FLOAT_EQ(m[2][3], -1.0f);
    EXPECT_NEAR(m[2][2], -(0.1f + 90000.0f) / (90000.0f - 0.1f), 1e-6f);
    EXPECT_NEAR(m[3][2], -2.0f * 0.1f * 90000.0f / (90000.0f - 0.1f), 1e-3f);
    EXPECT_FLOAT_EQ(m[3][3], 0.0f);
}
