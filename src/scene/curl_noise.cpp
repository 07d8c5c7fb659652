/*
 * Flow vectors are built from the derivatives that the noise call returns beside its value, so no
 * finite differences are taken.
 */
#include "scene/curl_noise.h"

#include <cmath>

#include "foundation/gradient_noise.h"

void copyNoiseSettings(noiseSettings& destination, const noiseSettings& source)
{
    destination = source;
}

glm::vec3 curlNoiseSample(const noiseSettings& settings, const glm::vec3& point, float angle)
{
    const glm::vec4 n = fractalNoise3D(point, settings.octaves, settings.frequency, settings.lacunarity,
                                       settings.persistence);
    return curlFromDerivatives(glm::vec3(n.y, n.z, n.w), angle);
}

glm::vec3 curlFromDerivatives(const glm::vec3& derivatives, float angle)
{
    const float a = derivatives.x;
    const float b = derivatives.y;
    const float c = derivatives.z;
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    const float x1 = a * cosA + b * sinA;
    const float y1 = b * cosA - a * sinA;
    // The second turn starts from the result of the first, so (x2, y2) is turned by twice the
    // angle: at a quarter turn (1, 0) goes to (0, -1) and then to (-1, 0).
    const float x2 = x1 * cosA + y1 * sinA;
    const float y2 = y1 * cosA - x1 * sinA;
    return glm::vec3(y2 - c, c - x2, x2 - y1);
}

glm::vec3 absVec3(const glm::vec3& v)
{
    return glm::vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

glm::vec3 maxVec3(const glm::vec3& a, const glm::vec3& b)
{
    glm::vec3 out;
    // A NaN in b fails the comparison and keeps a; only two NaNs give NaN.
    for (int k = 0; k < 3; ++k)
        out[k] = (std::isnan(a[k]) || b[k] > a[k]) ? b[k] : a[k];
    return out;
}
