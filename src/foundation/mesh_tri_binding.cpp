/*
 * Binds target points to triangles of a source mesh and reads source quantities back through the
 * stored weights. The source and target points must be set before bind, which fills one binding
 * per target point; the getBound functions then combine those bindings with the source's indices,
 * so the source must keep its triangle layout after binding. Scalar values also use the target's
 * adjacency to fill points outside the source.
 */
#include "foundation/mesh_tri_binding.h"

#include <algorithm>
#include <limits>

#include <glm/glm.hpp>

#include "foundation/mesh_coords.h"

int meshTriBinding::getTriangleCount() const
{
    // Integer division drops an incomplete last triple.
    return source ? int(source->indices.size() / 3) : 0;
}

void meshTriBinding::getTriangleIndices(int triangle, int& a, int& b, int& c) const
{
    a = source->indices[size_t(triangle) * 3];
    b = source->indices[size_t(triangle) * 3 + 1];
    c = source->indices[size_t(triangle) * 3 + 2];
}

void meshTriBinding::getTrianglePoints(int triangle, glm::vec2& a, glm::vec2& b, glm::vec2& c) const
{
    int ia, ib, ic;
    getTriangleIndices(triangle, ia, ib, ic);
    a = source->points[size_t(ia)];
    b = source->points[size_t(ib)];
    c = source->points[size_t(ic)];
}

void meshTriBinding::bind(nearestBy rule)
{
    bindings.assign(targetPoints.size(), binding{});
    const int count = getTriangleCount();
    if (count == 0) return;
    // The triangle readers index without checks, so one bad index anywhere leaves every point
    // unbound.
    for (int i : source->indices)
        if (i < 0 || size_t(i) >= source->points.size()) return;
    for (size_t i = 0; i < targetPoints.size(); ++i) {
        const glm::vec2 p = targetPoints[i];
        binding& found = bindings[i];
        glm::vec2 a, b, c;
        float u, v, w;
        for (int t = 0; t < count && found.triangle < 0; ++t) {
            getTrianglePoints(t, a, b, c);
            MeshCoords::computeBarycentric(a, b, c, p, u, v, w);
            if (v >= 0.0f && w >= 0.0f && v + w <= 1.0f) found = {t, u, v, w, false};
        }
        if (found.triangle >= 0) continue;
        float best = std::numeric_limits<float>::max();
        int nearest = 0;
        for (int t = 0; t < count; ++t) {
            getTrianglePoints(t, a, b, c);
            // The circle measure is negative inside a circle, so the point it lies deepest in
            // wins. On a tie the lower triangle index stays.
            const float measure =
                rule == nearestBy::circle
                    ? MeshCoords::distToCircle(p, MeshCoords::triangleCircle(a, b, c))
                    : MeshCoords::pointTriangleDistance(glm::vec3(p, 0.0f), glm::vec3(a, 0.0f),
                                                        glm::vec3(b, 0.0f), glm::vec3(c, 0.0f));
            if (measure < best) {
                best = measure;
                nearest = t;
            }
        }
        // u, v and w still hold the weights of the last triangle tried. Outside weights can be
        // negative and extrapolate: for the corners (0,0), (4,0), (0,2) and p = (4,2) they are -1,
        // 1, 1, which give p again.
        getTrianglePoints(nearest, a, b, c);
        MeshCoords::computeBarycentric(a, b, c, p, u, v, w);
        found = {nearest, u, v, w, true};
    }
}

std::map<int, std::set<int>> meshTriBinding::adjacencyOf() const
{
    std::map<int, std::set<int>> adjacency;
    for (size_t t = 0; t + 2 < targetIndices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            // A set drops the repeats that come from edges shared by two triangles.
            std::set<int>& next = adjacency[targetIndices[t + size_t(k)]];
            next.insert(targetIndices[t + size_t(k + 1) % 3]);
            next.insert(targetIndices[t + size_t(k + 2) % 3]);
        }
    }
    return adjacency;
}

void meshTriBinding::computeAdjacency()
{
    // getBoundValues uses this map as it stands once it is not empty, so call this again after
    // changing the target indices.
    targetAdjacency = adjacencyOf();
}

std::vector<glm::vec2> meshTriBinding::getBoundPositions() const
{
    return source ? getBoundPositions(source->points)
                  : std::vector<glm::vec2>(targetPoints.size(), glm::vec2(0.0f));
}

std::vector<glm::vec2> meshTriBinding::getBoundPositions(const std::vector<glm::vec2>& points) const
{
    if (!source) return std::vector<glm::vec2>(targetPoints.size(), glm::vec2(0.0f));
    std::vector<glm::vec2> out(bindings.size(), glm::vec2(0.0f));
    for (size_t i = 0; i < bindings.size(); ++i) {
        const binding& b = bindings[i];
        if (b.triangle < 0) continue;
        int ia, ib, ic;
        getTriangleIndices(b.triangle, ia, ib, ic);
        // Points whose triangle reaches beyond the given array stay at (0,0). Testing the largest
        // index is enough because bind has ruled out negative ones.
        if (size_t(std::max({ia, ib, ic})) >= points.size()) continue;
        out[i] = b.u * points[size_t(ia)] + b.v * points[size_t(ib)] + b.w * points[size_t(ic)];
    }
    return out;
}

std::vector<float> meshTriBinding::getBoundValues(const std::vector<float>& values, int iterations) const
{
    if (!source) return std::vector<float>(targetPoints.size(), 0.0f);
    std::vector<float> out(bindings.size(), 0.0f);
    for (size_t i = 0; i < bindings.size(); ++i) {
        const binding& b = bindings[i];
        // Outside points start at 0 instead of being extrapolated; the passes below fill them.
        if (b.triangle < 0 || b.outside) continue;
        int ia, ib, ic;
        getTriangleIndices(b.triangle, ia, ib, ic);
        if (size_t(std::max({ia, ib, ic})) >= values.size()) continue;
        out[i] = b.u * values[size_t(ia)] + b.v * values[size_t(ib)] + b.w * values[size_t(ic)];
    }
    // Built on the spot only when no adjacency is stored; the reference below avoids copying a
    // stored one.
    const std::map<int, std::set<int>> computed =
        targetAdjacency.empty() ? adjacencyOf() : std::map<int, std::set<int>>{};
    const std::map<int, std::set<int>>& adjacency = targetAdjacency.empty() ? computed : targetAdjacency;
    // Each pass reads out and writes next, so the order of points does not matter and values
    // travel one ring of neighbours per pass. Starting as a copy preserves the inside values.
    std::vector<float> next = out;
    for (int pass = 0; pass < iterations; ++pass) {
        for (size_t i = 0; i < bindings.size(); ++i) {
            if (!bindings[i].outside) continue;
            const auto around = adjacency.find(int(i));
            if (around == adjacency.end() || around->second.empty()) continue;
            float sum = 0.0f;
            int counted = 0;
            for (int n : around->second) {
                if (n < 0 || size_t(n) >= out.size()) continue;
                sum += out[size_t(n)];
                ++counted;
            }
            // Neighbours still at 0 count in the mean: values of 1, 0.5 and 0 give 0.5.
            if (counted) next[i] = sum / float(counted);
        }
        out = next;
    }
    return out;
}
