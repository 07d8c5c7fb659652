// The rig canvas's posed character: its builds, its textures, region display and onion skins.

#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"

#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "export/atlas_files.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/animation_cache_bake.h"
#include "motors/default_motors.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/sound_motor_manager.h"
#include "platform/ui_bridge.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "render/basic_game.h"
#include "render/imgui_layer.h"
#include "render/plain_texture.h"
#include "render/preview_draw.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/body_manager.h"
#include "state/engine_state.h"
#include "state/motor_region_links.h"

using namespace tvk::engine_state;

namespace {

// One value fills all four channel arguments of setRegionColor, so a region outside the pick keeps
// a tenth of its colour and a tenth of its alpha together.
constexpr float kRegionDimming = 0.1f;

// The active clip's managers, each made (named after the clip) when the clip has none.
template <typename Manager> Manager* ensureManager(Manager* (*get)(), void (*set)(Manager*))
{
    if (Manager* manager = get()) return manager;
    auto* made = new Manager();
    made->setName(getActiveClipName());
    set(made);
    return made;
}

// Must run before attachMotorManagers, which hands over whatever the getters return, and before
// createPoseAnimRender uses the bones and deform managers without testing them for null.
void ensureClipManagers()
{
    ensureManager(getGlobalBonesMotorManager, setGlobalBonesMotorManager);
    ensureManager(getGlobalDeformMotorManager, setGlobalDeformMotorManager);
    ensureManager(getGlobalUVMotorManager, setGlobalUVMotorManager);
    ensureManager(getWarpMotorManager, setWarpMotorManager);
    ensureManager(getGlobalOpacityMotorManager, setGlobalOpacityMotorManager);
    ensureManager(getGlobalForceFieldMotorManager, setGlobalForceFieldMotorManager);
}

// A picture file as the canvas loads pictures: whole, upright, clamped.
std::unique_ptr<textureObject> loadPicture(const std::string& path)
{
    return loadTextureFromFile(path, "", true, false, true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
}

// The names of the picked regions, which a character posed anew finds again.
std::vector<std::string> pickedRegionNames()
{
    // Names are copied out rather than pointers, because the list has to outlive the character
    // whose regions it describes.
    std::vector<std::string> names;
    for (const meshRenderRegion* region : getSelectedRegions()) names.push_back(region->getName());
    return names;
}

// The regions of those names in the character, picked in their place; names it lacks are dropped.
void pickRegionsNamed(const std::vector<std::string>& names, const renderPoseMeshEntity& character)
{
    // A reference to the shared selection itself, so clearing it changes what the whole editor
    // sees as picked. The names must have been gathered before this point; with no composition in
    // the new character the selection simply ends up empty.
    std::vector<meshRenderRegion*>& picked = getSelectedRegions();
    picked.clear();
    if (character.getRenderCompositions().empty()) return;
    const auto& regions = character.getRenderCompositions().front()->getRegionsMap();
    for (const std::string& name : names)
        if (const auto found = regions.find(name); found != regions.end()) picked.push_back(found->second);
}

} // namespace

// Builds a character from the global rig without registering it anywhere: the caller attaches the
// motor managers and gives it to the render manager. Returns null when the mesh grid or the rig is
// absent, and both callers stop there.
renderPoseMeshEntity* RigRenderView::buildPoseEntity()
{
    meshBoneComposition* rig = getGlobalBoneComposition();
    if (!getGlobalMeshGrid() || !rig) return nullptr;
    auto* entity = new renderPoseMeshEntity(programs.plain, getPackageTexture());
    entity->setGhostProgram(findProgram("Luminance Texture Program"));
    // Filtered, so the picture stays smooth when the canvas is zoomed in.
    entity->setLinearFiltering(true);
    entity->setUpdateParents(false);
    // The managers belong to the clip and outlive any one character. updatePoseAnimRender passes
    // the same ones from the old character to the new and then removes the old, which must not
    // take them along.
    entity->setOwnsMotorManagers(false);
    meshBoneRenderManager builder;
    builder.addRender(rig);
    entity->initFromRenderManager(&builder, false, 1, true);
    entity->setFastSkinning(getFastRender());
    entity->setCachePlayback(true);
    entity->setRenderTime(float(getCurrentTime()));
    // The entity gets a bare pointer while the canvas keeps the owning one, so whoever replaces
    // atlas_texture has to call setAtlasTexture again, as refreshAtlasTexture does.
    if (atlas_texture) entity->setAtlasTexture(atlas_texture.get());
    return entity;
}

// Used for a first build, where the managers come from the global state. A rebuild takes most of
// them from the old character instead, so a manager kind added here needs a matching line in
// updatePoseAnimRender.
void RigRenderView::attachMotorManagers(renderPoseMeshEntity& entity)
{
    entity.setBonesMotorManager(getGlobalBonesMotorManager());
    entity.setDeformMotorManager(getGlobalDeformMotorManager());
    entity.setUVMotorManager(getGlobalUVMotorManager());
    entity.setWarpMotorManager(getWarpMotorManager());
    entity.setOpacityMotorManager(getGlobalOpacityMotorManager());
    entity.setForceFieldMotorManager(getGlobalForceFieldMotorManager());
    entity.setLayerMotorManager(getLayerMotorManager().get());
    entity.setSkinSwapCollection(getSkinSwapCollection());
}

// Makes the first character for the canvas. The order matters: the entity is registered and stored
// in render_anim_pose first, since the default motors, the weighting check and the preview all
// read that member; the managers are ensured next, then attached and linked to the regions.
void RigRenderView::createPoseAnimRender()
{
    selected_motor = nullptr;
    selected_motor_node_index = -1;
    renderPoseMeshEntity* entity = buildPoseEntity();
    if (!entity) return;
    render_manager->addEntity(entity);
    setRenderPoseEntity(entity);
    render_anim_pose = entity;

    ensureClipManagers();
    meshBonesMotorManager* bones = getGlobalBonesMotorManager();
    if (meshAnimCaptureManager* captures = getAnimCaptureManager()) {
        bones->setAnimCaptureManager(captures);
        if (!entity->getRenderCompositions().empty())
            captures->setRigRoot(entity->getRenderCompositions().front()->getRootBone());
    }
    attachMotorManagers(*entity);
    // This one adds portions only while the UV manager holds no images, so it has its turn before
    // the atlas reader is given the same manager.
    createUVPortions();
    createUVAtlasPortions();
    forceFieldMotorManager* fields = getGlobalForceFieldMotorManager();
    // The bones and deform managers are pointed at the same force fields the character itself was
    // given, so all three work from one set.
    bones->setForceFieldManager(fields);
    getGlobalDeformMotorManager()->setForceFieldManager(fields);
    bones->setPathMotorManager(getPathMotorManager());
    if (soundMotorManager* sounds = getSoundMotorManager()) sounds->setName(getActiveClipName());
    AppSideUtil::linkMotorsToRenderRegions(*entity);

    installDefaultMotors();
    // Only a request: processRecomputeCache serves it in a later frame. center_on_pose, set below,
    // likewise waits there until no bake is running, and the camera is then centred on the baked
    // pose.
    setRecomputeCache(true);
    ghosting_enable = false;
    warnWhenUnweighted();
    createPreviewRender();
    createBoneRenders();
    createPathRenders();
    createForceFieldRenders(false);
    center_on_pose = true;
    requestFrame();
}

// Swaps in a newly built character while keeping the old one's motor managers, lighting and picked
// regions. Does nothing when there is no character yet; instantRefreshPose sends that case to
// createPoseAnimRender.
void RigRenderView::updatePoseAnimRender()
{
    renderPoseMeshEntity* old = render_anim_pose;
    if (!old) return;
    selected_motor = nullptr;
    selected_motor_node_index = -1;
    // The old character's bake writes into caches about to go; the new one is baked instead.
    bake.interrupt();
    renderPoseMeshEntity* entity = buildPoseEntity();
    // Without a grid or rig the swap is abandoned before anything is taken from the old character,
    // which stays in place.
    if (!entity) return;
    entity->setBonesMotorManager(old->getBonesMotorManager());
    entity->setDeformMotorManager(old->getDeformMotorManager());
    entity->setUVMotorManager(old->getUVMotorManager());
    entity->setWarpMotorManager(old->getWarpMotorManager());
    entity->setOpacityMotorManager(old->getOpacityMotorManager());
    entity->setForceFieldMotorManager(old->getForceFieldMotorManager());
    entity->setLayerMotorManager(getLayerMotorManager().get());
    entity->setSkinSwapCollection(getSkinSwapCollection());
    // Its maps are this canvas's: the character posed anew is lit as the old one was.
    *entity->getLightingSettings() = *old->getLightingSettings();
    // The global pointer is dropped before the entity goes, so nothing reading the engine state
    // can reach a removed character. It is set again once the new one is registered.
    if (getRenderPoseEntity() == old) setRenderPoseEntity(nullptr);
    // The picks point into the old character's regions, which go with it.
    const std::vector<std::string> picked = pickedRegionNames();
    const glContextScope glContext(*this);
    // From here until render_anim_pose is reassigned, that member still holds the removed
    // character's address. Steps in between must work on the local entity, as the two calls below
    // do.
    render_manager->removeEntity(old);
    pickRegionsNamed(picked, *entity);

    // The motors were carried over from the old character, whose regions are gone, so they are
    // linked again to the regions of the new one.
    AppSideUtil::linkMotorsToRenderRegions(*entity);
    render_manager->addEntity(entity);
    render_anim_pose = entity;
    setRenderPoseEntity(entity);
    createUVAtlasPortions();
    installDefaultMotors();
    setRecomputeCache(true);
    // The new entity has been given no ghost frames, so the canvas's flag returns to off with it.
    ghosting_enable = false;
    createPreviewRender();
    createBoneRenders();
    createPathRenders();
    createForceFieldRenders(false);
    center_on_pose = true;
    requestFrame();
}

// Takes the character down from the outside in: first the overlays and editors that refer to it,
// then the bakes that write to it, then the global pointers, and last the entity and its picture.
// Calling it with no character is harmless, as it returns at once.
void RigRenderView::removePoseAnimRender()
{
    if (!render_anim_pose) return;
    removeBoneRenders();
    clearPathRenders();
    removeForceFieldRenders();
    // The editors point into the rig's regions and warps.
    dropDeformEditRender();
    dropWarpRender();
    // A background bake writes into the character's caches.
    meshBoneUtil::cancelCacheBakes();
    if (getRenderPoseEntity() == render_anim_pose) setRenderPoseEntity(nullptr);
    // The picks point into its regions.
    getSelectedRegions().clear();
    // Gone at once, with its picture: its GL objects need this canvas's context.
    const glContextScope glContext(*this);
    // The preview was constructed with a pointer to this character and to its picture, so it has
    // to go before either of them.
    preview_render.reset();
    render_manager->removeEntity(render_anim_pose);
    render_anim_pose = nullptr;
    if (package_texture) {
        texture_manager->removeTexture(package_texture->name);
        // Cleared so that getPackageTexture loads the picture afresh for the next character
        // instead of returning the removed one.
        package_texture = nullptr;
    }
    // Its bake has ended without it.
    bake.endNow();
}

void RigRenderView::instantRefreshPose(bool clearScene)
{
    const glContextScope glContext(*this);
    // An existing character is swapped in place, keeping its managers and picks.
    // tryInstantCreatePose removes it beforehand precisely so that the other branch runs and
    // everything is made from the global state.
    if (render_anim_pose) {
        updatePoseAnimRender();
    } else {
        removePoseAnimRender();
        createPoseAnimRender();
    }
    post(MAIN_NOTIFY_PATH_CHANGE);
    post(MAIN_NOTIFY_REGION_NEW_CHANGE);
    post(MAIN_NOTIFY_WARP_CHANGE);
    if (clearScene) {
        basic_game->removeMarkedProcessObjects();
        render_manager->removeMarkedEntities();
        body_manager->cleanupBodies();
    }
    updateCameraWithFrameSize(float(width()), float(height()));
    // Framed at rest until its bake ends and frames it posed.
    if (render_anim_pose && render_anim_pose->getPointCount() > 0) {
        const float* points = render_anim_pose->getPoints();
        // Both corners start at the first point rather than at zero, so the origin is not drawn
        // into the box of a character standing away from it.
        b2Vec2 low(points[0], points[1]), high = low;
        for (int p = 1; p < render_anim_pose->getPointCount(); ++p) {
            // Points are stored three floats apart and the third is ignored: point 1 is read from
            // entries 3 and 4. For (1, 2), (4, 0) and (3, 5) the box runs from (1, 0) to (4, 5).
            const b2Vec2 point(points[3 * p], points[3 * p + 1]);
            low = b2Min(low, point);
            high = b2Max(high, point);
        }
        frameCameraOn(low, high);
    }
}

// Leaves only a flag and asks for a frame, so the caller gets no new character by the time this
// returns.
void RigRenderView::refreshPose()
{
    refresh_pose = true;
    requestFrame();
}

void RigRenderView::tryInstantRefreshPose()
{
    // The swap deletes what a frame would be drawing, so it runs while holding the draw lock.
    // Without a character in the engine state the work is left to a later frame.
    runHoldingDrawLock([this] {
        if (getRenderPoseEntity())
            instantRefreshPose(true);
        else
            refreshPose();
    });
    setRunBlockRecomputeCache(true);
    update();
}

// Unlike tryInstantRefreshPose, this removes the character before making another, so the picture
// is loaded again, region picks are lost and managers come from the global state. Only the
// lighting is carried across, as a copy taken before the removal.
void RigRenderView::tryInstantCreatePose()
{
    setShouldRefreshTexture(true);
    runHoldingDrawLock([this] {
        if (getRenderPoseEntity() && render_anim_pose) {
            // Its maps are this canvas's: the character made anew is lit as the old one was.
            const renderShaderLightingMat lighting = *render_anim_pose->getLightingSettings();
            removePoseAnimRender();
            instantRefreshPose(true);
            // Tested again because the build may have produced no character, for instance when the
            // rig is gone.
            if (render_anim_pose) *render_anim_pose->getLightingSettings() = lighting;
        } else {
            removePoseAnimRender();
            refreshPose();
        }
        getSelectedBones().clear();
        setSelectedBoneMotor(nullptr);
    });
    setRunBlockRecomputeCache(true);
    update();
}

void RigRenderView::installDefaultMotors()
{
    meshBoneComposition* rig = getGlobalBoneComposition();
    meshBonesMotorManager* bones = getGlobalBonesMotorManager();
    // Needs the character already stored in render_anim_pose and the clip's bones manager already
    // made, so both builders call it late; if either is missing it quietly does nothing.
    if (!render_anim_pose || !rig || !bones || render_anim_pose->getRenderCompositions().empty()) return;
    meshBoneUtil::installDefaultMotors(float(getCurrentTime()), *render_anim_pose->getRenderCompositions().front(),
                                       *rig, *bones);
}

void RigRenderView::warnWhenUnweighted()
{
    if (!render_anim_pose->isUnweighted()) {
        weighting_warned = false;
        return;
    }
    // One alert for each run of unweighted characters: two unweighted builds in a row warn once,
    // while a weighted one between them resets the flag and lets the second warn again.
    if (weighting_warned) return;
    weighting_warned = true;
    // Never inside a frame: the alert runs its own event loop.
    tvk::ui_bridge::queueOnMain([] {
        showNoBoneWeightingAlert();
    });
}

// ---- Textures ----

textureObject* RigRenderView::loadCharacterPicture()
{
    // The caller owns the returned pointer: getPackageTexture passes it to the texture manager,
    // and refreshPackageTexture wraps it in a unique_ptr. The file name becomes the texture's
    // name, which removePoseAnimRender later uses to remove it.
    meshGrid* grid = getGlobalMeshGrid();
    if (!grid || !texture_manager) return nullptr;
    std::unique_ptr<textureObject> picture = AppSideUtil::loadCharacterPicture(grid->getTextureFilename(true));
    picture->name = grid->getTextureFilename(true);
    return picture.release();
}

textureObject* RigRenderView::getPackageTexture()
{
    // A null result is not remembered as a failure, so the next call tries to load again.
    if (!package_texture) {
        package_texture = loadCharacterPicture();
        if (package_texture) texture_manager->addTexture(package_texture);
    }
    return package_texture;
}

void RigRenderView::refreshPackageTexture()
{
    if (!package_texture) {
        getPackageTexture();
        return;
    }
    std::unique_ptr<textureObject> fresh(loadCharacterPicture());
    // When no picture can be loaded, the one on show is kept.
    if (!fresh) return;
    // The GL name moves into the object every entity points to.
    package_texture->copyFrom(*fresh);
    package_texture->name = fresh->name;
}

void RigRenderView::createUVPortions()
{
    meshUVMotorManager* uv = getGlobalUVMotorManager();
    meshGrid* grid = getGlobalMeshGrid();
    // Portions already present are left alone; otherwise each grid entity gets one image covering
    // its bounding box, so a grid of three entities yields three.
    if (!uv || !grid || !uv->getImages().empty()) return;
    for (const meshGridEntity& region : grid->getGridEntities()) {
        const auto [lower, upper] = region.computeBoundingBox(*grid);
        uv->addImage(lower, upper, glm::vec2(1.0f, 1.0f));
    }
}

void RigRenderView::createUVAtlasPortions()
{
    meshUVMotorManager* uv = getGlobalUVMotorManager();
    const std::string description = tvk::ui_bridge::getAtlasFilePaths(getProjectPath()).first;
    // A project without an atlas is an ordinary case and passes silently; only a description that
    // exists but cannot be read is reported. The first of the two paths is the description, the
    // second the image.
    if (!uv || !fileExists(description)) return;
    if (!loadAtlasPortions(description, *uv)) {
        tvk::report() << "RigRenderView::createUVAtlasPortions() - Could not read " << description;
        return;
    }
    refresh_atlas_texture = true;
    requestFrame();
}

void RigRenderView::refreshAtlasTexture()
{
    atlas_texture.reset();
    const std::string image = tvk::ui_bridge::getAtlasFilePaths(getProjectPath()).second;
    if (fileExists(image)) atlas_texture = loadMap(image);
    // Called even when no image was found: the entity then receives null instead of keeping the
    // address of the texture released above.
    if (render_anim_pose) render_anim_pose->setAtlasTexture(atlas_texture.get());
}

// A picture that fails to load gives an empty pointer, which callers test to decide whether a map
// is in use.
std::shared_ptr<textureObject> RigRenderView::loadMap(const std::string& path)
{
    std::unique_ptr<textureObject> picture = loadPicture(path);
    if (picture) picture->name = path;
    return std::shared_ptr<textureObject>(std::move(picture));
}

void RigRenderView::refreshNormalTexture(const std::string& normal, const std::string& ambient,
                                         const std::string& specular, bool forceLoad)
{
    bool changed = false;
    if (normal != getNormalMapName() || forceLoad) {
        setNormalMapName(normal);
        changed = true;
    }
    // Ambient and specular names are stored only when all three maps are named. With a normal and
    // an ambient name but an empty specular, neither of the last two is stored. The normal name
    // was stored just above, so the getter already returns the new one.
    const bool allNamed = !getNormalMapName().empty() && !ambient.empty() && !specular.empty();
    if ((ambient != getAmbientMapName() || forceLoad) && allNamed) {
        setAmbientMapName(ambient);
        changed = true;
    }
    if ((specular != getSpecularMapName() || forceLoad) && allNamed) {
        setSpecularMapName(specular);
        changed = true;
    }
    // forceLoad sets the flag through the first branch even when the names are equal, which lets a
    // file rewritten under the same name be read again.
    if (!changed) return;

    runHoldingDrawLock([this] {
        const glContextScope glContext(*this);
        normal_texture = getNormalMapName().empty() ? nullptr : loadMap(getNormalMapName());
        const bool fullMaps = !getAmbientMapName().empty() && !getSpecularMapName().empty();
        ambient_texture = fullMaps ? loadMap(getAmbientMapName()) : nullptr;
        specular_texture = fullMaps ? loadMap(getSpecularMapName()) : nullptr;
        // The lighting holds bare pointers to textures just replaced, so they are renewed within
        // the same draw lock, before a frame can use the old ones.
        if (render_anim_pose) {
            renderShaderLightingMat& lighting = *render_anim_pose->getLightingSettings();
            lighting.lightingEnabled = normal_texture != nullptr;
            lighting.normalTexture = normal_texture.get();
            lighting.normalProgram = programs.standard;
            // Names alone are not enough: both pictures must have loaded. If either failed, the
            // two pointers and the full program are null, and lighting rests on the normal map
            // alone.
            lighting.fullMapsEnabled = fullMaps && ambient_texture && specular_texture;
            lighting.ambientTexture = lighting.fullMapsEnabled ? ambient_texture.get() : nullptr;
            lighting.specularTexture = lighting.fullMapsEnabled ? specular_texture.get() : nullptr;
            lighting.fullProgram = lighting.fullMapsEnabled ? findProgram("Standard Ambient Program") : nullptr;
        }
    });
}

// ---- Regions and onion skins ----

void RigRenderView::showAllRegions()
{
    if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
    for (meshRenderRegion* region : render_anim_pose->getRenderCompositions().front()->getRegions()) {
        const float level = isItemVisible("animateRegions", region->getName()) ? 1.0f : 0.0f;
        render_anim_pose->setRegionColor(region, level, level, level, level);
    }
}

void RigRenderView::showSelectedRegions()
{
    if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
    const std::vector<meshRenderRegion*>& selected = getSelectedRegions();
    if (selected.empty()) {
        showAllRegions();
        return;
    }
    // A pick counts by address or by name, so one that points to a different object of the same
    // name still lights its region.
    const auto isSelected = [&](const meshRenderRegion* region) {
        for (const meshRenderRegion* pick : selected)
            if (pick == region || pick->getName() == region->getName()) return true;
        return false;
    };
    for (meshRenderRegion* region : render_anim_pose->getRenderCompositions().front()->getRegions()) {
        // With regions A, B and C and only B picked, the levels are 0.1, 1 and 0.1.
        const float level = isSelected(region) ? 1.0f : kRegionDimming;
        render_anim_pose->setRegionColor(region, level, level, level, level);
    }
    // Has to come last: the loop above gives hidden regions a level too, and this puts them back
    // to zero. A hidden region therefore stays hidden even when picked.
    updateInvisedRegions();
}

void RigRenderView::updateInvisedRegions()
{
    // Writes to hidden regions only, so the levels others already have survive and it can follow
    // any other colouring.
    if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
    for (meshRenderRegion* region : render_anim_pose->getRenderCompositions().front()->getRegions())
        if (!isItemVisible("animateRegions", region->getName()))
            render_anim_pose->setRegionColor(region, 0.0f, 0.0f, 0.0f, 0.0f);
}

void RigRenderView::enableGhostingRender(int back, int front, int step)
{
    runHoldingDrawLock([&] {
        // The settings are kept on the canvas as well as sent to the character, and both change
        // under the draw lock so that no frame sees them half updated.
        ghosting_enable = true;
        ghosting_back_frames = back;
        ghosting_next_frames = front;
        ghosting_step = step;
        if (render_anim_pose) render_anim_pose->setGhostFrames(back, front, step);
    });
}

void RigRenderView::clearGhostingRender()
{
    runHoldingDrawLock([&] {
        // Only the flag is reset; the stored frame counts and step keep their last values.
        ghosting_enable = false;
        if (render_anim_pose) render_anim_pose->clearGhostFrames();
    });
}

// ---- Animation preview ----

void RigRenderView::createPreviewRender()
{
    // The old inset's programs and buffers live in this canvas's context.
    const glContextScope glContext(*this);
    preview_render.reset();
    if (render_anim_pose)
        preview_render = std::make_unique<PreviewDraw>(render_anim_pose, getPackageTexture(), atlas_texture.get());
}

void RigRenderView::updatePreviewRender()
{
    if (!preview_render || !render_anim_pose || !nvg_context) return;
    constexpr float kPreviewScale = 0.2f;
    const bool toolWindowsOpen = im_manager && im_manager->hasClients();
    // The inset poses the rig's bones at its own frame: never while a bake poses them, nor
    // before the caches are whole.
    const bool cachesWhole = !bake.isRunning() && render_anim_pose->getBoneCacheManager()->isAllReady();
    PreviewDraw& preview = *preview_render;
    // Worked out anew on each call, so the inset comes back by itself once playback, recording or
    // a bake ends.
    preview.enabled = getAnimPreview() && !toolWindowsOpen && !widgetPanelsShown() && cachesWhole &&
                      rig_mode == rigModes::kBones && !playback.isPlaying() && !recorder.isActive();
    if (!preview.enabled) return;

    const auto [start, end] = getGlobalTimeRange();
    preview.setFrameRange(float(start), float(end));
    const float* view = render_manager->cameraView;
    const float* limits = render_manager->defaultView;
    // The canvas size is scaled to device pixels: 800 by 600 at a scale of 2 is laid out as 1600
    // by 1200.
    const float pixels = float(pixelScale());
    preview.setLayout(0.0f, b2Vec2(float(width()) * pixels, float(height()) * pixels), b2Vec2(view[0], view[1]),
                      b2Vec2(view[2], view[3]), b2Vec2(limits[0], limits[1]), b2Vec2(limits[2], limits[3]),
                      kPreviewScale);
    const float now = float(getCurrentTime());
    preview.draw(nvg_context, false, now);
    // The inset posed its frame into the points and colours the character shares: they are
    // put back as the canvas shows them, which picking and framing read between frames.
    render_anim_pose->skinInto(render_anim_pose->getPosedPoints());
    render_anim_pose->computeColors();
    // The canvas's own viewport is applied again after the inset has drawn, for whatever is drawn
    // next.
    render_manager->applyViewport();
}
