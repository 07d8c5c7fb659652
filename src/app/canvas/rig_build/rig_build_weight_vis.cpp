/*
 * Recolours the weight mesh of each packet for one chosen bone. It first gathers which regions
 * each bone name weights across the rig, then walks the packets, recomputing a region's final
 * points, refilling its mesh and colouring the points from the region's own weight map. The
 * colours are a snapshot, so changed weights show only after another call.
 */
#include "app/canvas/rig_build/rig_build_weight_vis.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "render/render_general_triangles_entity.h"

#include <algorithm>
#include <map>

namespace AppSideUtil {

void updateBoneWeightVis(meshBoneComposition* composition, meshBone* bone,
                         std::vector<triPacketData>& packets, const std::set<std::string>& regionNames,
                         bool wireOverlay, bool markUnweighted, const std::string& filter)
{
    if (!composition || !bone) return;
    // Bone name -> the regions it weights.
    std::map<std::string, std::set<const meshTriPackage*>> weighted;
    for (meshBone* each : composition->getAllBonesList()) {
        std::set<const meshTriPackage*>& regions = weighted[each->getName()];
        for (const meshTriPackage* package : meshBoneUtil::getBoneTriPackages(composition, each))
            regions.insert(package);
    }
    // Indexing adds an empty set when no listed bone has this name, so every region then counts as
    // not weighted by it.
    const std::set<const meshTriPackage*>& boneRegions = weighted[bone->getName()];
    for (triPacketData& packet : packets) {
        meshTriPackage& package = *packet.package;
        package.computeFinalPts();
        fillMeshFromPackage(*packet.weight_render, package);
        const auto own = package.getWeightMap().find(bone->getName());
        // A region with no weight list for the bone still has its mesh refilled, but gets no
        // colours here, red marks included.
        if (own == package.getWeightMap().end()) continue;
        const bool isWeighted = boneRegions.count(&package) > 0;
        const bool filteredOut = (!regionNames.empty() && !regionNames.count(package.getName())) ||
                                 (!filter.empty() && filter != package.getName());
        const int count = std::min<int>(int(own->second.size()), packet.weight_render->pointCount);
        for (int i = 0; i < count; ++i) {
            const float e = isWeighted ? own->second[std::size_t(i)] : 0.0f;
            float f = e;
            // The sum over the assigned bones matters only where this bone gives nothing: with 0
            // here and 0.3 from another bone, f is 0.3 and the point is not marked red.
            if (!isWeighted || e == 0.0f) {
                f = 0.0f;
                for (const auto& [name, regions] : weighted) {
                    if (!regions.count(&package)) continue;
                    const auto weights = package.getWeightMap().find(name);
                    if (weights != package.getWeightMap().end() && i < int(weights->second.size()))
                        f += weights->second[std::size_t(i)];
                }
            }
            float r = e, g = e, b = e, a = isWeighted ? 0.5f : 0.0f;
            if (markUnweighted && f <= 0.0f) {
                r = 1.0f;
                g = b = 0.0f;
                a = 0.5f;
            }
            // Comes after the red marking so that a filtered region stays clear even at unweighted
            // points.
            if (filteredOut) r = g = b = a = 0.0f;
            packet.weight_render->setPointColor(i, r, g, b, a);
            // Each point decides in turn: the region's last point has the final say.
            packet.weight_render->setWireOverlay(a > 0.0f && wireOverlay);
            if (a > 0.0f) packet.weight_render->setOverlayColors(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}

} // namespace AppSideUtil
