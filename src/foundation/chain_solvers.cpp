/*
 * Advances a steered point mass, bends joint chains towards a target and smooths or resamples
 * float series; the point's own fields are the only state kept between calls. The two-bone solver
 * finds its angles directly, while the chain solver repeatedly drags joints along the lines
 * between them until its iterations run out. The filters size the output to the input first. Those
 * that need untouched neighbours work from a copy when both are the same vector, whereas the
 * recursive low pass runs in place.
 */
#include "foundation/chain_solvers.h"

#include "foundation/vector_util.h"

#include <algorithm>
#include <cmath>

void simPoint::update(float dt)
{
    // Damping is the share of the old velocity kept per call, not per second, so its effect
    // depends on the step rate. With force 10, dt 0.1, velocity 2 and damping 0.5, the new
    // velocity is 1 + 1 = 2, and the position then moves by 0.2.
    vel = VectorUtil::clampVec2Length(force * dt + vel * damping, maxSpeed);
    pos += vel * dt;
}

namespace VectorUtil {

namespace {

// Blend factor that puts a joint len away from its neighbour. Joints that coincide give no
// direction to move along, so they stay where they are.
float reach(float len, float dist)
{
    return dist > 0.0f ? len / dist : 1.0f;
}

// Lets a filter write into the series it reads.
const std::vector<float>& stableInput(const std::vector<float>& in, std::vector<float>& out,
                                      std::vector<float>& copy)
{
    if (&in != &out) return in;
    // The copy belongs to the caller, so the returned reference stays valid while out is resized
    // and overwritten.
    copy = in;
    return copy;
}

} // namespace

bool solveTwoBoneIK(float& angle1, float& angle2, bool positiveBend, float len1, float len2,
                    const glm::vec2& target)
{
    const float d2 = target.x * target.x + target.y * target.y;
    const float denom = 2.0f * len1 * len2;
    bool reachable;
    float cos2, sin2;
    // A bone of almost no length would make the division below blow up. The chain then counts as
    // one straight bone that reaches only targets at its full length.
    if (denom <= 0.0001f) {
        const float full = (len1 + len2) * (len1 + len2);
        reachable = d2 >= full - 0.0001f && d2 <= full + 0.0001f;
        angle2 = 0.0f;
        cos2 = 1.0f;
        sin2 = 0.0f;
    } else {
        cos2 = (d2 - len1 * len1 - len2 * len2) / denom;
        // Above 1 the target is too far, below -1 too close. The test must precede the clamp,
        // which keeps acos defined.
        reachable = cos2 >= -1.0f && cos2 <= 1.0f;
        cos2 = std::clamp(cos2, -1.0f, 1.0f);
        angle2 = std::acos(cos2);
        if (!positiveBend) angle2 = -angle2;
        sin2 = std::sin(angle2);
    }
    const float adj = len1 + len2 * cos2;
    const float opp = len2 * sin2;
    // Subtracts the elbow's offset angle from the target's direction in a single atan2. Lengths 3
    // and 4 with target (5, 0) and a positive bend give cos2 = 0, angle2 = 90 degrees and angle1 =
    // atan2(-20, 15), about -53 degrees.
    angle1 = std::atan2(target.y * adj - target.x * opp, target.x * adj + target.y * opp);
    return reachable;
}

bool solveFabrik(const std::vector<glm::vec2>& chain, std::vector<glm::vec2>& out, const glm::vec2& target)
{
    if (&out != &chain) out = chain;
    const size_t n = out.size();
    if (n < 3 || n > 100) return false;

    // Segment lengths are measured before any joint moves, since both passes restore them.
    std::vector<float> d(n - 1);
    float total = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        d[i] = lengthVec2(out[i + 1] - out[i]);
        total += d[i];
    }
    const glm::vec2 root = out[0];

    if (lengthVec2(root - target) > total) {
        // Out of reach: lay the chain straight towards the target.
        for (size_t i = 0; i + 1 < n; ++i) {
            const float lambda = reach(d[i], lengthVec2(target - out[i]));
            out[i + 1] = lambda * target + (1.0f - lambda) * out[i];
        }
        return true;
    }

    for (int iteration = 0; iteration < 10; ++iteration) {
        out[n - 1] = target;
        // The decrement inside the condition starts the body at n - 2 and ends it at 0 without
        // wrapping the unsigned index.
        for (size_t i = n - 1; i-- > 0;) {
            const float lambda = reach(d[i], lengthVec2(out[i + 1] - out[i]));
            out[i] = lambda * out[i] + (1.0f - lambda) * out[i + 1];
        }
        // The backward pass pulled the root away. Running the forward pass last keeps the root and
        // segment lengths, leaving any remaining error at the tip.
        out[0] = root;
        for (size_t i = 0; i + 1 < n; ++i) {
            const float lambda = reach(d[i], lengthVec2(out[i + 1] - out[i]));
            out[i + 1] = lambda * out[i + 1] + (1.0f - lambda) * out[i];
        }
    }
    return true;
}

float wrapDegrees(float a)
{
    // Floor rounds towards minus infinity, so -90 gives -1 turn and becomes 270.
    float r = a - std::floor(a / 360.0f) * 360.0f;
    if (r < 0.0f) r += 360.0f;
    // A tiny negative angle rounds up to a full turn.
    return r >= 360.0f ? 0.0f : r;
}

size_t smoothExponential(float base, std::vector<float>& out, const std::vector<float>& input, int radius)
{
    std::vector<float> copy;
    const std::vector<float>& in = stableInput(input, out, copy);
    const int n = int(in.size());
    out.resize(n);
    if (n == 0) return 0;
    // The whole window of 2r + 1 samples must fit: 4 samples allow a radius of at most 1.
    const int r = std::clamp(radius, 0, (n - 1) / 2);

    std::vector<float> w(r + 1);
    float sum = 0.0f;
    for (int k = 0; k <= r; ++k) {
        w[k] = std::pow(base, float(k));
        // Side weights count twice, once per side: base 0.5 with radius 2 sums to 1 + 1 + 0.5 =
        // 2.5.
        sum += k == 0 ? w[k] : 2.0f * w[k];
    }
    for (int i = r; i < n - r; ++i) {
        float acc = 0.0f;
        for (int j = -r; j <= r; ++j)
            acc += in[i + j] * w[std::abs(j)];
        out[i] = acc / sum;
    }
    if (r > 0) {
        const int first = r;
        const int last = n - r - 1;
        float slopeL = 0.0f, slopeR = 0.0f;
        for (int k = 1; k <= r; ++k) {
            slopeL += (out[first] - out[first + k]) / float(k);
            slopeR += (out[last] - out[last - k]) / float(k);
        }
        for (int k = 1; k <= r; ++k) {
            out[first - k] = out[first] + float(k) * slopeL / float(r);
            out[last + k] = out[last] + float(k) * slopeR / float(r);
        }
    }
    return out.size();
}

size_t lowPassFilter(float cutoff, float rate, std::vector<float>& out, const std::vector<float>& in)
{
    out.resize(in.size());
    if (in.empty()) return 0;
    const float dt = 1.0f / rate;
    // A cutoff of 10 at rate 100 gives about 0.39, the share of the gap to each new sample that is
    // closed.
    const float alpha = dt / (1.0f / (2.0f * cutoff * 3.14f) + dt);
    // In place is safe: each sample is read before it is overwritten.
    out[0] = in[0];
    for (size_t i = 1; i < in.size(); ++i)
        out[i] = out[i - 1] + (in[i] - out[i - 1]) * alpha;
    return out.size();
}

size_t boxFilter(std::vector<float>& out, const std::vector<float>& input, int radius)
{
    std::vector<float> copy;
    const std::vector<float>& in = stableInput(input, out, copy);
    const int n = int(in.size());
    const int r = std::max(radius, 0);
    out.resize(n);
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(i - r, 0);
        const int hi = std::min(i + r, n - 1);
        float acc = 0.0f;
        for (int j = lo; j <= hi; ++j)
            acc += in[j];
        // Dividing by the clipped window's size keeps the ends from sagging: with radius 2, the
        // first of five samples averages three.
        out[i] = acc / float(hi - lo + 1);
    }
    return out.size();
}

size_t decimateInterpolate(std::vector<float>& out, const std::vector<float>& input, int step)
{
    std::vector<float> copy;
    const std::vector<float>& in = stableInput(input, out, copy);
    const int n = int(in.size());
    const int s = std::max(step, 1);
    out.resize(n);
    if (n == 0) return 0;
    out[0] = in[0];
    for (int a = 0; a < n - 1;) {
        // The last span may be shorter: 6 samples at step 4 give spans 0 to 4 and 4 to 5. Since a
        // stays below n - 1, no span is empty.
        const int b = std::min(a + s, n - 1);
        for (int k = 0; k <= b - a; ++k) {
            const float t = float(k) / float(b - a);
            out[a + k] = (1.0f - t) * in[a] + t * in[b];
        }
        a = b;
    }
    return out.size();
}

float bilinearInterpolate(float q11, float q12, float q21, float q22, float x1, float y1, float x2, float y2,
                          float x, float y)
{
    const float area = (x2 - x1) * (y2 - y1);
    if (area == 0.0f) return q11;
    // Each corner is weighted by the rectangle opposite it. In a unit cell at (0.25, 0.5), q11 and
    // q12 get 0.375 each, q21 and q22 0.125.
    return (q11 * (x2 - x) * (y2 - y) + q21 * (x - x1) * (y2 - y) + q12 * (x2 - x) * (y - y1) +
            q22 * (x - x1) * (y - y1)) /
           area;
}

} // namespace VectorUtil
