#pragma once

#include <vector>

#include <glm/glm.hpp>

class meshRenderRegion;

namespace meshSceneGraph {
class meshObject;
}

namespace RegionMeshWarp {

// Where one region point is bound: a triangle of the object, and whether the point lay inside
// it in the x-y projection when bound.
struct ptBind {
    int tri = 0;
    bool inside = false;
};

// Ties the points of one region to the triangles of a 3D object, and carries them along when
// the object moves: bound once in the object's bind pose, warped at every step by rebuilding
// each point from its triangle's new frame and dropping z.
class RegionMeshBind {
public:
    RegionMeshBind(meshRenderRegion* region, meshSceneGraph::meshObject* object);
    virtual ~RegionMeshBind() = default;

    void setSurfaceBound(bool value) { surfaceBound = value; }
    void setBackProjection(bool value) { backProjection = value; }
    void setBindScale(const glm::vec2& value) { bindScale = value; }
    bool getSurfaceBound() const { return surfaceBound; }
    bool getBackProjection() const { return backProjection; }

    // Copies x, y, z of every region point (3 floats per point).
    void setPts(const float* src);
    const std::vector<float>& getPts() const { return pts; }
    meshRenderRegion* getRegion() const { return region; }
    const std::vector<ptBind>& getBindings() const { return bindings; }

    // Binds the points now in pts to the object's triangles as the object now stands.
    void computeBindings();
    // Moves the points now in pts with the object's triangles, from where they stood when
    // bound to where they stand now.
    void warpPts();

private:
    int pointCount() const { return int(pts.size() / 3); }

    meshRenderRegion* region;
    meshSceneGraph::meshObject* object;
    std::vector<ptBind> bindings;
    // The object's transformed vertices at binding time.
    std::vector<glm::vec3> restTriVerts;
    std::vector<float> pts;
    // False for an attachment region, which keeps its height above the surface.
    bool surfaceBound = true;
    // Scale about the region's centroid that picks the triangle each point binds to.
    glm::vec2 bindScale{1.0f, 1.0f};
    // Bind to the triangles facing away, the far side of a closed surface.
    bool backProjection = false;
};

} // namespace RegionMeshWarp
