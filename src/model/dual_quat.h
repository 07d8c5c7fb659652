#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// A rigid transform as a dual quaternion: `real` holds the rotation, `dual` half the
// translation times the rotation. Default construction gives all zeros, not the
// identity, because skinning uses it as a blend accumulator.
struct dualQuat {
    glm::quat real{0.0f, 0.0f, 0.0f, 0.0f};
    glm::quat dual{0.0f, 0.0f, 0.0f, 0.0f};

    dualQuat() = default;
    dualQuat(const glm::quat& rotation, const glm::vec3& translation);

    void accumulate(const dualQuat& other, float realWeight, float dualWeight)
    {
        real.x += realWeight * other.real.x;
        real.y += realWeight * other.real.y;
        real.z += realWeight * other.real.z;
        real.w += realWeight * other.real.w;
        dual.x += dualWeight * other.dual.x;
        dual.y += dualWeight * other.dual.y;
        dual.z += dualWeight * other.dual.z;
        dual.w += dualWeight * other.dual.w;
    }

    // Divides both parts by the length of `real`; the caller makes sure it is not zero.
    void normalize();

    // Applies the transform to p; assumes a normalised dual quaternion.
    glm::vec3 transform(const glm::vec3& p) const
    {
        const glm::vec3 r(real.x, real.y, real.z);
        const glm::vec3 d(dual.x, dual.y, dual.z);
        const float w = real.w;
        const glm::vec3 rotated = p + 2.0f * w * glm::cross(r, p) + 2.0f * glm::cross(r, glm::cross(r, p));
        const glm::vec3 translation = 2.0f * (w * d - dual.w * r + glm::cross(r, d));
        return rotated + translation;
    }

    // The same transform as a matrix; a non-unit dual quaternion is scaled back by |real|².
    glm::mat4 toMat4() const;
};
