/*
 * Builds and combines 4x4 transforms in place. Scale, translate, rotate and the projections all
 * multiply from the left, so the transform added last acts on a point first. Rotate, frustum and
 * ortho fill a local matrix and pass it to matrix4Multiply, while perspective only works out the
 * edges for matrix4Frustum.
 */
#include "render/matrix4.h"

#include <cmath>
#include <cstring>

namespace {
// The value of π the rotation and perspective formulas use.
constexpr float kPi = 3.1415927f;
} // namespace

void matrix4LoadIdentity(float m[4][4])
{
    std::memset(m, 0, sizeof(float) * 16);
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0f;
}

void matrix4Copy(const float source[4][4], float destination[4][4])
{
    std::memmove(destination, source, sizeof(float) * 16);
}

void matrix4Multiply(float result[4][4], const float a[4][4], const float b[4][4])
{
    // Collected apart, because result may be a or b and would otherwise be overwritten while still
    // being read.
    float product[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    matrix4Copy(product, result);
}

void matrix4Scale(float m[4][4], float sx, float sy, float sz)
{
    for (int j = 0; j < 4; ++j) {
        m[0][j] *= sx;
        m[1][j] *= sy;
        m[2][j] *= sz;
    }
}

// The shift passes through the transform already in m: after a scale of 2, translating an identity
// by 5 puts 10 in row 3.
void matrix4Translate(float m[4][4], float tx, float ty, float tz)
{
    for (int j = 0; j < 4; ++j)
        m[3][j] += tx * m[0][j] + ty * m[1][j] + tz * m[2][j];
}

void matrix4Rotate(float m[4][4], float angle, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length returns too.
    if (!(length > 0.0f))
        return;
    x /= length;
    y /= length;
    z /= length;
    const float radians = angle * kPi / 180.0f;
    const float s = std::sin(radians), c = std::cos(radians), t = 1.0f - c;
    // For 90 degrees about z, row 0 becomes (0, -1, 0): the x axis turns to minus y.
    const float r[4][4] = {{x * x * t + c, x * y * t - z * s, z * x * t + y * s, 0.0f},
                           {x * y * t + z * s, y * y * t + c, y * z * t - x * s, 0.0f},
                           {z * x * t - y * s, y * z * t + x * s, z * z * t + c, 0.0f},
                           {0.0f, 0.0f, 0.0f, 1.0f}};
    matrix4Multiply(m, r, m);
}

void matrix4Frustum(float m[4][4], float left, float right, float bottom, float top, float nearZ, float farZ)
{
    const float width = right - left, height = top - bottom, depth = farZ - nearZ;
    if (!(width > 0.0f && height > 0.0f && depth > 0.0f && nearZ > 0.0f && farZ > 0.0f))
        return;
    float f[4][4] = {};
    f[0][0] = 2.0f * nearZ / width;
    f[1][1] = 2.0f * nearZ / height;
    f[2][0] = (right + left) / width;
    f[2][1] = (top + bottom) / height;
    f[2][2] = -(nearZ + farZ) / depth;
    f[2][3] = -1.0f;
    f[3][2] = -2.0f * nearZ * farZ / depth;
    matrix4Multiply(m, f, m);
}

void matrix4Perspective(float m[4][4], float fovy, float aspect, float nearZ, float farZ)
{
    // Dividing by 360 gives half the angle: 90 degrees yields tan 45, so h equals nearZ.
    const float h = std::tan(fovy / 360.0f * kPi) * nearZ;
    const float w = h * aspect;
    matrix4Frustum(m, -w, w, -h, h, nearZ, farZ);
}

void matrix4Ortho(float m[4][4], float left, float right, float bottom, float top, float nearZ, float farZ)
{
    const float width = right - left, height = top - bottom, depth = farZ - nearZ;
    // Negative extents pass, which allows a flipped axis: bottom 600 and top 0 take y 0 to 1 and y
    // 600 to -1.
    if (width == 0.0f || height == 0.0f || depth == 0.0f)
        return;
    float o[4][4] = {};
    o[0][0] = 2.0f / width;
    o[3][0] = -(right + left) / width;
    o[1][1] = 2.0f / height;
    o[3][1] = -(top + bottom) / height;
    o[2][2] = -2.0f / depth;
    o[3][2] = -(nearZ + farZ) / depth;
    o[3][3] = 1.0f;
    matrix4Multiply(m, o, m);
}

void matrix4GetTranslation(const float m[4][4], float& x, float& y, float& z)
{
    x = m[3][0];
    y = m[3][1];
    z = m[3][2];
}
