/*
 * Helpers that read a region's rest points and squash them vertically by adding to its local
 * displacements.
 */
#include "motors/deform/deform_motor_util.h"

#include <algorithm>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_render_region.h"

std::vector<glm::vec2> regionRestPts(const meshRenderRegion& region)
{
    std::vector<glm::vec2> pts(std::size_t(std::max(0, region.getNumPts())));
    for (std::size_t i = 0; i < pts.size(); ++i)
        pts[i] = region.getRestPtXY(int(i));
    return pts;
}

float lowestRestY(const meshRenderRegion& region)
{
    const int n = region.getNumPts();
    if (n <= 0) return 0.0f;
    float lowest = region.getRestPtXY(0).y;
    for (int i = 1; i < n; ++i)
        lowest = std::min(lowest, region.getRestPtXY(i).y);
    return lowest;
}

void scaleAboutBaseY(meshRenderRegion& region, float baseY, float factor)
{
    std::vector<glm::vec2>& local = region.getLocalDisplacements();
    // The displacement array may differ in length from the point count, so the shorter one bounds
    // the loop.
    const int n = std::min(region.getNumPts(), int(local.size()));
    for (int i = 0; i < n; ++i) {
        const float y = region.getRestPtXY(i).y;
        // With baseY 2, y 6 and factor 0.5 the scaled y is 4, so -2 is added and earlier
        // displacements are kept.
        local[i].y += baseY + (y - baseY) * factor - y;
    }
}
