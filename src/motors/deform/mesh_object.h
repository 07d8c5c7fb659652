#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace meshSceneGraph {

// A small 3D triangle mesh with a two-level transform: the surface a warp motor lays its
// regions onto and moves. It knows nothing of regions or curves.
class meshObject {
public:
    meshObject() = default;
    virtual ~meshObject() = default;

    // Returns the new vertex's index; its transformed position stays at the origin until the
    // next update.
    int addVertex(const glm::vec3& p);
    void addTriangle(int a, int b, int c);
    int getTriangleCount() const { return int(indices.size() / 3); }
    // k must be below getTriangleCount().
    void getTriangleIndices(int k, int& a, int& b, int& c) const;
    // The transformed corners of triangle k, in index order.
    void getTriangleVerts(int k, glm::vec3& a, glm::vec3& b, glm::vec3& c) const;

    // Settings take effect at the next update.
    void setTranslate(const glm::vec3& v) { translate = v; }
    void setRotate(const glm::vec3& v) { rotate = v; }
    void setScale(const glm::vec3& v) { scale = v; }
    void setLocalTranslate(const glm::vec3& v) { localTranslate = v; }
    void setLocalRotate(const glm::vec3& v) { localRotate = v; }
    void setLocalScale(const glm::vec3& v) { localScale = v; }
    void setProjectedScale(const glm::vec3& v) { projectedScale = v; }
    const glm::vec3& getTranslate() const { return translate; }
    const glm::vec3& getLocalTranslate() const { return localTranslate; }
    const glm::vec3& getProjectedScale() const { return projectedScale; }
    const std::vector<glm::vec4>& getRestVerts() const { return restVerts; }
    const std::vector<glm::vec4>& getVerts() const { return verts; }
    const std::vector<int>& getIndices() const { return indices; }

    // Rebuilds both matrices and transforms every vertex by the world matrix.
    void updateWorld();
    // Rebuilds the local matrix only and transforms every vertex by it.
    void updateLocal();

    // Replaces the geometry by a unit icosahedron subdivided n times: 20 * 4^n triangles,
    // 10 * 4^n + 2 vertices, all at distance 1 from the origin.
    void makeIcoSphere(int subdivisions);

    // Y-X-Z Euler rotation from angles in degrees (x pitch, y yaw, z roll).
    static glm::mat4 rotationMatrix(const glm::vec3& degrees);

private:
    void transformVerts(const glm::mat4& m);

    std::vector<glm::vec4> restVerts;
    std::vector<glm::vec4> verts;
    std::vector<int> indices;
    glm::mat4 parentMatrix{1.0f};
    glm::mat4 worldMatrix{1.0f};
    glm::mat4 localMatrix{1.0f};
    glm::vec3 translate{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 rotate{0.0f};
    glm::vec3 localTranslate{0.0f};
    glm::vec3 localScale{1.0f};
    glm::vec3 localRotate{0.0f};
    // The 2D scale the region binding applies about the object's origin (x and y).
    glm::vec3 projectedScale{1.0f};
};

} // namespace meshSceneGraph
