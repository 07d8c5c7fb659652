#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// An octree over the triangles of a 3D mesh, in double precision: which triangles a pick ray
// crosses (hits sorted along the ray) and which lie near a spherical brush. Built once per
// mesh and not changed afterwards.
namespace COctTree {

class cOctLine {
public:
    cOctLine();
    // flag 0: v is the second point and the direction is derived from it;
    // flag 1: v is the direction and the second point is p0 + v.
    cOctLine(const glm::dvec3& p0, const glm::dvec3& v, int flag);

    glm::dvec3 p0;
    glm::dvec3 p1;
    glm::dvec3 dir;
};

struct cOctIntersection {
    double s; // hit = p0 + dir * s; negative behind p0
    glm::dvec3 p;
    int label;
};

class cOctNode {
public:
    static constexpr size_t MAX_POLYS = 200;
    static constexpr int MAX_DEPTH = 10;

    cOctNode();
    cOctNode(int level, const std::string& nid, const glm::dvec3& position, double size);

    bool isLeaf() const { return branches.empty(); }
    void addChild(int level, const std::string& nid, const glm::dvec3& position, double size);
    size_t numPolys() const { return data.size(); }
    void addPoly(int label) { data.push_back(label); }
    // Whether the line may cross the node's bounding sphere / its box.
    bool sphereRayIntersect(const cOctLine& line) const;
    bool boxRayIntersect(const cOctLine& line) const;

    double size;
    int level;
    std::string nid;
    glm::dvec3 position;
    std::vector<cOctNode> branches;
    std::vector<int> data;
    glm::dvec3 low;
    glm::dvec3 upp;
};

class cOctPolygon {
public:
    cOctPolygon(int label, const glm::dvec3& v0, const glm::dvec3& v1, const glm::dvec3& v2);

    // Bounding boxes overlap, touching included.
    bool touchesNode(const cOctNode& node) const;
    bool containsPoint(const glm::dvec3& p) const;
    // entryOnly counts only lines that meet the front of the face.
    bool intersectRay(const cOctLine& line, bool entryOnly) const;
    bool intersectRay(const cOctLine& line, glm::dvec3& point, double& s) const;

    double D;
    int label;
    std::array<glm::dvec3, 3> vertices;
    glm::dvec3 N;
    glm::dvec3 lowVert;
    glm::dvec3 uppVert;
};

class cOctree {
public:
    // Throws std::out_of_range when a triangle names a vertex the mesh does not have.
    cOctree(const std::vector<glm::dvec3>& vertexCoords3D,
            const std::vector<std::array<int, 3>>& polyConnectivity);

    std::vector<cOctIntersection> intersectRay(const cOctLine& line) const;
    std::set<int> getListPolysIntersectSphere(const glm::dvec3& centre, double radius) const;
    std::vector<int> raysHit(const std::vector<cOctLine>& lines) const;
    std::vector<int> raysHitSorted(const std::vector<cOctLine>& lines) const;
    std::set<int> polysNearRay(const cOctLine& line) const;
    std::vector<const cOctNode*> sortedNodesAlongRay(const cOctLine& line) const;
    std::vector<const cOctNode*> nodesWithPolygon(int label) const;
    const cOctNode* findNode(const std::string& nid) const;
    // Corners of the box around every triangle corner; none for a mesh without triangles.
    std::optional<std::pair<glm::dvec3, glm::dvec3>> polygonBounds() const;

    int branchOffsets[8][3];
    cOctNode root;
    std::vector<glm::dvec3> vertexCoords3D;
    std::vector<std::array<int, 3>> polyConnectivity;
    std::vector<cOctPolygon> polyList;

private:
    void insertPoly(cOctNode& node, const cOctPolygon& poly);
    void splitNode(cOctNode& node);
    // The leaves that pass both line tests, depth first in child order.
    std::vector<const cOctNode*> leavesAlongRay(const cOctLine& line) const;
};

} // namespace COctTree
