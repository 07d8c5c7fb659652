/*
 * Bakes one animation clip per call into a cache packet for a game export. bakeClip makes the clip
 * active, builds a separate character mesh on the clip's motor managers, fills the mesh's caches
 * over the whole clip and adds a packet for the range to export. The packets, needAtlas and the
 * last baked mesh persist between calls: once one clip needs the sprite atlas, the clips after it
 * are put on it too, and packets made earlier without it have to be baked again.
 */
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
#include "model/mesh_render_region.h"
#include "motors/animation_cache_bake.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/ui_bridge.h"
#include "state/engine_state.h"
#include "state/motor_region_links.h"

namespace engine_state = tvk::engine_state;

namespace gameExport {

// Checks each end by itself and falls back to the clip's own end where it does not fit. For a clip
// of 0 to 100, a stored 20 to 50 is kept, 20 to 150 becomes 20 to 100, and -5 to 50 becomes 0 to
// 50. A stored 120 to 150 gives from 120 and to 100, which is reversed, so the whole clip is used.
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
    // The switch comes before the managers are fetched below, since those have to be this clip's.
    // The clip's name becomes the active one only after the switch has succeeded.
    if (!engine_state::switchAnimClip(clip, true)) {
        error = "The clip \"" + clip + "\" could not be read.";
        return outcome::failed;
    }
    engine_state::setActiveClipByName(clip);
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig || !rig->getRootBone()) {
        error = "The character has no rig to export.";
        return outcome::failed;
    }
    // The clip's managers on a character of the baker's own, as the canvas binds them.
    auto posed = std::make_unique<posedCharacterMesh>();
    // The managers stay the engine state's; the mesh borrows them and must not delete them when it
    // is destroyed.
    posed->setOwnsMotorManagers(false);
    posed->setUpdateParents(false);
    meshBoneRenderManager builder;
    builder.addRender(rig);
    posed->initFromRenderManager(&builder, false, 1);
    if (posed->getRenderCompositions().empty()) {
        error = "The character has no rig to export.";
        return outcome::failed;
    }
    // A manager the clip lacks is created empty and handed to the engine state, because the mesh
    // does not own its managers. The steps below call methods on several of them without a null
    // test.
    if (!engine_state::getGlobalBonesMotorManager()) engine_state::setGlobalBonesMotorManager(new meshBonesMotorManager());
    if (!engine_state::getGlobalDeformMotorManager()) engine_state::setGlobalDeformMotorManager(new meshDeformMotorManager());
    if (!engine_state::getGlobalUVMotorManager()) engine_state::setGlobalUVMotorManager(new meshUVMotorManager());
    if (!engine_state::getWarpMotorManager()) engine_state::setWarpMotorManager(new meshWarpMotorManager());
    if (!engine_state::getGlobalOpacityMotorManager()) engine_state::setGlobalOpacityMotorManager(new meshOpacityMotorManager());
    if (!engine_state::getGlobalForceFieldMotorManager())
        engine_state::setGlobalForceFieldMotorManager(new forceFieldMotorManager());
    meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager();
    posed->setBonesMotorManager(bones);
    posed->setDeformMotorManager(engine_state::getGlobalDeformMotorManager());
    posed->setUVMotorManager(engine_state::getGlobalUVMotorManager());
    posed->setWarpMotorManager(engine_state::getWarpMotorManager());
    posed->setOpacityMotorManager(engine_state::getGlobalOpacityMotorManager());
    posed->setForceFieldMotorManager(engine_state::getGlobalForceFieldMotorManager());
    posed->setLayerMotorManager(engine_state::getLayerMotorManager().get());
    posed->setSkinSwapCollection(engine_state::getSkinSwapCollection());
    bones->setForceFieldManager(engine_state::getGlobalForceFieldMotorManager());
    engine_state::getGlobalDeformMotorManager()->setForceFieldManager(engine_state::getGlobalForceFieldMotorManager());
    bones->setPathMotorManager(engine_state::getPathMotorManager());
    // Linking comes after the managers are bound, as it works from the motors the mesh holds to
    // the mesh's regions.
    AppSideUtil::linkMotorsToRenderRegions(*posed);

    // A clip without a record in the clip list takes its range from the global time range.
    const meshAnimClip* record = engine_state::findAnimClip(clip);
    const int32_t clipStart = record ? record->start_time : engine_state::getGlobalTimeRange().first;
    const int32_t clipEnd = record ? record->end_time : engine_state::getGlobalTimeRange().second;
    // The builder was given a single rig, so the front composition is the one to bake; the test
    // for an empty list above makes front() valid.
    meshRenderBoneComposition& composition = *posed->getRenderCompositions().front();
    // The whole clip is baked; a stored export range only shortens the packet.
    meshBoneUtil::recomputeCaches(
        clipStart, clipEnd, posed->getBoneCacheManager(), bones, posed->getDisplacementCacheManager(),
        posed->getUVWarpCacheManager(), posed->getOpacityCacheManager(), posed->getDeformMotorManager(),
        posed->getUVMotorManager(), posed->getWarpMotorManager(), posed->getOpacityMotorManager(),
        posed->getForceFieldMotorManager(), engine_state::getControllerMotorManager().get(), composition.getRootBone(),
        composition.getBonesMap(), composition.getRegionsMap(), true);
    const auto& ranges = engine_state::getExportFrameRangeMap();
    const auto stored = ranges.find(clip);
    const auto [from, to] = stored == ranges.end()
                                ? std::pair{clipStart, clipEnd}
                                : exportRangeFor(clipStart, clipEnd, stored->second.first, stored->second.second);
    packets.emplace_back(*posed->getBoneCacheManager(), *posed->getDisplacementCacheManager(),
                         *posed->getUVWarpCacheManager(), *posed->getOpacityCacheManager(), clip, from, to);
    const auto [atlasJson, atlasPng] = tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath());
    const bool spriteSwaps = !posed->getUVMotorManager()->getMotors().empty();
    // The atlas comes into play only when its JSON file exists and either this clip has sprite
    // swap motors or atlasAlways is set. The flag is not reset here, so later clips without swaps
    // use the atlas as well.
    if (!needAtlas && fileExists(atlasJson) && (spriteSwaps || atlasAlways)) {
        needAtlas = true;
        // This clip's packet is already counted, so more than one means earlier clips were baked
        // without the atlas. If only the third clip has sprite swaps, all three packets are
        // dropped and the caller has to start again from the first; the flag is set by then, so
        // this happens once. A first clip simply goes on.
        if (packets.size() > 1) {
            packets.clear();
            return outcome::bakeAgain;
        }
    }
    // The bake leaves swapped regions on their last frame's images; the set and the atlas are
    // made from the regions' own texture coordinates.
    for (meshRenderRegion* region : composition.getRegions()) region->restoreRefUvs();
    uvs = posed->copyUVs();
    if (needAtlas) {
        // The clip's UVs on the repacked atlas, while the clip's managers and rig are live.
        bool renamed = false;
        // Gets the same from and to as the packet, so the UV cache that replaces the packet's own
        // covers the same frames.
        std::shared_ptr<meshUVAtlasPacket> result = repackExportAtlas(
            atlasJson, atlasPng, engine_state::getCharacterImagePath(renamed), atlasImagePath, from, float(atlasSize), to,
            composition.getRegionsMap(), *posed->getUVMotorManager(), posed->getUVs(), posed->getPointCount(),
            swapTable, images);
        if (!result || !result->ready) {
            error = "The character picture and the sprites do not fit in an atlas of " +
                    std::to_string(atlasSize) + " pixels.";
            return outcome::atlasDoesNotFit;
        }
        // back() is the packet added above for this clip. Its UV cache and the base UVs are
        // replaced together, as both must refer to the repacked atlas and not to the character's
        // own picture.
        packets.back().getUVWarpCache() = result->uvWarpCache;
        uvs = result->atlasUvs;
    }
    // Handed over last, on success only, so entity holds the mesh of the latest clip that was
    // baked through; a failed call leaves the earlier one in place.
    entity = std::move(posed);
    return outcome::baked;
}

} // namespace gameExport
