#include "export/export_clip_bake.h"

#include "document/clip_operations.h"
#include "document/engine_values.h"
#include "document/project_files.h"
#include "export/atlas_files.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/drovane_mac_layer.h"
#include "state/drovane_utilities.h"
#include "state/motor_region_links.h"

namespace DU = DrovaneUtilities;

namespace gameExport {

std::pair<int32_t, int32_t> exportRangeFor(int32_t clipStart, int32_t clipEnd, int32_t start, int32_t end)
{
    const int32_t from = start >= clipStart && start < end ? start : clipStart;
    const int32_t to = end > from && end <= clipEnd ? end : clipEnd;
    return from > to ? std::pair{clipStart, clipEnd} : std::pair{from, to};
}

exportClipBaker::exportClipBaker(std::string atlasImagePath, int atlasSize, bool atlasAlways)
    : atlasImagePath(std::move(atlasImagePath)), atlasSize(atlasSize), atlasAlways(atlasAlways)
{
}

exportClipBaker::outcome exportClipBaker::bakeClip(const std::string& clip)
{
    error.clear();
    // A bake of the canvas's own would write into the managers about to be replaced.
    meshBoneUtil::cancelCacheBakes();
    if (!DU::switchAnimClip(clip, true)) {
        error = "The clip \"" + clip + "\" could not be read.";
        return outcome::failed;
    }
    DU::setActiveClipByName(clip);
    meshBoneComposition* rig = DU::getGlobalBoneComposition();
    if (!rig || !rig->getRootBone()) {
        error = "The character has no rig to export.";
        return outcome::failed;
    }
    // The clip's managers on a character of the baker's own, as the canvas binds them.
    auto posed = std::make_unique<posedCharacterMesh>();
    posed->setOwnsMotorManagers(false);
    posed->setUpdateParents(false);
    meshBoneRenderManager builder;
    builder.addRender(rig);
    posed->initFromRenderManager(&builder, false, 1);
    if (posed->getRenderCompositions().empty()) {
        error = "The character has no rig to export.";
        return outcome::failed;
    }
    if (!DU::getGlobalBonesMotorManager()) DU::setGlobalBonesMotorManager(new meshBonesMotorManager());
    if (!DU::getGlobalDeformMotorManager()) DU::setGlobalDeformMotorManager(new meshDeformMotorManager());
    if (!DU::getGlobalUVMotorManager()) DU::setGlobalUVMotorManager(new meshUVMotorManager());
    if (!DU::getWarpMotorManager()) DU::setWarpMotorManager(new meshWarpMotorManager());
    if (!DU::getGlobalOpacityMotorManager()) DU::setGlobalOpacityMotorManager(new meshOpacityMotorManager());
    if (!DU::getGlobalForceFieldMotorManager())
        DU::setGlobalForceFieldMotorManager(new forceFieldMotorManager());
    meshBonesMotorManager* bones = DU::getGlobalBonesMotorManager();
    posed->setBonesMotorManager(bones);
    posed->setDeformMotorManager(DU::getGlobalDeformMotorManager());
    posed->setUVMotorManager(DU::getGlobalUVMotorManager());
    posed->setWarpMotorManager(DU::getWarpMotorManager());
    posed->setOpacityMotorManager(DU::getGlobalOpacityMotorManager());
    posed->setForceFieldMotorManager(DU::getGlobalForceFieldMotorManager());
    posed->setLayerMotorManager(DU::getLayerMotorManager().get());
    posed->setSkinSwapCollection(DU::getSkinSwapCollection());
    bones->setForceFieldManager(DU::getGlobalForceFieldMotorManager());
    DU::getGlobalDeformMotorManager()->setForceFieldManager(DU::getGlobalForceFieldMotorManager());
    bones->setPathMotorManager(DU::getPathMotorManager());
    AppSideUtil::linkMotorsToRenderRegions(*posed);

    const meshAnimClip* record = DU::findAnimClip(clip);
    const int32_t clipStart = record ? record->start_time : DU::getGlobalTimeRange().first;
    const int32_t clipEnd = record ? record->end_time : DU::getGlobalTimeRange().second;
    meshRenderBoneComposition& composition = *posed->getRenderCompositions().front();
    // The whole clip is baked; a stored export range only shortens the packet.
    meshBoneUtil::recomputeCaches(
        clipStart, clipEnd, posed->getBoneCacheManager(), bones, posed->getDisplacementCacheManager(),
        posed->getUVWarpCacheManager(), posed->getOpacityCacheManager(), posed->getDeformMotorManager(),
        posed->getUVMotorManager(), posed->getWarpMotorManager(), posed->getOpacityMotorManager(),
        posed->getForceFieldMotorManager(), DU::getControllerMotorManager().get(), composition.getRootBone(),
        composition.getBonesMap(), composition.getRegionsMap(), true);
    const auto& ranges = DU::getExportFrameRangeMap();
    const auto stored = ranges.find(clip);
    const auto [from, to] = stored == ranges.end()
                                ? std::pair{clipStart, clipEnd}
                                : exportRangeFor(clipStart, clipEnd, stored->second.first, stored->second.second);
    packets.emplace_back(*posed->getBoneCacheManager(), *posed->getDisplacementCacheManager(),
                         *posed->getUVWarpCacheManager(), *posed->getOpacityCacheManager(), clip, from, to);
    const auto [atlasJson, atlasPng] = DrovaneMacLayer::getAtlasFilePaths(DU::getProjectPath());
    const bool spriteSwaps = !posed->getUVMotorManager()->getMotors().empty();
    if (!needAtlas && fileExists(atlasJson) && (spriteSwaps || atlasAlways)) {
        needAtlas = true;
        if (packets.size() > 1) {
            packets.clear();
            return outcome::bakeAgain;
        }
    }
    uvs = posed->copyUVs();
    if (needAtlas) {
        // The clip's UVs on the repacked atlas, while the clip's managers and rig are live.
        bool renamed = false;
        std::shared_ptr<meshUVAtlasPacket> result = repackExportAtlas(
            atlasJson, atlasPng, DU::getCharacterImagePath(renamed), atlasImagePath, from, float(atlasSize), to,
            composition.getRegionsMap(), *posed->getUVMotorManager(), posed->getUVs(), posed->getPointCount(),
            swapTable, images);
        if (!result || !result->ready) {
            error = "The character picture and the sprites do not fit in an atlas of " +
                    std::to_string(atlasSize) + " pixels.";
            return outcome::atlasDoesNotFit;
        }
        packets.back().getUVWarpCache() = result->uvWarpCache;
        uvs = result->atlasUvs;
    }
    entity = std::move(posed);
    return outcome::baked;
}

} // namespace gameExport
