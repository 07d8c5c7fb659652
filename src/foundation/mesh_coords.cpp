/*
 * Expresses points as weights over a polygon or triangle and turns weights back into positions.
 * genMeanValueCoords makes the polygon weights and meanValuePoint applies them to the same
 * corners, moved or not. controlGrid joins the two: its constructor lays a lattice over a point
 * set and stores each point's weights in its cell, the caller moves curPts, and deformPts rebuilds
 * the bound points from the stored weights. The triangle functions keep no state and supply
 * barycentric weights, distances and local frames.
 */
#include "foundation/mesh_coords.h"

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MeshCoords {

namespace {

// Ten times the smallest normal float, so only a point practically on a vertex counts as
// coincident.
constexpr float kMeanValueEps = 1.1754944e-37f;

float cross2(glm::vec2 a, glm::vec2 b)
{
    return a.x * b.y - a.y * b.x;
}

// Linear weights of the boundary point nearest to p. Used when the mean value weights carry no
// information: every vertex is seen under angle zero, as for a point beside a polygon of zero
// area (a flattened lattice cell), where the general formula gives no usable weights.
void nearestBoundaryCoords(const std::vector<glm::vec2>& poly, glm::vec2 p, std::vector<float>& out)
{
    const std::size_t n = poly.size();
    // Clears infinite or NaN weights left by the caller. out must already match the polygon's
    // size, and the polygon needs at least one point.
    std::fill(out.begin(), out.end(), 0.0f);
    float best = std::numeric_limits<float>::max();
    std::size_t bestK = 0;
    float bestMu = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const glm::vec2 a = poly[k];
        const glm::vec2 e = poly[(k + 1) % n] - a;
        const float len2 = glm::dot(e, e);
        // An edge of length zero counts as its start point. For the edge (0,0)-(4,0) and p =
        // (1,2), mu = 4 / 16 = 0.25, giving the weights 0.75 and 0.25.
        const float mu = len2 > 0.0f ? std::clamp(glm::dot(p - a, e) / len2, 0.0f, 1.0f) : 0.0f;
        const float d = glm::length(a + e * mu - p);
        if (d < best) {
            best = d;
            bestK = k;
            bestMu = mu;
        }
    }
    // Adding matters for a polygon of one point: both indices are 0 there, and the weight stays 1.
    out[bestK] += 1.0f - bestMu;
    out[(bestK + 1) % n] += bestMu;
}

} // namespace

void genMeanValueCoords(const std::vector<glm::vec2>& poly, glm::vec2 p, std::vector<float>& out)
{
    const std::size_t n = poly.size();
    out.assign(n, 0.0f);
    if (n == 0) return;

    std::vector<glm::vec2> s(n);
    std::vector<float> r(n);
    for (std::size_t k = 0; k < n; ++k) {
        s[k] = poly[k] - p;
        r[k] = glm::length(s[k]);
    }

    // On a vertex, or on an edge between its two ends.
    for (std::size_t k = 0; k < n; ++k) {
        if (r[k] <= kMeanValueEps) {
            out[k] = 1.0f;
            return;
        }
        const std::size_t m = (k + 1) % n;
        // A negative dot product puts the two ends in opposite directions from p, so with zero
        // area p is between them. The area expression matches the one used for t below, which
        // relies on this case being gone.
        if (glm::dot(s[k], s[m]) < 0.0f && cross2(s[k], s[m]) * 0.5f == 0.0f) {
            const float dl = glm::length(poly[m] - poly[k]);
            if (dl > kMeanValueEps) {
                // Rounding may put the fraction a hair outside the edge.
                const float mu = std::clamp(glm::length(p - poly[k]) / dl, 0.0f, 1.0f);
                out[k] = 1.0f - mu;
                out[m] = mu;
                return;
            }
        }
    }

    // tan(angle / 2) at p between vertex k and vertex k + 1.
    std::vector<float> t(n);
    // Uses (1 - cos) / sin with both parts multiplied by the two distances. At the centre of a
    // unit square each pair gives 0.5 / (2 * 0.25) = 1, the tangent of 45 degrees. A clockwise
    // polygon flips the sign of the areas and weights, which the division by their sum cancels.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t m = (k + 1) % n;
        const float area = cross2(s[k], s[m]) * 0.5f;
        // Zero area here means p lies on the edge's line outside the edge (the case on the edge
        // returned above): both vertices are seen in one direction, the angle and its tangent are 0.
        t[k] = area == 0.0f ? 0.0f : (r[m] * r[k] - glm::dot(s[k], s[m])) / (2.0f * area);
    }

    float sum = 0.0f;
    bool usable = false;
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = 2.0f * (t[k] + t[(k + n - 1) % n]) / r[k];
        sum += out[k];
        usable = usable || out[k] != 0.0f;
    }
    // An infinite or NaN weight makes the sum non-finite too, so testing the sum covers them all.
    if (!usable || !std::isfinite(sum)) {
        nearestBoundaryCoords(poly, p, out);
        return;
    }
    if (sum != 0.0f)
        for (float& w : out)
            w /= sum;
}

glm::vec2 meanValuePoint(const std::vector<glm::vec2>& poly, const std::vector<float>& coords)
{
    // There is no division by the weight sum: the coordinates are expected to sum to 1. Entries
    // beyond the shorter list are ignored.
    glm::vec2 q(0.0f);
    const std::size_t n = std::min(poly.size(), coords.size());
    for (std::size_t k = 0; k < n; ++k)
        q += coords[k] * poly[k];
    return q;
}

std::vector<std::vector<std::uint8_t>> genMeanValueWeightMaps(const std::vector<glm::vec2>& poly, int resX,
                                                              int resY)
{
    resX = std::max(resX, 0);
    resY = std::max(resY, 0);
    std::vector<std::vector<std::uint8_t>> maps(poly.size(),
                                                std::vector<std::uint8_t>(std::size_t(resX) * resY, 0));
    if (poly.empty()) return maps;

    const auto [mn, mx] = VectorUtil::getMinMaxPts(poly);
    std::vector<float> w;
    for (int xi = 0; xi < resX; ++xi)
        for (int yi = 0; yi < resY; ++yi) {
            // Dividing by the resolution itself leaves out the far border: for resX = 4 the
            // fractions are 0, 0.25, 0.5 and 0.75.
            const glm::vec2 sample(mn.x + float(xi) / float(resX) * (mx.x - mn.x),
                                   mn.y + float(yi) / float(resY) * (mx.y - mn.y));
            genMeanValueCoords(poly, VectorUtil::clampPtToPolygon(sample, poly), w);
            // The conversion truncates, so a weight of 0.25 is stored as 63 (from 63.75) and one
            // sample's bytes may add up to less than 255.
            for (std::size_t k = 0; k < poly.size(); ++k)
                maps[k][std::size_t(yi) * resX + xi] =
                    std::uint8_t(std::min(255.0f, std::max(0.0f, w[k] * 255.0f)));
        }
    return maps;
}

void computeBarycentric(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 p, float& u, float& v, float& w)
{
    // Solves p - a = v * ab + w * ac; u, v, w belong to a, b, c. For a = (0,0), b = (4,0), c =
    // (0,2), p = (1,1) the determinant is 64, v = 16 / 64 = 0.25, w = 32 / 64 = 0.5 and u = 0.25.
    // The triangle must have an area, since the determinant is the divisor.
    const glm::vec2 ab = b - a, ac = c - a, ap = p - a;
    const float d00 = glm::dot(ab, ab);
    const float d01 = glm::dot(ab, ac);
    const float d11 = glm::dot(ac, ac);
    const float d20 = glm::dot(ap, ab);
    const float d21 = glm::dot(ap, ac);
    const float inv = 1.0f / (d00 * d11 - d01 * d01);
    v = (d11 * d20 - d01 * d21) * inv;
    w = (d00 * d21 - d01 * d20) * inv;
    u = 1.0f - v - w;
}

bool ptInTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 p)
{
    float u, v, w;
    computeBarycentric(a, b, c, p, u, v, w);
    // The last condition is u >= 0 in other words.
    return v >= 0.0f && w >= 0.0f && v + w <= 1.0f;
}

float pointTriangleDistance(glm::vec3 p, glm::vec3 t0, glm::vec3 t1, glm::vec3 t2)
{
    // Minimise |t0 + s*E0 + t*E1 - p|^2 over the triangle's parameter plane, by region.
    const glm::vec3 e0 = t1 - t0, e1 = t2 - t0, dv = t0 - p;
    const float a = glm::dot(e0, e0), b = glm::dot(e0, e1), c = glm::dot(e1, e1);
    const float d = glm::dot(e0, dv), e = glm::dot(e1, dv), f = glm::dot(dv, dv);
    const float det = a * c - b * b;
    // The unconstrained minimum, still multiplied by det. Comparing s + t with det picks the
    // region without dividing; only region 0 needs the division.
    float s = b * e - c * d;
    float t = b * d - a * e;
    float sqr;

    auto interior = [&] { return s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f; };
    // Closest point on the edge s = 0 (t in [0, 1]).
    auto edgeS0 = [&] {
        s = 0;
        if (e >= 0) {
            t = 0;
            sqr = f;
        } else if (-e >= c) {
            t = 1;
            sqr = c + 2 * e + f;
        } else {
            t = -e / c;
            sqr = e * t + f;
        }
    };
    // Closest point on the edge t = 0 (s in [0, 1]).
    auto edgeT0 = [&] {
        t = 0;
        if (d >= 0) {
            s = 0;
            sqr = f;
        } else if (-d >= a) {
            s = 1;
            sqr = a + 2 * d + f;
        } else {
            s = -d / a;
            sqr = d * s + f;
        }
    };

    if (s + t <= det) {
        if (s < 0) {
            if (t < 0 && d < 0)
                edgeT0(); // region 4, nearer the s axis
            else
                edgeS0(); // regions 3 and 4
        } else if (t < 0) {
            edgeT0(); // region 5
        } else {
            const float inv = 1.0f / det; // region 0: inside
            s *= inv;
            t *= inv;
            sqr = interior();
        }
    } else if (s < 0) { // region 2
        // Half the slopes in s and t at the corner t2. When tmp1 is larger, moving from t2 towards
        // t1 comes closer to p, so the answer is on that slanted edge, whose squared length is
        // denom; otherwise it is on the edge s = 0.
        const float tmp0 = b + d, tmp1 = c + e;
        if (tmp1 > tmp0) {
            const float numer = tmp1 - tmp0, denom = a - 2 * b + c;
            if (numer >= denom) {
                s = 1;
                t = 0;
                sqr = a + 2 * d + f;
            } else {
                s = numer / denom;
                t = 1 - s;
                sqr = interior();
            }
        } else if (tmp1 <= 0) {
            s = 0;
            t = 1;
            sqr = c + 2 * e + f;
        } else {
            edgeS0();
        }
    } else if (t < 0) { // region 6
        // Mirror of region 2 with the slopes taken at t1, so t is solved first and s follows from
        // s + t = 1.
        const float tmp0 = b + e, tmp1 = a + d;
        if (tmp1 > tmp0) {
            const float numer = tmp1 - tmp0, denom = a - 2 * b + c;
            if (numer >= denom) {
                t = 1;
                s = 0;
                sqr = c + 2 * e + f;
            } else {
                t = numer / denom;
                s = 1 - t;
                sqr = interior();
            }
        } else if (tmp1 <= 0) {
            t = 0;
            s = 1;
            sqr = a + 2 * d + f;
        } else {
            edgeT0();
        }
    } else { // region 1
        // Only the edge t1-t2 can be nearest here. For t0 = (0,0,0), t1 = (1,0,0), t2 = (0,1,0), p
        // = (1,1,0), numer is 1 and denom 2, so s = t = 0.5 and the squared distance is 0.5.
        const float numer = c + e - b - d;
        if (numer <= 0) {
            s = 0;
            t = 1;
            sqr = c + 2 * e + f;
        } else {
            const float denom = a - 2 * b + c;
            if (numer >= denom) {
                s = 1;
                t = 0;
                sqr = a + 2 * d + f;
            } else {
                s = numer / denom;
                t = 1 - s;
                sqr = interior();
            }
        }
    }
    // Rounding can leave a tiny negative square for a point on the triangle, whose root would be
    // NaN.
    return std::sqrt(std::max(sqr, 0.0f));
}

void triangleFrame(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3& e1, glm::vec3& e2, glm::vec3& e3)
{
    // The corners must not lie on one line, or a zero vector is normalised. e3 points away from c:
    // with a at the origin, b on +x and c on +y, e2 is +z and e3 is -y.
    e1 = glm::normalize(b - a);
    e2 = glm::normalize(glm::cross(e1, c - a));
    e3 = glm::cross(e1, e2);
}

void triangleFrameCoords(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c, float& x, float& y, float& z,
                         glm::vec3& e1, glm::vec3& e2, glm::vec3& e3)
{
    triangleFrame(a, b, c, e1, e2, e3);
    // y is the signed height over the triangle's plane. pointFromFrame with the same frame and
    // origin a gives p back; another triangle's frame carries p over rigidly, without scaling.
    const glm::vec3 rel = p - a;
    x = glm::dot(e1, rel);
    y = glm::dot(e2, rel);
    z = glm::dot(e3, rel);
}

glm::vec3 pointFromFrame(glm::vec3 e1, glm::vec3 e2, glm::vec3 e3, glm::vec3 origin, float x, float y,
                         float z)
{
    return origin + x * e1 + y * e2 + z * e3;
}

triCircle triangleCircle(glm::vec2 a, glm::vec2 b, glm::vec2 c)
{
    triCircle circle;
    circle.centre = (a + b + c) / 3.0f;
    // b only shifts the centre, so the result depends on the corner order and corners may lie
    // outside the circle. For (0,0), (4,0), (0,2) the radius is 1, while (4,0) is about 2.75 from
    // the centre.
    circle.radius = glm::length(c - a) / 2.0f;
    return circle;
}

float distToCircle(glm::vec2 p, const triCircle& circle)
{
    return glm::length(p - circle.centre) - circle.radius;
}

// ---------------------------------------------------------------------------------------------

controlGrid::controlGrid(const std::vector<glm::vec2>& points, int resX_, int resY_) : boundPts(points)
{
    const auto [mn, mx] = VectorUtil::getMinMaxPts(points);
    const glm::vec2 centre = (mn + mx) * 0.5f;
    // Grows the box by 1 percent about its centre, so that the outermost points do not sit on the
    // lattice border. A span of 0 to 100 becomes -0.5 to 100.5.
    const glm::vec2 boxMin = centre + (mn - centre) * 1.01f;
    const glm::vec2 size = (mx - mn) * 1.01f;
    // A single row or column has no spacing (dividing by zero would make its points NaN).
    const float xStep = resX_ > 1 ? size.x / float(resX_ - 1) : 0.0f;
    const float yStep = resY_ > 1 ? size.y / float(resY_ - 1) : 0.0f;
    for (int i = 0; i < resX_; ++i)
        for (int j = 0; j < resY_; ++j)
            restPts.emplace_back(boxMin.x + float(i) * xStep, boxMin.y + float(j) * yStep);
    curPts = restPts;
    resX = resX_;
    resY = resY_;

    // Without two rows and two columns there is no quad: lattice points exist, but nothing is
    // bound and deformPts changes nothing.
    if (resX < 2 || resY < 2) return;
    std::vector<glm::vec2> quad(4);
    for (int i = 0; i + 1 < resX; ++i)
        for (int j = 0; j + 1 < resY; ++j) {
            controlGridCell cell;
            // The corners go round the quad, as the weights need, and deformPts reads them in this
            // order. With resY = 3, cell (1, 0) has the corners 3, 4, 7, 6.
            cell.cornerIds = {i * resY + j, i * resY + j + 1, (i + 1) * resY + j + 1, (i + 1) * resY + j};
            for (int k = 0; k < 4; ++k)
                quad[k] = restPts[cell.cornerIds[k]];
            for (std::size_t p = 0; p < boundPts.size(); ++p) {
                // There is no early exit: a point accepted by two cells is bound in both, and in
                // deformPts the later cell's position stands.
                if (!VectorUtil::ptInPolygon(boundPts[p], quad)) continue;
                cell.ptIds.push_back(std::int32_t(p));
                genMeanValueCoords(quad, boundPts[p], cell.coords.emplace_back());
            }
            cells.push_back(std::move(cell));
        }
}

void controlGrid::deformPts()
{
    std::vector<glm::vec2> corners(4);
    // Positions come from the stored weights and curPts, not from the previous boundPts, so
    // repeated calls do not accumulate. Points that no cell holds stay put.
    for (const controlGridCell& cell : cells) {
        for (std::size_t l = 0; l < cell.cornerIds.size() && l < corners.size(); ++l)
            corners[l] = curPts[cell.cornerIds[l]];
        for (std::size_t k = 0; k < cell.ptIds.size(); ++k)
            boundPts[cell.ptIds[k]] = meanValuePoint(corners, cell.coords[k]);
    }
}

std::vector<glm::vec2> controlGrid::gatherPts(const std::vector<int>& ids, const std::vector<glm::vec2>& pts)
{
    std::vector<glm::vec2> out;
    out.reserve(ids.size());
    // A negative id turns into a huge index, so at() throws for it too.
    for (int id : ids)
        out.push_back(pts.at(std::size_t(id)));
    return out;
}

std::vector<int> controlGrid::pickCurrentPt(glm::vec2 p, float radius) const
{
    // Takes the first point in index order within the radius, which need not be the nearest.
    for (std::size_t k = 0; k < curPts.size(); ++k)
        if (glm::length(curPts[k] - p) <= radius) return {int(k)};
    return {};
}

std::vector<int> controlGrid::currentPtsInRect(glm::vec2 min, glm::vec2 max) const
{
    std::vector<int> ids;
    for (std::size_t k = 0; k < curPts.size(); ++k) {
        const glm::vec2 q = curPts[k];
        // Borders count as inside; if min exceeds max on an axis, nothing is found.
        if (q.x >= min.x && q.y >= min.y && q.x <= max.x && q.y <= max.y) ids.push_back(int(k));
    }
    return ids;
}

} // namespace MeshCoords
