/*
 * Simplifies an indexed triangle mesh by repeated edge collapse, with the 2D points lifted to z =
 * 0. simplifyMesh checks the indices, then builds a simplifier, runs reduce and reads result, in
 * that order. A pass of reduce takes edges under an error threshold, tests them with collapseError
 * and flips, and rewires the surviving triangles with updateTriangles. These steps share refs,
 * which lists the triangles around each vertex and which updateMesh rebuilds whenever it erases
 * triangles. compact ends the run, since result copies out all that the arrays still hold.
 */
#include "foundation/quadric_simplify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>

namespace tvk {

namespace {

// A symmetric 4 x 4 quadric: a², ab, ac, ad, b², bc, bd, c², cd, d² of a plane ax+by+cz+d = 0.
struct symmetricQuadric {
    std::array<double, 10> m{};

    static symmetricQuadric ofPlane(double a, double b, double c, double d)
    {
        return {{a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d}};
    }
    symmetricQuadric operator+(const symmetricQuadric& o) const
    {
        symmetricQuadric sum;
        for (size_t i = 0; i < m.size(); ++i)
            sum.m[i] = m[i] + o.m[i];
        return sum;
    }
    // The determinant of the 3 x 3 matrix whose entries, row by row, are m at the nine given
    // indices.
    double det(int a11, int a12, int a13, int a21, int a22, int a23, int a31, int a32, int a33) const
    {
        return m[a11] * m[a22] * m[a33] + m[a13] * m[a21] * m[a32] + m[a12] * m[a23] * m[a31] -
               m[a13] * m[a22] * m[a31] - m[a11] * m[a23] * m[a32] - m[a12] * m[a21] * m[a33];
    }
    // Gives the sum of squared distances from the point to the planes added in, as their normals
    // have unit length. For the single plane z = 0 only m[7] is 1, so a point at z = 2 gives 4.
    double errorAt(double x, double y, double z) const
    {
        return m[0] * x * x + 2 * m[1] * x * y + 2 * m[2] * x * z + 2 * m[3] * x + m[4] * y * y +
               2 * m[5] * y * z + 2 * m[6] * y + m[7] * z * z + 2 * m[8] * z + m[9];
    }
};

// edgeError[j] belongs to the edge from corner j to corner (j + 1) % 3, and edgeError[3] is the
// least of the three. A removed triangle stays in the array so that the indices in refs remain
// valid until updateMesh rebuilds them.
struct simplifyTriangle {
    std::array<int, 3> corners{};
    std::array<double, 4> edgeError{};
    bool removed = false;
    bool touched = false;
    glm::vec3 normal{0.0f, 0.0f, 1.0f};
};

// refStart and refCount mark the vertex's run in refs. compact reuses them as the vertex's new
// number and its in-use mark.
struct simplifyVertex {
    glm::vec3 position{0.0f};
    int refStart = 0;
    int refCount = 0;
    symmetricQuadric quadric;
    bool onBoundary = false;
};

struct simplifyRef {
    int triangle = 0;
    int corner = 0;
};

class quadricSimplifier {
public:
    quadricSimplifier(const std::vector<int>& indices, const std::vector<glm::vec2>& points)
    {
        // Leftover indices that make no whole triangle are dropped: 7 indices give 2 triangles.
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            triangles.push_back({{indices[i], indices[i + 1], indices[i + 2]}});
        for (const glm::vec2& p : points) {
            simplifyVertex& v = vertices.emplace_back();
            v.position = glm::vec3(p, 0.0f);
        }
    }

    // The count can end below target, because collapsing an edge shared by two triangles removes
    // both: from 10 with target 7 it may go 10, 8, 6.
    void reduce(int target, double aggressiveness)
    {
        for (simplifyTriangle& t : triangles)
            t.removed = false;
        int removedCount = 0;
        const int startCount = int(triangles.size());
        std::vector<char> flags0, flags1;
        for (int iteration = 0; iteration < 100; ++iteration) {
            if (startCount - removedCount <= target) break;
            // Pass 0 fills the quadrics, errors and boundary marks. The later rebuilds erase
            // removed triangles and drop the tail that collapses append to refs.
            if (iteration % 5 == 0) updateMesh(iteration);
            for (simplifyTriangle& t : triangles)
                t.touched = false;
            // With aggressiveness 7, pass 0 allows 3^7 = 2187 times 1e-9, about 2.2e-6, and pass
            // 10 allows 13^7 times 1e-9, about 0.063.
            const double threshold = 0.000000001 * std::pow(double(iteration + 3), aggressiveness);
            for (size_t ti = 0; ti < triangles.size(); ++ti) {
                if (triangles[ti].edgeError[3] > threshold || triangles[ti].removed || triangles[ti].touched)
                    continue;
                for (int j = 0; j < 3; ++j) {
                    if (!(triangles[ti].edgeError[j] < threshold)) continue;
                    const int i0 = triangles[ti].corners[j];
                    const int i1 = triangles[ti].corners[(j + 1) % 3];
                    // With equal marks on both ends, the merged vertex i0 can keep its own mark.
                    if (vertices[i0].onBoundary != vertices[i1].onBoundary) continue;
                    glm::vec3 p;
                    collapseError(i0, i1, p);
                    flags0.assign(size_t(vertices[i0].refCount), 0);
                    flags1.assign(size_t(vertices[i1].refCount), 0);
                    // Both ends move to p, so the triangles around each are tested before anything
                    // changes. A refusal leaves the mesh as it was, and the next edge is tried.
                    if (flips(p, i0, i1, flags0) || flips(p, i1, i0, flags1)) continue;

                    vertices[i0].position = p;
                    vertices[i0].quadric = vertices[i1].quadric + vertices[i0].quadric;
                    const int refsBefore = int(refs.size());
                    // The flags follow the order of each vertex's run in refs, so both calls come
                    // before i0's run is replaced. A triangle on the edge is flagged in both
                    // lists, but the second call finds it removed and does not count it again.
                    updateTriangles(i0, i0, flags0, removedCount);
                    updateTriangles(i0, i1, flags1, removedCount);
                    const int added = int(refs.size()) - refsBefore;
                    simplifyVertex& v0 = vertices[i0];
                    // The new run overwrites the old one if it fits, else the appended tail
                    // becomes the run. Two vertices with 6 triangles each, 2 of them shared, leave
                    // 4 + 4 = 8, which is more than 6, so the tail is used.
                    if (added <= v0.refCount) {
                        std::copy(refs.begin() + refsBefore, refs.end(), refs.begin() + v0.refStart);
                    } else {
                        v0.refStart = refsBefore;
                    }
                    v0.refCount = added;
                    // Triangle ti held the collapsed edge and is now removed, so its other edges
                    // are no longer candidates.
                    break;
                }
                if (startCount - removedCount <= target) break;
            }
        }
        compact();
    }

    simplifiedMesh result() const
    {
        simplifiedMesh out;
        out.indices.reserve(triangles.size() * 3);
        for (const simplifyTriangle& t : triangles)
            out.indices.insert(out.indices.end(), t.corners.begin(), t.corners.end());
        out.points.reserve(vertices.size());
        for (const simplifyVertex& v : vertices)
            out.points.emplace_back(v.position.x, v.position.y);
        return out;
    }

private:
    // The error of collapsing the edge, and the position the merged point takes.
    double collapseError(int a, int b, glm::vec3& p) const
    {
        const symmetricQuadric q = vertices[a].quadric + vertices[b].quadric;
        const bool bothBoundary = vertices[a].onBoundary && vertices[b].onBoundary;
        const double det = q.det(0, 1, 2, 1, 4, 5, 2, 5, 7);
        // A zero determinant means the planes fix no single best point, as on a flat mesh where
        // all normals lie along z.
        if (det != 0 && !bothBoundary) {
            // Cramer's rule for the point where the gradient of the error is zero.
            p.x = float(-1 / det * q.det(1, 2, 3, 4, 5, 6, 5, 7, 8));
            p.y = float(1 / det * q.det(0, 2, 3, 1, 5, 6, 2, 7, 8));
            p.z = float(-1 / det * q.det(0, 1, 3, 1, 4, 6, 2, 5, 8));
            return q.errorAt(p.x, p.y, p.z);
        }
        const glm::vec3 p1 = vertices[a].position, p2 = vertices[b].position, p3 = (p1 + p2) / 2.0f;
        const double e1 = q.errorAt(p1.x, p1.y, p1.z);
        const double e2 = q.errorAt(p2.x, p2.y, p2.z);
        const double e3 = q.errorAt(p3.x, p3.y, p3.z);
        const double least = std::min({e1, e2, e3});
        // On a tie the later test wins, so equal errors give the midpoint.
        if (e1 == least) p = p1;
        if (e2 == least) p = p2;
        if (e3 == least) p = p3;
        return least;
    }

    // True when moving `a` to p (b being the edge's other end) would turn a triangle over or
    // leave it a sliver; flags mark the triangles the collapse removes.
    bool flips(glm::vec3 p, int a, int b, std::vector<char>& flags) const
    {
        const simplifyVertex& v = vertices[a];
        for (int k = 0; k < v.refCount; ++k) {
            const simplifyRef& r = refs[size_t(v.refStart + k)];
            const simplifyTriangle& t = triangles[size_t(r.triangle)];
            if (t.removed) continue;
            const int id1 = t.corners[(r.corner + 1) % 3];
            const int id2 = t.corners[(r.corner + 2) % 3];
            // A triangle holding both ends loses its area in the collapse, so it is marked for
            // removal and not tested.
            if (id1 == b || id2 == b) {
                flags[size_t(k)] = 1;
                continue;
            }
            const glm::vec3 d1 = safeNormalize(vertices[id1].position - p);
            const glm::vec3 d2 = safeNormalize(vertices[id2].position - p);
            // Refuses a corner at p narrower than about 2.6 degrees or within that of a straight
            // line.
            if (std::fabs(glm::dot(d1, d2)) > 0.999f) return true;
            flags[size_t(k)] = 0;
            const glm::vec3 n = safeNormalize(glm::cross(d1, d2));
            if (glm::dot(n, t.normal) < 0.2f) return true;
        }
        return false;
    }

    void updateTriangles(int i0, int from, const std::vector<char>& flags, int& removedCount)
    {
        const int start = vertices[from].refStart, count = vertices[from].refCount;
        for (int k = 0; k < count; ++k) {
            // Copied, because the push_back below may reallocate refs.
            const simplifyRef r = refs[size_t(start + k)];
            simplifyTriangle& t = triangles[size_t(r.triangle)];
            if (t.removed) continue;
            if (flags[size_t(k)]) {
                t.removed = true;
                ++removedCount;
                continue;
            }
            t.corners[size_t(r.corner)] = i0;
            t.touched = true;
            setEdgeErrors(t);
            refs.push_back(r);
        }
    }

    void setEdgeErrors(simplifyTriangle& t) const
    {
        glm::vec3 unused;
        for (int j = 0; j < 3; ++j)
            t.edgeError[size_t(j)] = collapseError(t.corners[j], t.corners[(j + 1) % 3], unused);
        t.edgeError[3] = std::min({t.edgeError[0], t.edgeError[1], t.edgeError[2]});
    }

    void updateMesh(int iteration)
    {
        // Later rebuilds keep the quadrics, which by then hold the sums of merged vertices.
        if (iteration > 0) {
            std::erase_if(triangles, [](const simplifyTriangle& t) { return t.removed; });
        } else {
            for (simplifyVertex& v : vertices)
                v.quadric = {};
            for (simplifyTriangle& t : triangles) {
                const glm::vec3 p0 = vertices[t.corners[0]].position;
                const glm::vec3 n =
                    glm::cross(vertices[t.corners[1]].position - p0, vertices[t.corners[2]].position - p0);
                // A triangle without area has no plane: it keeps its normal and adds nothing.
                if (glm::length(n) == 0.0f) continue;
                t.normal = glm::normalize(n);
                const symmetricQuadric plane =
                    symmetricQuadric::ofPlane(t.normal.x, t.normal.y, t.normal.z, -glm::dot(t.normal, p0));
                for (int c : t.corners)
                    vertices[size_t(c)].quadric = vertices[size_t(c)].quadric + plane;
            }
            for (simplifyTriangle& t : triangles)
                setEdgeErrors(t);
        }

        for (simplifyVertex& v : vertices)
            v.refCount = 0;
        for (const simplifyTriangle& t : triangles)
            for (int c : t.corners)
                ++vertices[size_t(c)].refCount;
        // Running sums give each vertex its run: triangles (0, 1, 2) and (0, 2, 3) have counts 2,
        // 1, 2, 1 and so starts 0, 2, 3, 5. refCount goes back to 0 to serve as the fill position
        // below.
        int running = 0;
        for (simplifyVertex& v : vertices) {
            v.refStart = running;
            running += v.refCount;
            v.refCount = 0;
        }
        refs.assign(size_t(running), {});
        for (size_t ti = 0; ti < triangles.size(); ++ti) {
            for (int c = 0; c < 3; ++c) {
                simplifyVertex& v = vertices[size_t(triangles[ti].corners[size_t(c)])];
                refs[size_t(v.refStart + v.refCount)] = {int(ti), c};
                ++v.refCount;
            }
        }

        if (iteration == 0) {
            std::vector<int> counts, ids;
            for (simplifyVertex& v : vertices)
                v.onBoundary = false;
            // A neighbour met in just one triangle around v shares an edge with v that no second
            // triangle uses, so it is on the boundary. The other end is marked when the loop
            // reaches that neighbour.
            for (const simplifyVertex& v : vertices) {
                counts.clear();
                ids.clear();
                for (int j = 0; j < v.refCount; ++j) {
                    const simplifyTriangle& t = triangles[size_t(refs[size_t(v.refStart + j)].triangle)];
                    for (int id : t.corners) {
                        const auto found = std::find(ids.begin(), ids.end(), id);
                        if (found == ids.end()) {
                            ids.push_back(id);
                            counts.push_back(1);
                        } else {
                            ++counts[size_t(found - ids.begin())];
                        }
                    }
                }
                for (size_t j = 0; j < ids.size(); ++j)
                    if (counts[j] == 1) vertices[size_t(ids[j])].onBoundary = true;
            }
        }
    }

    void compact()
    {
        for (simplifyVertex& v : vertices)
            v.refCount = 0;
        std::erase_if(triangles, [](const simplifyTriangle& t) { return t.removed; });
        for (const simplifyTriangle& t : triangles)
            for (int c : t.corners)
                vertices[size_t(c)].refCount = 1;
        size_t kept = 0;
        // kept never passes i, so moving positions down overwrites none still to be read. Only
        // positions move, which leaves the other vertex fields unfit for further collapses.
        for (size_t i = 0; i < vertices.size(); ++i) {
            if (!vertices[i].refCount) continue;
            vertices[i].refStart = int(kept);
            vertices[kept].position = vertices[i].position;
            ++kept;
        }
        for (simplifyTriangle& t : triangles)
            for (int& c : t.corners)
                c = vertices[size_t(c)].refStart;
        vertices.resize(kept);
    }

    // A zero vector stays zero instead of becoming NaN. In flips this yields a zero normal, which
    // fails the 0.2 test and refuses the collapse, where NaN would pass both comparisons.
    static glm::vec3 safeNormalize(glm::vec3 v)
    {
        const float length = glm::length(v);
        return length > 0.0f ? v / length : glm::vec3(0.0f);
    }

    std::vector<simplifyTriangle> triangles;
    std::vector<simplifyVertex> vertices;
    std::vector<simplifyRef> refs;
};

} // namespace

simplifiedMesh simplifyMesh(const std::vector<int>& indices, const std::vector<glm::vec2>& points, int target,
                            double aggressiveness)
{
    // The simplifier indexes its vertices unchecked, so one bad index refuses the whole mesh.
    for (int i : indices)
        if (i < 0 || size_t(i) >= points.size()) return {};
    quadricSimplifier simplifier(indices, points);
    simplifier.reduce(target, aggressiveness);
    return simplifier.result();
}

} // namespace tvk
