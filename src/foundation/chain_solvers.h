#pragma once

#include <glm/vec2.hpp>

#include <cstddef>
#include <vector>

// Adds the inverse-kinematics solvers, the degree wrap and the series filters to the VectorUtil
// helper set (conventions in vector_util.h), and the steered point mass simPoint.

// A point mass its owner steers by setting force (and, when wanted, damping and maxSpeed)
// before each update. With damping 0 no velocity carries over: each step moves by force * dt².
class simPoint {
public:
    simPoint() = default;
    explicit simPoint(const glm::vec2& pos) : pos(pos) {}
    virtual ~simPoint() = default;

    void update(float dt);

    glm::vec2 pos{0.0f, 0.0f};
    glm::vec2 vel{0.0f, 0.0f};
    glm::vec2 force{0.0f, 0.0f};
    float damping = 0.0f;
    float maxSpeed = 10000.0f;
};

namespace VectorUtil {

// Two bones of lengths len1 and len2 from the origin towards target (relative to the first
// joint), by the law of cosines. Writes both joint angles (radians) even when the target is out
// of reach, the chain then pointing as far towards it as it can; returns whether it is reachable.
bool solveTwoBoneIK(float& angle1, float& angle2, bool positiveBend, float len1, float len2,
                    const glm::vec2& target);

// FABRIK over a chain of 3 to 100 points; out may be chain itself. Returns false, leaving out a
// copy of chain, for any other length. Coincident joints stay together instead of dividing by 0.
bool solveFabrik(const std::vector<glm::vec2>& chain, std::vector<glm::vec2>& out, const glm::vec2& target);

// a wrapped into [0, 360).
float wrapDegrees(float a);

// The filters below size out to the length of in and return it; out may be in itself.

// Weights base^|j| over a window of radius samples each side; the radius ends are extrapolated
// along the filtered slope next to them. A series shorter than the window is smoothed with the
// widest window it holds.
size_t smoothExponential(float base, std::vector<float>& out, const std::vector<float>& in, int radius);
// First-order low pass at cutoff (Hz) for samples at rate (Hz).
size_t lowPassFilter(float cutoff, float rate, std::vector<float>& out, const std::vector<float>& in);
// Moving average; near the ends over the samples that exist.
size_t boxFilter(std::vector<float>& out, const std::vector<float>& in, int radius);
// Keeps every step-th sample and the last, joined by straight lines. A step below 1 counts as 1.
size_t decimateInterpolate(std::vector<float>& out, const std::vector<float>& in, int step);

// q11 at (x1, y1), q12 at (x1, y2), q21 at (x2, y1), q22 at (x2, y2); q11 for an empty cell.
float bilinearInterpolate(float q11, float q12, float q21, float q22, float x1, float y1, float x2, float y2,
                          float x, float y);

} // namespace VectorUtil
