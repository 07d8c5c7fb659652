/*
 * Reduces a dense polyline to the points that shape it and runs a chain of cubic Beziers through
 * them. fitBezierToSamples drives the whole path: simplifyPolyline drops points, fitBezierCurve
 * hands the rest to a CurveFitter, and the resulting key and handle times are then adjusted. The
 * fitter tries one cubic over a range, improves it a few times if it is close, and otherwise
 * splits the range at the worst point and recurses. Its segments are collected from left to right,
 * so flattening them needs no sorting.
 */
#include "foundation/bezier_fit.h"

#include "foundation/vector_util.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

using VectorUtil::normalizeVec2;

// The cross product equals the distance only when dir has unit length, so callers normalize first.
float perpDistance(const glm::vec2& dir, const glm::vec2& a, const glm::vec2& p)
{
    return std::abs(dir.x * (p.y - a.y) - dir.y * (p.x - a.x));
}

// Appends the kept points of first..last, both ends included, in order. Each call writes both of
// its ends, so a split point is written by both halves and one copy has to be removed between
// them.
void simplifyRange(const std::vector<glm::vec2>& points, size_t first, size_t last, float epsilon,
                   std::vector<glm::vec2>& out)
{
    if (last - first >= 2) {
        const glm::vec2 chord = points[last] - points[first];
        const float chordLength = glm::length(chord);
        const glm::vec2 dir = chordLength > 0.0f ? chord * (1.0f / chordLength) : chord;
        float dmax = -1.0f;
        size_t k = first + 1;
        for (size_t i = first + 1; i < last; ++i) {
            // Repeated samples close the chord: measure from its start instead, so the split
            // always falls strictly inside the range.
            const float d = chordLength > 0.0f ? perpDistance(dir, points[first], points[i])
                                               : glm::length(points[i] - points[first]);
            // Starting from -1 lets even a zero distance set k, and the strict comparison keeps
            // the earliest of equally distant points.
            if (d > dmax) {
                dmax = d;
                k = i;
            }
        }
        if (dmax > epsilon) {
            simplifyRange(points, first, k, epsilon, out);
            out.pop_back(); // the split point starts the second half
            simplifyRange(points, k, last, epsilon, out);
            return;
        }
    }
    out.push_back(points[first]);
    out.push_back(points[last]);
}

struct Segment {
    glm::vec2 start, end, handle1, handle2;
};

using Cubic = std::array<glm::vec2, 4>;

// Repeatedly blends neighbouring points until one is left. pts is taken by value because it is
// overwritten as the working row. The size follows from N, so the same code evaluates the cubic
// and its lower-degree derivatives.
template <size_t N> glm::vec2 deCasteljau(std::array<glm::vec2, N> pts, double u)
{
    const float t = float(u);
    for (size_t level = N - 1; level >= 1; --level)
        for (size_t j = 0; j < level; ++j)
            pts[j] = pts[j] * (1.0f - t) + pts[j + 1] * t;
    return pts[0];
}

class CurveFitter {
public:
    CurveFitter(const std::vector<glm::vec2>& points, double error) : pts_(points), error_(error) {}

    // Requires last > first. t1 and t2 are the tangent directions at the two ends, both pointing
    // into the range, so handles are always an end plus a positive multiple of its tangent.
    void fit(int first, int last, glm::vec2 t1, glm::vec2 t2)
    {
        const glm::vec2 start = pts_[first];
        const glm::vec2 end = pts_[last];
        if (last - first == 1) {
            // Two points leave nothing to fit, so each handle is placed a sixth of the chord away:
            // a chord of 6 gives 1 with unit tangents.
            const float dist = glm::length(end - start) / 3.0f * 0.5f;
            segments.push_back({start, end, start + t1 * dist, end + t2 * dist});
            return;
        }

        std::vector<double> u = chordLengthParameters(first, last);
        Cubic curve = solveHandles(first, last, u, t1, t2);
        int worst = 0;
        double err = maxError(first, last, curve, u, worst);
        if (err < error_) {
            accept(curve);
            return;
        }
        // Reparameterizing is tried only when the first fit is near enough: with error 4, a result
        // from 4 up to but not including 16 gets up to four rounds. For error 1 or less this range
        // is empty and the points are split at once.
        if (err < error_ * error_) {
            for (int i = 0; i < 4; ++i) {
                refine(first, curve, u);
                curve = solveHandles(first, last, u, t1, t2);
                err = maxError(first, last, curve, u, worst);
                if (err < error_) {
                    accept(curve);
                    return;
                }
            }
        }

        // maxError picks an interior point, so both neighbours exist and both halves are shorter
        // than the range. The sum reduces to half of previous minus next, a direction pointing
        // back towards first. It therefore serves the left half as is and the right half negated,
        // which keeps the tangent direction continuous across the joint.
        const glm::vec2 tc =
            normalizeVec2(((pts_[worst - 1] - pts_[worst]) + (pts_[worst] - pts_[worst + 1])) * 0.5f);
        fit(first, worst, t1, tc);
        fit(worst, last, -tc, t2);
    }

    // In curve order, because the left half is fitted before the right; each segment starts where
    // the one before it ends.
    std::vector<Segment> segments;

private:
    // Assigns each point its share of the travelled length, from 0 to 1: steps of 1 and 3 give 0,
    // 0.25 and 1.
    std::vector<double> chordLengthParameters(int first, int last) const
    {
        const int n = last - first + 1;
        std::vector<double> u(n, 0.0);
        for (int i = 1; i < n; ++i)
            u[i] = u[i - 1] + glm::length(pts_[first + i] - pts_[first + i - 1]);
        const double total = u[n - 1];
        for (int i = 1; i < n; ++i)
            // Points that all coincide have no chord length to go by: space them evenly.
            u[i] = total > 0.0 ? u[i] / total : double(i) / (n - 1);
        return u;
    }

    // Both ends and both tangent directions are fixed, leaving only the two handle lengths
    // unknown. Minimizing the squared distances at the parameters u gives a 2 by 2 linear system,
    // solved here with determinants.
    Cubic solveHandles(int first, int last, const std::vector<double>& u, const glm::vec2& t1,
                       const glm::vec2& t2) const
    {
        const glm::dvec2 start = pts_[first];
        const glm::dvec2 end = pts_[last];
        const glm::dvec2 d1 = t1;
        const glm::dvec2 d2 = t2;
        double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
        for (size_t i = 0; i < u.size(); ++i) {
            const double t = u[i], s = 1.0 - t;
            const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
            // The tangent columns take half the basis value; the handles below undo the half.
            const glm::dvec2 a1 = d1 * (b1 * 0.5);
            const glm::dvec2 a2 = d2 * (b2 * 0.5);
            // What is left of the point once each handle is collapsed onto its own end; the
            // tangent terms have to account for this remainder.
            const glm::dvec2 r = glm::dvec2(pts_[first + i]) - (start * (b0 + b1) + end * (b2 + b3));
            c11 += glm::dot(a1, a1);
            c12 += glm::dot(a1, a2);
            c22 += glm::dot(a2, a2);
            x1 += glm::dot(a1, r);
            x2 += glm::dot(a2, r);
        }
        const double det = c11 * c22 - c12 * c12;
        const double alphaL = det == 0.0 ? 0.0 : (c22 * x1 - c12 * x2) / det;
        const double alphaR = det == 0.0 ? 0.0 : (c11 * x2 - c12 * x1) / det;

        const glm::vec2 s = pts_[first];
        const glm::vec2 e = pts_[last];
        const double len = glm::length(e - s);
        // A negative or tiny length would turn a handle backwards or flatten it, and a very long
        // one would make the curve swing out. Both lengths then fall back to a sixth of the chord.
        // A zero determinant also ends up here when the ends differ, since it sets both lengths to
        // 0.
        if (alphaL < 1e-6 * len || alphaR < 1e-6 * len || alphaL > 2 * len || alphaR > 2 * len) {
            const float dist = float(len / 3.0 * 0.5);
            return {s, s + t1 * dist, e + t2 * dist, e};
        }
        return {s, s + t1 * float(alphaL * 0.5), e + t2 * float(alphaR * 0.5), e};
    }

    // Largest squared distance of an interior point from the curve; worst is the last point
    // reaching it.
    double maxError(int first, int last, const Cubic& curve, const std::vector<double>& u, int& worst) const
    {
        worst = first + (last - first + 1) / 2;
        double maxDist = 0.0;
        for (int i = first + 1; i < last; ++i) {
            const glm::vec2 d = deCasteljau(curve, u[i - first]) - pts_[i];
            const double dist = double(glm::dot(d, d));
            if (dist >= maxDist) {
                maxDist = dist;
                worst = i;
            }
        }
        return maxDist;
    }

    // One Newton step towards each point's nearest parameter on the curve.
    void refine(int first, const Cubic& q, std::vector<double>& u) const
    {
        // The derivative of a cubic is a quadratic whose control points are three times the
        // differences of its own; the second derivative follows the same way with a factor of two.
        const std::array<glm::vec2, 3> q1{(q[1] - q[0]) * 3.0f, (q[2] - q[1]) * 3.0f, (q[3] - q[2]) * 3.0f};
        const std::array<glm::vec2, 2> q2{(q1[1] - q1[0]) * 2.0f, (q1[2] - q1[1]) * 2.0f};
        for (size_t i = 0; i < u.size(); ++i) {
            const glm::dvec2 d = glm::dvec2(deCasteljau(q, u[i]) - pts_[first + i]);
            const glm::dvec2 d1 = deCasteljau(q1, u[i]);
            const glm::dvec2 d2 = deCasteljau(q2, u[i]);
            // The derivative of dot(d, d1), which is zero where the curve is nearest the point. If
            // it vanishes the step is undefined and the parameter stays put.
            const double den = glm::dot(d1, d1) + glm::dot(d, d2);
            if (den != 0.0) u[i] -= glm::dot(d, d1) / den;
        }
    }

    // A Cubic is stored in curve order but a Segment lists both ends before the handles, hence the
    // index order.
    void accept(const Cubic& c) { segments.push_back({c[0], c[3], c[1], c[2]}); }

    // Held by reference, so the caller's vector must outlive the fitter and stay unchanged during
    // the fit.
    const std::vector<glm::vec2>& pts_;
    const double error_;
};

} // namespace

std::vector<glm::vec2> simplifyPolyline(const std::vector<glm::vec2>& points, float epsilon)
{
    std::vector<glm::vec2> out;
    // The empty case must be caught first, as size() - 1 would wrap around.
    if (!points.empty()) simplifyRange(points, 0, points.size() - 1, epsilon, out);
    return out;
}

std::vector<glm::vec2> fitBezierCurve(const std::vector<glm::vec2>& points, int first, int count,
                                      double error)
{
    // Written as a negation so that NaN is rejected too.
    if (!(error > 0.0)) throw std::invalid_argument("error value must be greater than 0.0");
    if (first < 0 || count > int(points.size()))
        throw std::out_of_range("fitBezierCurve: points " + std::to_string(first) + " to " +
                                std::to_string(count) + " of " + std::to_string(points.size()));
    // count is an end index, not a length from first: first 2 and count 5 fit points 2, 3 and 4.
    const int last = count - 1;
    if (last < first) return {};
    if (last == first) return {points[first]};

    CurveFitter fitter(points, error);
    fitter.fit(first, last, normalizeVec2(points[first + 1] - points[first]),
               normalizeVec2(points[last - 1] - points[last]));

    std::vector<glm::vec2> out;
    out.reserve(fitter.segments.size() * 3 + 1);
    out.push_back(fitter.segments.front().start);
    for (const Segment& s : fitter.segments) {
        out.push_back(s.handle1);
        out.push_back(s.handle2);
        out.push_back(s.end);
    }
    return out;
}

std::vector<glm::vec2> fitBezierToSamples(const std::vector<glm::vec2>& samples, float epsilon, double error)
{
    const std::vector<glm::vec2> kept = simplifyPolyline(samples, epsilon);
    std::vector<glm::vec2> curve = fitBezierCurve(kept, 0, int(kept.size()), error);
    // Only every third point is a key. Rounding comes before the handle check because it moves
    // keys left: a key at 10.7 becomes 10, and a handle at 10.2 is then past it.
    for (size_t i = 0; i < curve.size(); i += 3)
        curve[i].x = std::floor(curve[i].x);
    // Handles past a neighbouring key would fold the curve back in time.
    for (size_t i = 0; i + 3 < curve.size(); i += 3) {
        const float tA = curve[i].x;
        const float tB = curve[i + 3].x;
        const float mid = (tA + tB) * 0.5f;
        float& h1 = curve[i + 1].x;
        float& h2 = curve[i + 2].x;
        if (h1 >= tB) h1 = mid;
        if (h2 >= tB) h2 = mid;
        if (h1 <= tA) h1 = mid;
        if (h2 <= tA) h2 = mid;
    }
    return curve;
}

// Both control points lie on a line through p1 parallel to p0-p2, each at a distance in proportion
// to the span on its side. For x values 0, 1 and 4 on a line and tension 0.5, the factors are
// 0.125 and 0.375, giving 0.5 and 2.5.
std::pair<glm::vec2, glm::vec2> smoothControlPoints(const glm::vec2& p0, const glm::vec2& p1,
                                                    const glm::vec2& p2, float tension)
{
    const float d01 = glm::length(p1 - p0);
    const float d12 = glm::length(p2 - p1);
    // Practically coincident points would make the divisions below meaningless.
    if (d01 + d12 <= VectorUtil::normalizeTolerance) {
        const glm::vec2 mid = (p0 + p2) * 0.5f;
        return {mid, mid};
    }
    const float fa = tension * d01 / (d01 + d12);
    const float fb = tension * d12 / (d01 + d12);
    return {p1 - fa * (p2 - p0), p1 + fb * (p2 - p0)};
}

float distanceToLine(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    return perpDistance(normalizeVec2(b - a), a, p);
}
