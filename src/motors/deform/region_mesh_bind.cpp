/*
 * Ties each point of a region to one triangle of a mesh, then carries the point along when that
 * triangle moves. computeBindings picks the triangles and copies the vertices as they stand, so
 * the points and the mesh's bind pose must be set before it. warpPts expresses the current points
 * in the copied triangles, rebuilds them in the moved ones and overwrites x and y in place.
 */
#include "motors/deform/region_mesh_bind.h"

#include <algorithm>
#include <limits>

#include "foundation/mesh_coords.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_object.h"

namespace RegionMeshWarp {

RegionMeshBind::RegionMeshBind(meshRenderRegion* region_, meshSceneGraph::meshObject* object_)
    : region(region_), object(object_), pts(std::size_t(3 * std::max(0, region_->getNumPts())), 0.0f)
{
}

// src must hold at least three floats for each point the region had at construction.
void RegionMeshBind::setPts(const float* src)
{
    std::copy(src, src + pts.size(), pts.begin());
}

void RegionMeshBind::computeBindings()
{
    restTriVerts.clear();
    for (const glm::vec4& v : object->getVerts())
        restTriVerts.emplace_back(v);
    bindings.clear();

    const int n = pointCount();
    if (n <= 0) return;

    glm::vec3 centre(0.0f);
    for (int i = 0; i < n; ++i)
        centre += glm::vec3(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
    centre /= float(n);

    const int triCount = object->getTriangleCount();
    bindings.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const glm::vec3 p(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
        // The scaled position only chooses the triangle; warpPts measures the unscaled point. With
        // centre x 100, point x 140 and scale 0.5, the search is made at 120.
        const glm::vec3 q(centre.x + (p.x - centre.x) * bindScale.x,
                          centre.y + (p.y - centre.y) * bindScale.y, p.z);
        // With no triangle considered at all the point stays on triangle 0, outside.
        ptBind bind;
        float best = std::numeric_limits<float>::max();
        for (int k = 0; k < triCount; ++k) {
            glm::vec3 a, b, c;
            object->getTriangleVerts(k, a, b, c);
            // Twice the signed area in the xy plane, whose sign tells which way the triangle
            // faces. For (0,0), (1,0), (0,1) it is 1, so only back projection considers that
            // triangle. Edge-on triangles, at 0, pass for both sides.
            const float s = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (backProjection ? s < 0.0f : s > 0.0f) continue;
            // The first triangle containing the point wins and ends the search, replacing any
            // nearest one noted so far.
            if (MeshCoords::ptInTriangle(glm::vec2(a), glm::vec2(b), glm::vec2(c), glm::vec2(q))) {
                bind = {k, true};
                break;
            }
            const float d = MeshCoords::pointTriangleDistance(q, a, b, c);
            if (d < best) {
                best = d;
                bind = {k, false};
            }
        }
        bindings.push_back(bind);
    }
}

void RegionMeshBind::warpPts()
{
    // Without a prior computeBindings there are no bindings, and the points stay unchanged.
    const int n = std::min(pointCount(), int(bindings.size()));
    const glm::vec2 origin(object->getTranslate().x + object->getLocalTranslate().x,
                           object->getTranslate().y + object->getLocalTranslate().y);
    const glm::vec2 projected(object->getProjectedScale());
    const int triCount = object->getTriangleCount();
    const int vertCount = int(std::min(restTriVerts.size(), object->getVerts().size()));

    for (int i = 0; i < n; ++i) {
        const ptBind& bind = bindings[std::size_t(i)];
        int ia, ib, ic;
        if (bind.tri >= triCount) continue; // the object was rebuilt since binding
        object->getTriangleIndices(bind.tri, ia, ib, ic);
        if (std::max({ia, ib, ic}) >= vertCount) continue;

        const glm::vec3 p(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
        float ct, cn, cu;
        glm::vec3 t, nrm, u;
        MeshCoords::triangleFrameCoords(p, restTriVerts[std::size_t(ia)], restTriVerts[std::size_t(ib)],
                                        restTriVerts[std::size_t(ic)], ct, cn, cu, t, nrm, u);
        // Surface points are laid onto the surface; attachments keep their height above it.
        if (bind.inside && surfaceBound) cn = 0.0f;

        glm::vec3 a2, b2, c2, t2, n2, u2;
        object->getTriangleVerts(bind.tri, a2, b2, c2);
        // Using the rest coordinates in the moved triangle's frame makes the point follow its
        // shift and turn.
        MeshCoords::triangleFrame(a2, b2, c2, t2, n2, u2);
        const glm::vec3 r = MeshCoords::pointFromFrame(t2, n2, u2, a2, ct, cn, cu);

        glm::vec2 d = glm::vec2(r) - origin;
        // Scales about the object's origin: with origin x 10, a point at 30 and scale 0.5, the
        // result is 20. Attachments move with the surface but skip this scaling.
        if (surfaceBound) d *= projected;
        pts[3 * i] = origin.x + d.x;
        pts[3 * i + 1] = origin.y + d.y;
    }
}

} // namespace RegionMeshWarp
