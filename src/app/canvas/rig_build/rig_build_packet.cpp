/*
 * Carries each region's final triangles from the rig into its drawn picture and its weight
 * overlay, and shades the pictures by a name filter. The filter text is shared by the whole file;
 * setting it recolours nothing until applyRegionNameFilter or refillPacket runs. Syncing with the
 * meshing remeshes the rig first and then sends every packet through refillPacket, so meshes and
 * shades are renewed together.
 */
#include "app/canvas/rig_build/rig_build_packet.h"

#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "render/render_general_triangles_entity.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace AppSideUtil {

void fillMeshFromPackage(renderGeneralTrianglesEntity& mesh, const meshTriPackage& package)
{
    const std::vector<glm::vec2>& points = package.getFinalTriPts();
    // Three indices make a triangle, so 12 indices give 4.
    mesh.resize(int(points.size()), int(package.getTriIndices().size() / 3));
    // Grid UVs count v from the picture's bottom row; the picture's texture starts at its top.
    mesh.fillData(points, package.getTriIndices(), package.getTriUvs(), true);
}

namespace {

std::string regionNameFilter;

std::string lowered(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Colours are premultiplied: the shade fades the picture as a whole.
void shadePacket(triPacketData& packet, float shade)
{
    packet.render->setAllColors(shade, shade, shade, shade);
}

float filterShade(const triPacketData& packet, bool showAll, bool dimAll)
{
    // Dimming all outranks the other cases; showAll then gives even filtered-out regions their own
    // value.
    if (dimAll) return kDimAllShade;
    return showAll || regionNameMatchesFilter(packet.package->getName()) ? packet.value : kFilteredOutShade;
}

} // namespace

void setRegionNameFilter(const std::string& text)
{
    regionNameFilter = lowered(text);
}

bool regionNameMatchesFilter(const std::string& name)
{
    // An empty filter matches every name; otherwise "arm" finds "Left_ARM", as both sides are
    // lowered.
    return regionNameFilter.empty() || lowered(name).find(regionNameFilter) != std::string::npos;
}

void applyRegionNameFilter(std::vector<triPacketData>& packets, bool showAll, bool dimAll)
{
    for (triPacketData& packet : packets)
        if (packet.render && packet.package) shadePacket(packet, filterShade(packet, showAll, dimAll));
}

void refillPacket(triPacketData& packet)
{
    // Needs the package and both meshes to be set, unlike applyRegionNameFilter, which skips
    // incomplete packets.
    fillMeshFromPackage(*packet.render, *packet.package);
    // Applies the filter with showAll and dimAll off, so a caller using either must apply it again
    // afterwards.
    shadePacket(packet, filterShade(packet, false, false));
    fillMeshFromPackage(*packet.weight_render, *packet.package);
    packet.weight_render->setAllColors(kWeightOverlayGrey, kWeightOverlayGrey, kWeightOverlayGrey,
                                       kWeightOverlayAlpha);
    // Each refill hides the weight overlay, even if it was showing.
    packet.weight_render->visible = false;
}

std::string syncMeshingToRegions(std::vector<triPacketData>& packets)
{
    meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition();
    meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    if (!rig || !grid) return "Nothing synced: no character is open.";
    const std::size_t regions = rig->getTriPackages().size();
    if (regions == 0) return "Nothing synced: the rig has no regions yet. Add the meshing's regions with Add Region.";
    std::size_t matched = 0, changed = 0;
    for (const meshTriPackage* package : rig->getTriPackages()) {
        if (!grid->findGridEntity(package->getName())) continue;
        ++matched;
        // Counted before remeshing, while the differences can still be seen. With 5 regions, 4
        // found and 1 differing, the report says 4 of 5 synced, 1 re-created and 1 with no meshing
        // region.
        if (!rig->triPackageMatchesGridEntity(*grid, package->getName())) ++changed;
    }
    // Pushed ahead of the remeshing, and even when nothing differs; the early returns above push
    // nothing.
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_RIG, false, true);
    rig->remeshChangedTriPackages(*grid);
    for (triPacketData& packet : packets) {
        // The final points must be computed first, since the refill copies them.
        packet.package->computeFinalPts();
        refillPacket(packet);
    }
    std::string said = "Synced " + std::to_string(matched) + " of " + std::to_string(regions) +
                       " regions with the meshing: " + std::to_string(changed) + " re-created";
    if (matched < regions)
        said += ", " + std::to_string(regions - matched) + " with no meshing region of their name";
    return said + ".";
}

std::optional<worldBox> triRendersBounds(const std::vector<triPacketData>& packets)
{
    // The box starts inside out, so the first mesh with points replaces both corners.
    b2Vec2 low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    b2Vec2 high(-low.x, -low.y);
    for (const triPacketData& packet : packets) {
        if (packet.render->pointCount == 0) continue;
        const auto [from, to] = packet.render->getMarkedPointsBounds();
        low = b2Vec2(std::min(low.x, from.x), std::min(low.y, from.y));
        high = b2Vec2(std::max(high.x, to.x), std::max(high.y, to.y));
    }
    // Still inside out means no mesh had points, so there is no box to give.
    if (low.x > high.x) return std::nullopt;
    return worldBox{low, high};
}

} // namespace AppSideUtil
