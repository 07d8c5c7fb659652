#pragma once

#include <map>
#include <set>
#include <vector>

#include <glm/vec2.hpp>

// Carries values from a source triangle mesh over to the points of a target mesh covering the
// same area: each target point is bound once to a source triangle with barycentric weights,
// and then any per-point quantity of the source (posed positions, texture coordinates, bone
// weights) can be read at the target points. Target points outside every source triangle are
// bound to the nearest one; for scalar values they are filled in by averaging over their
// neighbours in the target mesh instead.
class meshTriBinding {
public:
    struct sourceMesh {
        std::vector<int> indices;
        std::vector<glm::vec2> points;
    };
    struct binding {
        int triangle = -1;
        float u = 0.0f, v = 0.0f, w = 0.0f;
        bool outside = false;
    };
    // How a point outside every source triangle picks the nearest one: by the distance to a
    // circle about the triangle (centre at the centroid, radius half its first-to-third corner
    // span), or by the true distance to the triangle.
    enum class nearestBy { circle, distance };

    void setTargetIndices(const std::vector<int>& indices) { targetIndices = indices; }
    void setTargetPoints(const std::vector<glm::vec2>& points) { targetPoints = points; }
    void setTargetExtraPoints(const std::vector<glm::vec2>& points) { targetExtraPoints = points; }
    const std::vector<glm::vec2>& getTargetExtraPoints() const { return targetExtraPoints; }
    // Not owned; must outlive the binding's reads.
    void setSourceMesh(const sourceMesh* mesh) { source = mesh; }

    int getTriangleCount() const;
    void getTriangleIndices(int triangle, int& a, int& b, int& c) const;
    void getTrianglePoints(int triangle, glm::vec2& a, glm::vec2& b, glm::vec2& c) const;

    // The first source triangle containing each point (edges and corners included), else the
    // nearest. Without a source triangle (or with an index outside the source points) every
    // point stays unbound, and reads give it zeros.
    void bind(nearestBy rule = nearestBy::circle);
    const std::vector<binding>& getBindings() const { return bindings; }
    // Each target point's neighbours: the points sharing a triangle with it.
    void computeAdjacency();

    // The bound points over the source's own points, or over a caller's array laid out like
    // them (a posed copy); zeros without a source.
    std::vector<glm::vec2> getBoundPositions() const;
    std::vector<glm::vec2> getBoundPositions(const std::vector<glm::vec2>& points) const;
    // One value per source point carried over: inside points interpolated, outside points
    // starting at 0 and taking, `iterations` times, the mean of their neighbours' previous
    // values (a point without neighbours keeps its value).
    std::vector<float> getBoundValues(const std::vector<float>& values, int iterations) const;

private:
    std::map<int, std::set<int>> adjacencyOf() const;

    std::vector<int> targetIndices;
    std::vector<glm::vec2> targetPoints;
    std::vector<glm::vec2> targetExtraPoints;
    std::vector<binding> bindings;
    std::map<int, std::set<int>> targetAdjacency;
    const sourceMesh* source = nullptr;
};
