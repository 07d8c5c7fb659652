// The queries of the posed character: picks, bounds, onion-skin point sets and OBJ output.
#include "state/posed_character_mesh.h"

#include <sstream>

#include "foundation/file_util.h"
#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "foundation/mesh_coords.h"
#include "model/mesh_bone_util.h"

// Calls visit(region, first index position, triangle corners) for the first triangle that
// holds the point, if any.
template <typename Visit> void posedCharacterMesh::scanTriangles(const glm::vec2& point, Visit&& visit) const
{
    // Works on the points as last skinned, so a pose that was applied but not skinned is not seen.
    // Regions are tried in reverse of the rig's order; the active layer order and skin swap play
    // no part, so a region they hide can still be hit.
    meshRenderBoneComposition* composition = firstComposition();
    if (!composition)
        return;
    const float* posed = getPosedPoints();
    const uint32_t* indices = getIndices();
    // Reused for every triangle, so the corners passed to visit are valid only during that call.
    std::vector<glm::vec2> triangle(3);
    const std::vector<meshRenderRegion*>& regions = composition->getRegions();
    for (auto region = regions.rbegin(); region != regions.rend(); ++region) {
        const int32_t end = (*region)->getStartIndex() + (*region)->getNumIndices();
        // An incomplete triangle at the end is left out: with start 6 and 7 indices the end is 13,
        // and i takes 6 and 9 but not 12.
        for (int32_t i = (*region)->getStartIndex(); i + 2 < end; i += 3) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t p = indices[i + c];
                triangle[std::size_t(c)] = glm::vec2(posed[3 * p], posed[3 * p + 1]);
            }
            if (VectorUtil::ptInPolygon(point, triangle)) {
                visit(*region, i, triangle);
                // Ends the whole scan, so visit runs at most once and the picks keep the first
                // hit.
                return;
            }
        }
    }
}

// Null when no triangle holds the point or there is no rig.
meshRenderRegion* posedCharacterMesh::pickRegion(const glm::vec2& point) const
{
    meshRenderRegion* picked = nullptr;
    scanTriangles(point, [&](meshRenderRegion* region, int32_t, const std::vector<glm::vec2>&) { picked = region; });
    return picked;
}

triangleHit posedCharacterMesh::pickTriangle(const glm::vec2& point) const
{
    triangleHit hit;
    scanTriangles(point, [&](meshRenderRegion*, int32_t first, const std::vector<glm::vec2>& corners) {
        // The number counts through the whole index array, not within the region: first position 9
        // gives triangle 3. pointFromTriangleHit multiplies by 3 again, which relies on regions
        // starting at a multiple of 3.
        hit.triangle = first / 3;
        MeshCoords::computeBarycentric(corners[0], corners[1], corners[2], point, hit.w0, hit.w1, hit.w2);
    });
    return hit;
}

// Reads the present posed points, so a hit kept from an earlier pose follows the mesh as it moves.
// Weights 0.5, 0.25, 0.25 on corners (0, 0), (4, 0), (0, 8) give (1, 2). Test hit.triangle for -1
// first, as that value would read before the index array.
glm::vec2 posedCharacterMesh::pointFromTriangleHit(const triangleHit& hit) const
{
    const float* posed = getPosedPoints();
    const uint32_t* corner = getIndices() + 3 * hit.triangle;
    const auto at = [&](int c) { return glm::vec2(posed[3 * corner[c]], posed[3 * corner[c] + 1]); };
    return hit.w0 * at(0) + hit.w1 * at(1) + hit.w2 * at(2);
}

// The comparison is exact, and of several regions with one name the first in rig order is
// returned.
meshRenderRegion* posedCharacterMesh::findRegionByName(const std::string& name) const
{
    meshRenderBoneComposition* composition = firstComposition();
    if (!composition)
        return nullptr;
    for (meshRenderRegion* region : composition->getRegions())
        if (region->getName() == name)
            return region;
    return nullptr;
}

// Covers every point of the mesh, including regions the layer order or a skin swap leaves undrawn.
// Before the first skinning the points are all zero, so both corners are the origin.
std::pair<glm::vec2, glm::vec2> posedCharacterMesh::getPointsBounds() const
{
    const float* posed = getPosedPoints();
    std::vector<glm::vec2> points(static_cast<std::size_t>(getPointCount()));
    for (std::size_t p = 0; p < points.size(); ++p)
        points[p] = glm::vec2(posed[3 * p], posed[3 * p + 1]);
    return VectorUtil::getMinMaxPts(points);
}

glm::vec3 posedCharacterMesh::getRestCenter() const
{
    const int count = getPointCount();
    // Guards the division below and the rest array, which is null before initFromRenderManager.
    if (count == 0)
        return glm::vec3(0.0f);
    const float* rest = getPoints();
    glm::vec3 sum(0.0f);
    for (int p = 0; p < count; ++p)
        sum += glm::vec3(rest[3 * p], rest[3 * p + 1], rest[3 * p + 2]);
    // Each point counts the same, so dense parts pull the centre towards them: x values 0, 0, 0
    // and 4 give 1, not the middle 2.
    return sum / float(count);
}

std::vector<std::vector<float>> posedCharacterMesh::getGhostFramePoints(int first, int last)
{
    std::vector<std::vector<float>> frames;
    // Returns before the rig is touched, so an empty range applies no caches at all.
    if (first > last)
        return frames;
    for (int frame = first; frame <= last; ++frame) {
        applyCachesAtTime(float(frame));
        frames.emplace_back(3 * std::size_t(getPointCount()), 0.0f);
        // Skins into the frame's own array, which leaves the posed points on screen unchanged.
        // Frames 3 to 5 give three arrays. There is no isAllReady check as in updatePose, so the
        // range should be baked beforehand.
        skinInto(frames.back().data());
    }
    applyCachesAtTime(renderTime);
    return frames;
}

bool posedCharacterMesh::isUnweighted() const
{
    meshRenderBoneComposition* composition = firstComposition();
    return !composition || meshBoneUtil::hasNoBoneWeights(composition);
}

std::vector<float> posedCharacterMesh::copyUVs() const
{
    const float* uvs = getUVs();
    // The UV array is null until initFromRenderManager has run, and the copy is then empty.
    return uvs ? std::vector<float>(uvs, uvs + 2 * std::size_t(getPointCount())) : std::vector<float>();
}

// Writes the points as posed now and the complete index array, so neither layer order nor skin
// swap changes the output.
std::string posedCharacterMesh::makeOBJText() const
{
    // The stream's default number form: six significant digits, as printf's %g.
    std::ostringstream text;
    text << "# Tarvick Mesh\n";
    const int points = getPointCount();
    const float* posed = getPosedPoints();
    const float* uvs = getUVs();
    for (int p = 0; p < points; ++p)
        text << "v " << posed[3 * p] << ' ' << posed[3 * p + 1] << ' ' << posed[3 * p + 2] << '\n';
    for (int p = 0; p < points; ++p)
        text << "vt " << uvs[2 * p] << ' ' << uvs[2 * p + 1] << '\n';
    // Each corner names its point and the texture coordinate of the same number ("f 1/1 2/2 3/3"),
    // so that readers give the faces their UVs.
    const uint32_t* indices = getIndices();
    for (int t = 0; t < getIndexCount() / 3; ++t) {
        text << 'f';
        for (int k = 0; k < 3; ++k) {
            // OBJ counts from 1 while the index array counts from 0.
            const uint32_t corner = indices[3 * t + k] + 1;
            text << ' ' << corner << '/' << corner;
        }
        text << '\n';
    }
    return text.str();
}

bool posedCharacterMesh::saveOBJ(const std::string& path) const { return writeStringToFile(path, makeOBJText()); }
