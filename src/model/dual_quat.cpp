/*
 * Builds a rigid transform from a rotation and a translation, rescales it to unit length and
 * converts it to a matrix.
 */
#include "model/dual_quat.h"

#include <cmath>

dualQuat::dualQuat(const glm::quat& rotation, const glm::vec3& translation) : real(rotation)
{
    // As the left factor, the translation is applied after the rotation.
    const glm::quat pure(0.0f, translation.x, translation.y, translation.z);
    dual = (pure * rotation) * 0.5f;
}

void dualQuat::normalize()
{
    const float len = std::sqrt(real.x * real.x + real.y * real.y + real.z * real.z + real.w * real.w);
    real = real / len;
    dual = dual / len;
}

glm::mat4 dualQuat::toMat4() const
{
    const float x = real.x, y = real.y, z = real.z, w = real.w;
    const float len2 = x * x + y * y + z * z + w * w;
    const glm::vec3 r(x, y, z);
    const glm::vec3 d(dual.x, dual.y, dual.z);
    // Undoes the constructor's product: twice the dual times the conjugate of real, which is the
    // translation scaled by len2. The final division removes that scale.
    const glm::vec3 t = 2.0f * (w * d - dual.w * r + glm::cross(r, d));

    // The homogeneous corner is len2 so that it divides back to 1.
    const glm::mat4 m(
        glm::vec4(w * w + x * x - y * y - z * z, 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f),
        glm::vec4(2.0f * (x * y - w * z), w * w - x * x + y * y - z * z, 2.0f * (y * z + w * x), 0.0f),
        glm::vec4(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), w * w - x * x - y * y + z * z, 0.0f),
        glm::vec4(t, len2));
    return m / len2;
}
