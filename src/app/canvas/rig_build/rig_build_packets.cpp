// The rig-building canvas's regions: packets made from the rig's packages, regions added from
// the grid by name (or dropped names), copied, reordered, removed, renamed and reloaded, and
// the character picture they draw with.

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_build/rig_regions_controller.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "motors/rig_editing.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "render/basic_game.h"
#include "render/components/bone_render_component.h"
#include "render/plain_texture.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/body_manager.h"
#include "state/engine_state.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>
#include <limits>

namespace engine_state = tvk::engine_state;

// Adds the picture to the render manager first and the overlay second. refillPacket copies points
// out of the package, so callers run computeFinalPts beforehand; a package with stale points would
// be drawn in its old place. Visibility is set last, from isRegionShown, so a region the user has
// hidden stays hidden when its packet is built again. The texture may be null while there is no
// grid; refreshPackageTexture hands it over later.
AppSideUtil::triPacketData BoneRenderView::makePacket(meshTriPackage* package)
{
    AppSideUtil::triPacketData packet;
    packet.package = package;
    packet.render = new renderGeneralTrianglesEntity(programs.plain, getPackageTexture());
    render_manager->addEntity(packet.render);
    packet.weight_render = new renderGeneralTrianglesEntity(programs.plain, plain_texture);
    render_manager->addEntity(packet.weight_render);
    AppSideUtil::refillPacket(packet);
    packet.render->visible = isRegionShown(*package);
    return packet;
}

// Needs bone_composition to be set and the package's name to be settled already. The composition
// takes over the package, while the packet only points at it. Missing bone weights are filled
// after the package has joined the composition, so that the new region is among those looked at.
void BoneRenderView::createTriPackage(meshTriPackage* package)
{
    tri_packages.push_back(makePacket(package));
    bone_composition->addTriPackage(package);
    bone_composition->fillMissingBoneWeights();
}

// The old entities are only marked here; the render manager drops them in removeMarkedEntities.
// Every packet is made anew, so pointers into tri_packages and to its meshes are stale afterwards.
// The selected index is left alone, and a caller that changes the order has to adjust it.
void BoneRenderView::rebuildAllPackets()
{
    for (AppSideUtil::triPacketData& packet : tri_packages) {
        packet.render->removeMark = true;
        packet.weight_render->removeMark = true;
    }
    // The marks have to be set before this, since the packets hold the pointers through which the
    // entities are reached here. Without a composition the list simply stays empty.
    tri_packages.clear();
    if (!bone_composition) return;
    for (meshTriPackage* package : bone_composition->getTriPackages()) {
        package->computeFinalPts();
        tri_packages.push_back(makePacket(package));
    }
}

// Gives the first packet of that name, or null. The pointer goes into the vector, so it holds only
// until tri_packages next grows, shrinks or is rebuilt.
AppSideUtil::triPacketData* BoneRenderView::getTriPackageByName(const std::string& name)
{
    for (AppSideUtil::triPacketData& packet : tri_packages)
        if (packet.package->getName() == name) return &packet;
    return nullptr;
}

// Keeps the name when the composition has no package called so; otherwise it appends the first
// free number, counting from 0. With "arm" and "arm_0" taken, asking for "arm" gives "arm_1", and
// asking for "arm_0" gives "arm_0_0", because an existing suffix is not stripped. Call it before
// the package joins the composition, or the package would collide with its own name.
std::string BoneRenderView::getUniqueTriPackageName(const std::string& name) const
{
    if (!bone_composition || !bone_composition->getTriPackageByName(name)) return name;
    const std::string base = name.empty() ? "region" : name;
    const auto taken = [this](const std::string& candidate) {
        return std::any_of(
            tri_packages.begin(), tri_packages.end(),
            [&](const AppSideUtil::triPacketData& packet) { return packet.package->getName() == candidate; });
    };
    // A candidate must be free both among the packets and in the composition. The loop needs no
    // upper bound, since a finite number of regions can block only so many suffixes.
    for (int n = 0;; ++n) {
        const std::string candidate = base + "_" + std::to_string(n);
        if (!taken(candidate) && !bone_composition->getTriPackageByName(candidate)) return candidate;
    }
}

// Holds a single request: a second call before the first has been carried out replaces its name
// and position. Use the list variants below for several regions at once.
void BoneRenderView::delayAddTriPackageByName(const std::string& name, const b2Vec2& position)
{
    add_tri_data_name = name;
    add_tri_data_pos = position;
    should_add_tri_data = true;
}

// Names, positions and the undo flag change together under the draw lock, so a reader holding it
// cannot pair new names with old positions. The positions are emptied on purpose:
// addTriPackagesByName puts a name without a position at the camera.
void BoneRenderView::setDelayAddMeshStrings(const std::vector<std::string>& names)
{
    withDrawLock([&] {
        delay_add_mesh_strings = names;
        delay_add_mesh_positions.clear();
        delay_add_undo_step_taken = false;
    });
}

// Keeps the regions' arrangement from the picture while moving the whole group to the camera. Each
// region is built twice, once where it lies in the picture and once centred, and the difference
// between their first points is its centre. Without a grid any request already waiting is left as
// it was.
void BoneRenderView::setDelayAddMeshStringsAsDrawn(const std::vector<std::string>& names)
{
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!grid) return;
    // Each region's centre in the picture, and the middle of them all.
    std::vector<glm::vec2> centres;
    glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    for (const std::string& name : names) {
        const meshGridEntity* entity = grid->findGridEntity(name);
        const std::unique_ptr<meshTriPackage> placed = entity ? entity->makeTriPackage(*grid, false) : nullptr;
        const std::unique_ptr<meshTriPackage> centred = entity ? entity->makeTriPackage(*grid, true) : nullptr;
        if (!placed || placed->getTriPts().empty()) {
            // A name that cannot be placed still gets an entry, because positions are matched to
            // names by index. It is left out of the box below, so it does not pull the middle
            // towards the origin.
            centres.emplace_back(0.0f);
            continue;
        }
        // The two builds differ by a shift, so one point is enough to find it. A first point at
        // (130, 40) when placed and (-20, 10) when centred gives the centre (150, 30).
        centres.push_back(placed->getTriPts().front() - centred->getTriPts().front());
        for (const glm::vec2& p : placed->getTriPts()) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
    }
    // low stays above high when no region was placed, and the middle then falls back to the origin
    // instead of coming from the two extreme start values.
    const glm::vec2 middle = low.x <= high.x ? 0.5f * (low + high) : glm::vec2(0.0f);
    const b2Vec2 camera = getCameraPos();
    std::vector<b2Vec2> positions;
    for (const glm::vec2& centre : centres) {
        // The gaps shrink or grow by the same factor as the new regions themselves, so neighbours
        // still meet as drawn. With the middle at (100, 50), a centre at (150, 30) lands (50, -20)
        // times kNewRegionScale away from the camera.
        const glm::vec2 offset = (centre - middle) * kNewRegionScale;
        positions.emplace_back(camera.x + offset.x, camera.y + offset.y);
    }
    setDelayAddMeshStringsAndPositions(names, positions);
}

// positions runs parallel to names and may be shorter. undoStepTaken tells the later adding that
// the caller has already saved a snapshot, so that one user action does not become two undo steps.
void BoneRenderView::setDelayAddMeshStringsAndPositions(const std::vector<std::string>& names,
                                                        const std::vector<b2Vec2>& positions, bool undoStepTaken)
{
    withDrawLock([&] {
        delay_add_mesh_strings = names;
        delay_add_mesh_positions = positions;
        delay_add_undo_step_taken = undoStepTaken;
    });
}

// Looks for at least one known name before touching anything, so a list of unknown names leaves no
// empty undo step and returns false. One snapshot covers the whole batch. With two names of which
// the grid holds one, a single region is added and regionsAdded carries 1.
bool BoneRenderView::addTriPackagesByName(const std::vector<std::string>& names, const std::vector<b2Vec2>& positions,
                                          bool undoStepTaken)
{
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    const bool any = grid && bone_composition && std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                         return grid->findGridEntity(name) != nullptr;
                     });
    if (!any) return false;
    if (!undoStepTaken) pushRigUndo();
    int added = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        added += addTriPackageByName(names[i], i < positions.size() ? positions[i] : getCameraPos());
    emit regionsAdded(added);
    return true;
}

// Takes no undo snapshot itself; that is left to the caller. Returns whether a region was added,
// which addTriPackagesByName sums up as 0 or 1.
bool BoneRenderView::addTriPackageByName(const std::string& name, const b2Vec2& position)
{
    tvk::report() << "BoneRenderView::performDragOperation() - Dropped Region: " << name;
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    const meshGridEntity* entity = grid ? grid->findGridEntity(name) : nullptr;
    // A name the grid does not hold (any dropped text) adds nothing.
    if (!entity || !bone_composition) return false;
    // The centred build puts the region's middle at its own origin, so the translation set below
    // is where that middle appears. release() hands the package on to the composition through
    // createTriPackage.
    meshTriPackage* package = entity->makeTriPackage(*grid, true).release();
    package->setName(getUniqueTriPackageName(name));
    package->setScale(kNewRegionScale, kNewRegionScale);
    package->setTranslate(glm::vec2(position.x, position.y));
    package->computeFinalPts();
    createTriPackage(package);
    post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    // Testing needs bones as well as regions, so it is announced as available only when the rig
    // has a root bone.
    if (bone_composition->getRootBone()) post(MAIN_NOTIFY_TEST_AVAILABLE);
    return true;
}

// An index outside the list does nothing and leaves no undo step. The copy is renamed and its
// points are computed before createTriPackage, as that call requires; a copy of "arm" becomes
// "arm_0" if that name is free.
void BoneRenderView::duplicateTriPackage(int index)
{
    withDrawLock([&] {
        if (index < 0 || index >= int(tri_packages.size())) return;
        pushRigUndo();
        auto* copy = new meshTriPackage(*tri_packages[std::size_t(index)].package);
        copy->setName(getUniqueTriPackageName(copy->getName()));
        copy->computeFinalPts();
        createTriPackage(copy);
        // createTriPackage appends, so the copy is the last packet. Its selection is only
        // requested here and is carried out later by initSelectMeshRender.
        delayInitSelectMeshRender(int(tri_packages.size()) - 1);
        post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
        if (bone_composition->getRootBone()) post(MAIN_NOTIFY_TEST_AVAILABLE);
    });
}

bool BoneRenderView::moveTriPackage(const std::string& name, bool up)
{
    bool moved = false;
    withDrawLock([&] {
        AppSideUtil::triPacketData* packet = getTriPackageByName(name);
        if (!packet) return;
        pushRigUndo();
        // Reorders the composition's own list, not the packets. packet points into tri_packages,
        // so its package has to be read here, before the rebuild below invalidates it.
        moved = ::moveTriPackage(bone_composition->getTriPackages(), packet->package, up);
        if (moved && select_tri_data_index >= 0) select_tri_data_index += up ? -1 : 1;
        hidePickerComponent();
        if (select_mesh_render) select_mesh_render->visible = false;
        // Rebuilt so that the draw order follows the new list order.
        rebuildAllPackets();
    });
    post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    return moved;
}

// Gathers every region of that name, not just the first. The case of no match must be handled
// here, because removeAllTriPackages takes an empty set to mean all regions.
void BoneRenderView::removeTriPackage(const std::string& name)
{
    std::set<int> indices;
    for (int i = 0; i < int(tri_packages.size()); ++i)
        if (tri_packages[std::size_t(i)].package->getName() == name) indices.insert(i);
    // Nothing of that name: nothing goes, but the change is still announced.
    if (indices.empty()) {
        post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
        return;
    }
    removeAllTriPackages(indices);
}

// An empty set removes every region; otherwise only the listed indices go, and those out of range
// are ignored. With three packets and {1}, packets 0 and 2 are kept in their order. The kept
// packets are copied with their meshes, so nothing has to be rebuilt for them.
void BoneRenderView::removeAllTriPackages(const std::set<int>& indices)
{
    withDrawLock([&] {
        std::vector<AppSideUtil::triPacketData> kept, removed;
        for (int i = 0; i < int(tri_packages.size()); ++i)
            (indices.empty() || indices.count(i) ? removed : kept).push_back(tri_packages[std::size_t(i)]);
        if (removed.empty()) return;
        pushRigUndo();
        for (AppSideUtil::triPacketData& packet : removed) {
            packet.render->removeMark = true;
            packet.weight_render->removeMark = true;
            // The motor managers are passed along so that the package can be taken out of the
            // motors as well as the composition. The packet's package pointer must not be used
            // after this.
            meshBoneUtil::removeTriPackage(bone_composition, engine_state::getGlobalDeformMotorManager(),
                                           engine_state::getGlobalUVMotorManager(), engine_state::getGlobalOpacityMotorManager(),
                                           packet.package);
        }
        // Removal shifts the indices of later regions, so any remembered selection could now name
        // a different one. It is dropped along with the handles, the highlight and the group.
        select_tri_data_index = -1;
        hidePickerComponent();
        if (select_mesh_render) select_mesh_render->visible = false;
        if (rig_regions_controller) rig_regions_controller->clearSelected();
        tri_packages = kept;
    });
    post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    if (!bone_composition || bone_composition->getTriPackages().empty()) post(MAIN_NOTIFY_TEST_EMPTY);
}

// Takes the new name as given, without making it unique, and saves no undo snapshot; both are up
// to the caller. The first region of the old name is the one renamed.
void BoneRenderView::renameTriPackage(const std::string& oldName, const std::string& newName)
{
    withDrawLock([&] {
        if (AppSideUtil::triPacketData* packet = getTriPackageByName(oldName))
            packet->package->setName(newName);
    });
}

// Weights are kept in each package under the bone's name, so a bone rename has to be carried into
// every region it influences, or their weights would still refer to the old name. Regions with no
// entry for the bone are skipped.
void BoneRenderView::renameTriPackagesBone(const std::string& oldName, const std::string& newName)
{
    withDrawLock([&] {
        for (AppSideUtil::triPacketData& packet : tri_packages)
            if (packet.package->getWeightMap().count(oldName))
                packet.package->renameBoneWeights(oldName, newName);
    });
}

// Drops everything built from the current rig but leaves bone_composition itself, which the
// callers replace afterwards. Before init_ready it does nothing at all, so callers cannot count on
// it having reset the selection.
void BoneRenderView::clearAllData()
{
    if (!init_ready) return;
    hidePickerComponent();
    clearBoneRenders();
    basic_game->removeMarkedProcessObjects();
    for (AppSideUtil::triPacketData& packet : tri_packages) {
        packet.render->removeMark = true;
        packet.weight_render->removeMark = true;
    }
    removePoseTestRender();
    tri_packages.clear();
    body_manager->cleanupBodies();
    // Runs after all the marking above, so the old entities leave the render manager within this
    // call. The highlight mesh carries no mark: it belongs to no one region and is only emptied
    // and hidden for reuse.
    render_manager->removeMarkedEntities();
    bone_handle_select = -1;
    selected_bone = nullptr;
    group_select_bones.clear();
    select_tri_data_index = -1;
    if (select_mesh_render) {
        select_mesh_render->visible = false;
        select_mesh_render->clear();
    }
    if (rig_regions_controller) rig_regions_controller->clearSelected();
}

// Clears first, then fetches the rig, then builds packets and bone renders, because both are made
// from bone_composition. What the current edit mode shows is restored last, once there are renders
// to show or hide.
void BoneRenderView::updateWithNewData()
{
    clearAllData();
    bone_composition = engine_state::getGlobalBoneComposition();
    rebuildAllPackets();
    createBoneRenders();
    if (engine_state::getBoneEditMode() == kRegionRigMode) showBoneRenders(false);
    if (engine_state::getBoneEditMode() == kTestRigMode) createPoseTestRender();
    if (engine_state::getBoneEditMode() == kBoneRigMode && bone_submode == kWeightBones) {
        if (meshBone* bone = boneToReselect()) {
            doSelectBone(bone);
            setBoneWeightStyle(bone_weight_style);
        }
        // The rebuilt overlays start hidden.
        setBoneWeightVis(weight_vis_shown);
    }
    // The remembered name serves one reload only. It is cleared after boneToReselect has read it,
    // so a later reload does not bring back an old selection.
    reselect_bone_name.clear();
    post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    post(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    post(!bone_renders.empty() && !tri_packages.empty() ? MAIN_NOTIFY_TEST_AVAILABLE
                                                        : MAIN_NOTIFY_TEST_EMPTY);
}

void BoneRenderView::setShouldUpdateWithNewData(viewOnReload view)
{
    // A fitted view starts afresh, so the bone remembered for reselection is forgotten too.
    if (view == viewOnReload::fit) reselect_bone_name.clear();
    // The rig the packets, bone renders and selections point into has been replaced. They are
    // dropped now, not at the next frame: the page's controls reach the canvas before that
    // frame, right after an undo or a page switch. The next frame builds them from the new rig.
    withDrawLock([this] {
        clearAllData();
        bone_composition = engine_state::getGlobalBoneComposition();
    });
    // Repeated here because clearAllData returns early before init_ready. The pending bone, the
    // parent candidate and the affected regions are not covered by it at all, and they too point
    // into the replaced rig.
    selected_bone = nullptr;
    delay_select_bone = nullptr;
    try_parent_bone = nullptr;
    group_select_bones.clear();
    region_affect_tri_packages.clear();
    should_update_with_new_data = true;
    should_refresh_texture = true;
    if (view == viewOnReload::fit) center_on_pose = true;
    requestFrame();
}

void BoneRenderView::rememberSelectedBone()
{
    // Taken by name: the bone itself goes with the rig it belongs to.
    reselect_bone_name = selected_bone ? selected_bone->getName() : "";
}

// Searches the engine state's rig by name and returns null when there is no name, rig or root
// bone, which the caller takes as nothing to select.
meshBone* BoneRenderView::boneToReselect() const
{
    const meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (reselect_bone_name.empty() || !rig || !rig->getRootBone()) return nullptr;
    return rig->getRootBone()->findBoneByName(reselect_bone_name);
}

// The lock is held only for the remeshing; the notification goes out after it is released, whether
// or not anything was changed.
std::string BoneRenderView::syncUpMeshingToRegions()
{
    std::string said;
    withDrawLock([&] { said = AppSideUtil::syncMeshingToRegions(tri_packages); });
    post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    return said;
}

// Loads the picture on first use and returns the same object from then on. The texture manager
// receives it through release(). While the grid or the manager is absent it returns null and tries
// again on the next call.
textureObject* BoneRenderView::getPackageTexture()
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!package_texture && grid && texture_manager) {
        std::unique_ptr<textureObject> picture = AppSideUtil::loadCharacterPicture(grid->getTextureFilename(true));
        picture->name = grid->getTextureFilename(true);
        package_texture = picture.release();
        texture_manager->addTexture(package_texture);
    }
    return package_texture;
}

void BoneRenderView::refreshPackageTexture()
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!texture_manager || !grid) return;
    // Packets made before a picture could be loaded hold a null texture, so the first successful
    // load has to be given to each of them. Later refreshes need no such pass.
    if (!package_texture) {
        if (getPackageTexture())
            for (AppSideUtil::triPacketData& packet : tri_packages)
                packet.render->texture = package_texture;
        return;
    }
    std::unique_ptr<textureObject> fresh = AppSideUtil::loadCharacterPicture(grid->getTextureFilename(true));
    // The same object takes the new picture, so every mesh drawing it follows.
    package_texture->copyFrom(*fresh);
    package_texture->name = fresh->name;
}

// Any text is accepted at this stage; whether it names a region is decided when
// addTriPackageByName looks it up in the grid.
void BoneRenderView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void BoneRenderView::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    if (!event->mimeData()->hasText()) return;
    // The region goes where it was dropped, in world units.
    const QPointF at = event->position();
    // Qt counts y downwards from the top edge while the view counts it upwards. In a view 600
    // high, a drop at y 150 becomes 450.
    const b2Vec2 view(float(at.x()), float(height() - at.y()));
    delayAddTriPackageByName(event->mimeData()->text().toStdString(), getWorldPosFromScreen(view));
}
