/*
 * Plain geometry arithmetic on 3x3 matrices, vectors, angles, boxes, circles and segments. Nothing
 * is stored between calls; only rotateVec2Random and randomPtInDisc draw on outside state, the
 * random generator. Larger routines build on smaller ones: the matrix builders go through mulMat3
 * and copyMat3, projections and closest-point searches through normalizeVec2. Errors are not
 * reported: degenerate input comes back unchanged, as a zero box, as a miss or as NaN, depending
 * on the function.
 */
#include "foundation/vector_util.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/fast_random.h"

namespace VectorUtil {

glm::vec2 normalizeVec2(const glm::vec2& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // The negated >= sends a NaN length out here too. A zero vector comes back as zero without a
    // division, so callers cannot count on a unit-length result.
    if (!(len >= normalizeTolerance)) return v;
    const float inv = 1.0f / len;
    return {v.x * inv, v.y * inv};
}

// ---- 3x3 matrices ----

void mulMat3(float* out, const float* a, const float* b)
{
    // The product is gathered in r because the functions below pass m as both input and output;
    // writing straight to out would overwrite entries that later sums still read.
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    copyMat3(out, r);
}

glm::vec2 transformPtMat3(const glm::vec2& p, const float* m)
{
    // The third column is ignored, so m must be affine. The translation sits in m[6] and m[7]: an
    // identity matrix translated by (5, 7) maps (1, 2) to (6, 9).
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
}

void copyMat3(float* dst, const float* src)
{
    std::copy(src, src + 9, dst);
}

void identityMat3(float* m)
{
    static constexpr float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    copyMat3(m, identity);
}

void translateMat3(float tx, float ty, float* m)
{
    const float t[9] = {1, 0, 0, 0, 1, 0, tx, ty, 1};
    mulMat3(m, t, m);
}

void scaleMat3(float sx, float sy, float* m)
{
    const float s[9] = {sx, 0, 0, 0, sy, 0, 0, 0, 1};
    mulMat3(m, s, m);
}

void rotateMat3(float degrees, float* m)
{
    if (degrees == 0.0f) return;
    // Works through the fraction of a full turn: 90 degrees gives 360 / 90 = 4, and 6.2831855 / 4
    // is about 1.5708.
    const float r = 6.2831855f / (360.0f / degrees);
    const float c = std::cos(r);
    const float s = std::sin(r);
    const float rot[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    mulMat3(m, rot, m);
}

// ---- vectors and angles ----

float getVecAngle(const glm::vec2& v)
{
    return std::atan2(v.y, v.x);
}

glm::vec2 angleToVec2(float a)
{
    return {std::cos(a), std::sin(a)};
}

float angleDifference(float a, float b)
{
    // Sine and cosine drop whole turns, so atan2 returns the short way round: from 3 to -3 the raw
    // difference is -6 and the result about 0.283.
    return std::atan2(std::sin(b - a), std::cos(b - a));
}

glm::vec2 rotateVec2(const glm::vec2& v, float a)
{
    return rotateVec2CosSin(v, std::cos(a), std::sin(a));
}

glm::vec2 rotateVec2CosSin(const glm::vec2& v, float c, float s)
{
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

glm::vec2 rotateVec2Random(const glm::vec2& v, int minDeg, int maxDeg)
{
    return rotateVec2(v, static_cast<float>(fastRandomRange(minDeg, maxDeg)) * degToRadFactor);
}

float degToRad(float x)
{
    return x * degToRadFactor;
}

float radToDeg(float x)
{
    return x * radToDegFactor;
}

glm::vec2 perpVec2(const glm::vec2& v)
{
    return {-v.y, v.x};
}

glm::vec2 mirrorX(const glm::vec2& v)
{
    return {-v.x, v.y};
}

glm::vec2 scaleVec2(const glm::vec2& v, float s)
{
    return {s * v.x, s * v.y};
}

glm::vec2 mulVec2(const glm::vec2& a, const glm::vec2& b)
{
    return {a.x * b.x, a.y * b.y};
}

float dotVec2(const glm::vec2& a, const glm::vec2& b)
{
    return a.x * b.x + a.y * b.y;
}

float lengthVec2(const glm::vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float crossVec2(const glm::vec2& a, const glm::vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

float signedAngleBetween(const glm::vec2& a, const glm::vec2& b)
{
    const glm::vec2 na = normalizeVec2(a);
    const glm::vec2 nb = normalizeVec2(b);
    float d = dotVec2(na, nb);
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos would
    // give NaN.
    d = std::min(d, 1.0f);
    d = std::max(d, -1.0f);
    const float theta = std::acos(d);
    // acos yields only the size of the angle; the cross product supplies its sign. A cross product
    // of 0 with opposite vectors gives +pi.
    return crossVec2(na, nb) < 0.0f ? -theta : theta;
}

bool nearlyEqualVec2(const glm::vec2& a, const glm::vec2& b)
{
    return std::abs(a.x - b.x) <= 0.001f && std::abs(a.y - b.y) <= 0.001f;
}

glm::vec2 clampVec2Length(const glm::vec2& v, float maxLen)
{
    const float len = lengthVec2(v);
    if (len <= maxLen) return v;
    return v * (maxLen / len);
}

glm::vec2 scaledDirection(const glm::vec2& v, bool normalise, float s)
{
    return (normalise ? normalizeVec2(v) : v) * s;
}

glm::vec2 projectVec2(const glm::vec2& a, const glm::vec2& d)
{
    const glm::vec2 n = normalizeVec2(d);
    return n * dotVec2(a, n);
}

float scalarProjection(const glm::vec2& a, const glm::vec2& d)
{
    return dotVec2(a, normalizeVec2(d));
}

glm::vec2 reflectVec2(const glm::vec2& v, const glm::vec2& n)
{
    // Keeps the part of v along n and flips the part across it: v = (1, 2) with n = (0, 1) gives
    // (-1, 2). n must already have unit length.
    return n * (2.0f * dotVec2(v, n)) - v;
}

glm::vec2 toLocalFrame(const glm::vec2& origin, const glm::vec2& p, float a)
{
    const float dx = p.x - origin.x;
    const float dy = p.y - origin.y;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // The inverse rotation written out, so fromLocalFrame with the same angle and with origin as
    // offset undoes it, up to rounding. Origin (1, 1), p (1, 3) and a quarter turn give (2, 0).
    return {c * dx + s * dy, -s * dx + c * dy};
}

glm::vec2 fromLocalFrame(const glm::vec2& v, const glm::vec2& offset, float a)
{
    return rotateVec2(v, a) + offset;
}

glm::vec2 randomPtInDisc(const glm::vec2& centre, int steps, float radius)
{
    // No distances to choose from: there is no ring to land on.
    if (steps <= 0) return centre;
    const int first = fastRandom();
    const int second = fastRandom();
    const float angle = degToRad(static_cast<float>(first % 360));
    // For a non-negative draw the remainder plus 1 runs from 1 to steps: steps 4 and radius 10
    // give distances 2.5, 5, 7.5 and 10.
    const float r = static_cast<float>(second % steps + 1) / static_cast<float>(steps) * radius;
    return {centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
}

float fastInvSqrt(float x)
{
    const std::int32_t i = std::bit_cast<std::int32_t>(x);
    // Unsigned arithmetic: a negative x must wrap, not overflow.
    const std::uint32_t bits = 0x5f3759d5u - static_cast<std::uint32_t>(i >> 1);
    const float y = std::bit_cast<float>(bits);
    // For x = 4 the bit trick gives about 0.4831 and this Newton step about 0.4992, against the
    // exact 0.5. For x = 0 the result is a large finite number, not infinity.
    return y * (1.5f - 0.5f * x * y * y);
}

// ---- interpolation and clamping ----

float lerpFloat(const float& a, const float& b, const float& t)
{
    // Gives exactly b at t = 1 for finite values, while lerpScalar can miss b by rounding. Neither
    // clamps t, so values outside 0 to 1 extrapolate.
    return (1.0f - t) * a + t * b;
}

float lerpScalar(float a, float b, float t)
{
    return a + (b - a) * t;
}

glm::vec2 lerpVec2(const glm::vec2& a, const glm::vec2& b, float t)
{
    return a + (b - a) * t;
}

glm::vec2 blendVec2(const glm::vec2& a, const glm::vec2& b, float t)
{
    return a * (1.0f - t) + b * t;
}

glm::vec2 midPoint(const glm::vec2& a, const glm::vec2& b)
{
    return (a + b) * 0.5f;
}

glm::vec2 averagePoint(const std::vector<glm::vec2>& pts)
{
    glm::vec2 sum(0.0f);
    for (const glm::vec2& p : pts)
        sum += p;
    return sum / static_cast<float>(pts.size());
}

namespace {
template <typename T> T clampValue(T v, T lo, T hi)
{
    // With lo = 10 and hi = 3, a value of 5 becomes 3 here and 10 on the next line. NaN fails both
    // tests and is returned unchanged.
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}
} // namespace

int clampInt(int v, int lo, int hi)
{
    return clampValue(v, lo, hi);
}

float clampFloat(float v, float lo, float hi)
{
    return clampValue(v, lo, hi);
}

glm::vec2 clampVec2(const glm::vec2& p, const glm::vec2& min, const glm::vec2& max)
{
    glm::vec2 r = p;
    if (p.x < min.x) r.x = min.x;
    if (p.x > max.x) r.x = max.x;
    if (p.y < min.y) r.y = min.y;
    if (p.y > max.y) r.y = max.y;
    return r;
}

// ---- boxes and circles ----

std::pair<glm::vec2, glm::vec2> getMinMaxPts(const std::vector<glm::vec2>& pts)
{
    if (pts.empty()) return {glm::vec2(0.0f), glm::vec2(0.0f)};
    // Starting from the first point instead of zero keeps the origin from stretching the box when
    // the points all lie to one side of it.
    glm::vec2 mn = pts.front();
    glm::vec2 mx = pts.front();
    for (const glm::vec2& p : pts) {
        mn.x = std::min(mn.x, p.x);
        mn.y = std::min(mn.y, p.y);
        mx.x = std::max(mx.x, p.x);
        mx.y = std::max(mx.y, p.y);
    }
    return {mn, mx};
}

void getBoundingRect(boundingRect& rect, const std::vector<glm::vec2>& pts)
{
    const auto [mn, mx] = getMinMaxPts(pts);
    rect = {mn.x, mn.y, mx.x, mx.y};
}

bool ptInBox(const glm::vec2& p, const glm::vec2& min, const glm::vec2& max)
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

bool ptInBounds(const glm::vec2& p, const glm::vec2& min, const glm::vec2& max)
{
    return ptInBox(p, min, max);
}

bool ptInBox3(const glm::vec3& p, const glm::vec3& min, const glm::vec3& max)
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

bool ptInCenteredBox(float width, float height, const glm::vec2& p, const glm::vec2& c)
{
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    return p.x >= c.x - hw && p.x <= c.x + hw && p.y >= c.y - hh && p.y <= c.y + hh;
}

bool boxesTouch(const glm::vec2& aMin, const glm::vec2& aMax, const glm::vec2& bMin, const glm::vec2& bMax)
{
    return !(aMax.x < bMin.x || bMax.x < aMin.x || aMax.y < bMin.y || bMax.y < aMin.y);
}

bool boxInsideBox(const glm::vec2& aMin, const glm::vec2& aMax, const glm::vec2& bMin, const glm::vec2& bMax)
{
    return aMin.x > bMin.x && aMin.x < bMax.x && aMin.y > bMin.y && aMin.y < bMax.y && aMax.x > bMin.x &&
           aMax.x < bMax.x && aMax.y > bMin.y && aMax.y < bMax.y;
}

bool boxesOverlap(const glm::vec2& aMin, const glm::vec2& aMax, const glm::vec2& bMin, const glm::vec2& bMax)
{
    return boxesTouch(aMin, aMax, bMin, bMax) || boxInsideBox(aMin, aMax, bMin, bMax);
}

glm::vec2 stepBoxClear(const glm::vec2& lo, const glm::vec2& hi, const std::vector<boxRecord>& boxes, float s)
{
    if (hi.x <= lo.x) return lo;
    const glm::vec2 step = hi * s - lo;
    glm::vec2 cur = lo;
    for (;;) {
        // Only the low corner cur moves while hi stays put. With lo (0, 0), hi (10, 10) and s =
        // 0.1 the step is (1, 1); a box from (-5, -5) to (2.5, 2.5) blocks cur at 0, 1 and 2, and
        // (3, 3) is returned.
        const bool blocked = std::any_of(boxes.begin(), boxes.end(), [&](const boxRecord& k) {
            return !(cur.y > k.second.y || k.first.x > hi.x || cur.x > k.second.x || k.first.y > hi.y);
        });
        if (!blocked) return cur;
        const glm::vec2 next = cur + step;
        // A step that moves the box neither right nor up leaves it blocked by the same box
        // forever (a non-positive or NaN step, or one lost to rounding).
        if (!(next.x > cur.x) && !(next.y > cur.y)) return cur;
        cur = next;
        if (cur.x >= hi.x) return cur;
    }
}

bool circlesOverlap(const glm::vec2& c1, float r1, const glm::vec2& c2, float r2)
{
    const glm::vec2 d = c2 - c1;
    const float rs = r1 + r2;
    return d.x * d.x + d.y * d.y <= rs * rs;
}

bool circleHitsCellGrid(const glm::vec2& c, float r, const glm::vec2& rectCentre, float width, float height,
                        int columns)
{
    if (columns <= 0) return false;
    // The width alone sets the cell side. Width 100, height 60 and 4 columns give side 25 and 60 /
    // 25 = 2.4, cut to 2 rows; they start at the low y edge, so the last 10 units of height hold
    // no centres.
    const float cell = width / static_cast<float>(columns);
    const float half = cell / 2.0f;
    // Rows out of the int range (a zero cell width among them) count as one row, as the
    // float-to-int conversion of x86 gives.
    const float rowsF = height / cell;
    // The range check has to come before the cast, since converting an out-of-range float to int
    // is undefined in C++. NaN fails both comparisons and also gives one row.
    const int rows = (rowsF >= 1.0f && rowsF < 2147483648.0f) ? static_cast<int>(rowsF) : 1;
    // Adding half a cell to the radius and testing against centres equals testing the circle
    // against the disc inscribed in a cell.
    const float reach = (r + half) * (r + half);
    const float x0 = rectCentre.x - width / 2.0f + half;
    const float y0 = rectCentre.y - height / 2.0f + half;
    for (int row = 0; row < rows; ++row) {
        const float y = y0 + static_cast<float>(row) * cell;
        for (int col = 0; col < columns; ++col) {
            const float x = x0 + static_cast<float>(col) * cell;
            if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= reach) return true;
        }
    }
    return false;
}

// ---- segments ----

std::pair<bool, glm::vec2> segmentIntersection(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                                               const glm::vec2& p4)
{
    const glm::vec2 s1 = p2 - p1;
    const glm::vec2 s2 = p4 - p3;
    // The cross product of the two directions, zero when they are parallel. The hit lies at tN /
    // denom along p1–p2 and sN / denom along p3–p4. For (0, 0)–(4, 0) against (1, -1)–(1, 1),
    // denom is 8, tN 2 and sN 4, so the point is (1, 0).
    const float denom = s1.x * s2.y - s2.x * s1.y;
    const std::pair<bool, glm::vec2> miss{false, glm::vec2(0.0f)};
    if (denom == 0.0f) return miss;
    const glm::vec2 d = p1 - p3;
    const float sN = s1.x * d.y - s1.y * d.x;
    const float tN = s2.x * d.y - s2.y * d.x;
    const bool positive = denom > 0.0f;
    // Checks that both fractions lie between 0 and 1 without dividing. With a negative denom the
    // numerators must lie between denom and 0, so comparing with positive turns the tests round.
    if ((sN < 0.0f) == positive || (tN < 0.0f) == positive || (sN > denom) == positive ||
        (tN > denom) == positive)
        return miss;
    return {true, p1 + s1 * (tN / denom)};
}

namespace {
// Sign of the turn a→b→c: 1 counter-clockwise, -1 clockwise, 0 collinear.
int orientation(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    const float z = crossVec2(b - a, c - b);
    return (z > 0.0f) - (z < 0.0f);
}

// q, collinear with p–r, lies within the box of p and r.
bool onSegment(const glm::vec2& p, const glm::vec2& q, const glm::vec2& r)
{
    return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
           q.y >= std::min(p.y, r.y);
}
} // namespace

bool segmentsIntersect(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& p2, const glm::vec2& q2)
{
    const int o1 = orientation(p1, q1, p2);
    const int o2 = orientation(p1, q1, q2);
    const int o3 = orientation(p2, q2, p1);
    const int o4 = orientation(p2, q2, q1);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    // A zero orientation puts that end on the other segment's line, so only the box check remains.
    // This catches touching ends and collinear overlap, which the sign products above miss.
    return (o1 == 0 && onSegment(p1, p2, q1)) || (o2 == 0 && onSegment(p1, q2, q1)) ||
           (o3 == 0 && onSegment(p2, p1, q2)) || (o4 == 0 && onSegment(p2, q1, q2));
}

bool segmentsCollinearOverlap(const glm::vec2& p, const glm::vec2& q, const glm::vec2& a, const glm::vec2& b)
{
    const glm::vec2 ab = b - a;
    const float len = lengthVec2(ab);
    const glm::vec2 n = normalizeVec2(ab);
    const auto lineDistance = [&](const glm::vec2& pt) {
        const glm::vec2 v = pt - a;
        const glm::vec2 along = n * dotVec2(v, n);
        // Rounding can make the difference slightly negative for a point on the line.
        return std::sqrt(std::max(0.0f, dotVec2(v, v) - dotVec2(along, along)));
    };
    if (!(lineDistance(p) <= 0.0001f && lineDistance(q) <= 0.0001f)) return false;
    const float tp = dotVec2(p - a, n);
    const float tq = dotVec2(q - a, n);
    // tp and tq are distances along a–b measured from a. The first two tests catch p–q spanning a,
    // the last two an end inside a–b. With len 10, p at -5 and q at 15 pass by the first test
    // although neither end lies inside.
    return (tp <= 0.0f && 0.0f <= tq) || (tq <= 0.0f && 0.0f <= tp) || (0.0f <= tp && tp <= len) ||
           (0.0f <= tq && tq <= len);
}

bool segmentHitsBounds(const std::vector<glm::vec2>& pts, const glm::vec2& a, const glm::vec2& b)
{
    const auto [mn, mx] = getMinMaxPts(pts);
    float x0 = std::min(a.x, b.x);
    float x1 = std::max(a.x, b.x);
    x1 = std::min(x1, mx.x);
    x0 = std::max(x0, mn.x);
    if (x0 > x1) return false;
    float y0 = a.y;
    float y1 = b.y;
    const float dx = b.x - a.x;
    // A nearly vertical segment would give a huge slope, so it keeps the y of its own ends.
    // Otherwise y is taken where x was cut: for the box (0, 0)–(10, 10) and the segment (-5,
    // 5)–(5, 15), x runs 0 to 5 and y 10 to 15, which touches the corner (0, 10) and counts.
    if (std::abs(dx) > 0.0001f) {
        const float k = (b.y - a.y) / dx;
        const float c = a.y - a.x * k;
        y0 = x0 * k + c;
        y1 = x1 * k + c;
    }
    if (y0 > y1) std::swap(y0, y1);
    y1 = std::min(y1, mx.y);
    y0 = std::max(y0, mn.y);
    return y0 <= y1;
}

float closestPtOnSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, glm::vec2& out)
{
    const float len = lengthVec2(b - a);
    const glm::vec2 n = normalizeVec2(b - a);
    // n has unit length, so t is a distance that can be compared with len. When a equals b, both n
    // and t are zero and out becomes a.
    const float t = dotVec2(n, p - a);
    if (t >= 0.0f && t <= len) {
        out = a + n * t;
        return lengthVec2(out - p);
    }
    const float dA = lengthVec2(p - a);
    const float dB = lengthVec2(p - b);
    if (dB < dA) {
        out = b;
        return dB;
    }
    out = a;
    return dA;
}

float segmentFraction(float maxDist, const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    const float len = lengthVec2(b - a);
    const glm::vec2 n = normalizeVec2(b - a);
    const float t = dotVec2(n, p - a);
    // The distance test is strict, so a point at exactly maxDist gives -1. a and b must be
    // distinct, because the fraction divides by the length.
    if (t >= 0.0f && t <= len && lengthVec2(p - (a + n * t)) < maxDist) return t / len;
    return -1.0f;
}

segmentFrameResult segmentFrame(const glm::vec2& a, const glm::vec2& b)
{
    const glm::vec2 d = b - a;
    const float len = lengthVec2(d);
    return {a + d * 0.5f, std::atan2(d.y / len, d.x / len), len};
}

} // namespace VectorUtil
