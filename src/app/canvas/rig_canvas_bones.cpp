// The rig canvas's bones: their renders and looks, the selection operations, and the move
// handles put on the selected bone motor's node and dragged.

#include "app/canvas/rig_render_view.h"

#include "document/item_visibility.h"
#include "model/bone_tree_editing.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/components/axis_handles.h"
#include "render/components/bone_cage_render_component.h"
#include "render/components/bone_render_component.h"
#include "render/components/controller_bone_highlights.h"
#include "render/components/marker_draws.h"
#include "render/render_curve_entity.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// These names are given to the handles in initPickerComponents and are the keys getPickerComponent
// searches by, so both sides must use the same constants.
const char* const kTranslateHandle = "node_translate_component";
const char* const kSecondaryHandle = "node_secondary_translate_component";
const char* const kTranslateScaleHandle = "node_translate_scale_component";
const char* const kRotateHandle = "node_rotate_component";
const char* const kScaleHandle = "node_scale_component";
// The handles that showDirectUIControls switches; rotate and scale are left out on purpose of the
// list, and hidePickerComponents names them itself.
const char* const kMoveHandles[] = {kTranslateHandle, kSecondaryHandle, kTranslateScaleHandle};

bool contains(const std::vector<meshBone*>& bones, const meshBone* bone)
{
    return std::find(bones.begin(), bones.end(), bone) != bones.end();
}

void setActive(axisHandleComponent* handle, bool on)
{
    // Null is accepted so that the result of getPickerComponent can be passed straight in.
    if (handle) handle->setActive(on);
}

void placeAt(axisHandleComponent* handle, const glm::vec3& point)
{
    if (!handle) return;
    // Just x and y reach the handle; the node's z is dropped.
    handle->setConstantProperty("posX", point.x);
    handle->setConstantProperty("posY", point.y);
}

// The offsets of a move handle: handle kind k grows while it is dragged.
void growHandle(axisHandleComponent* handle, int kind, float offset)
{
    if (auto* move = dynamic_cast<simpleAxisMoveComponent*>(handle)) move->setHandleOffset(kind, offset);
}

int pickHandle(axisHandleComponent* handle, const b2Vec2& point)
{
    auto* move = dynamic_cast<simpleAxisMoveComponent*>(handle);
    // A hidden handle answers -1, as a miss does, so it cannot be grabbed at the place where it
    // was last shown.
    return move && move->isActive() ? move->pickHandle(point.x, point.y) : -1;
}

} // namespace

// ---- Bone renders ----

void RigRenderView::createBoneRenders()
{
    // The old renders go first, so calling this again for a new rig does not leave two sets. When
    // there is no rig, the list simply stays empty.
    removeBoneRenders();
    meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition();
    if (!rig || !basic_game) return;
    for (meshBone* bone : rig->getAllBonesList()) {
        auto* render = new boneRenderComponent(basic_game.get(), bone);
        render->setPoseSource(false);
        render->setVisible(bone_renders_shown && isBoneRenderVisible(render));
        bone_renders.push_back(render);
    }
    setBoneMotorHighlights();
    // The highlights are set at once, but the selection look and visibility are left to
    // updateBoneSelectionChange and updateVis, which act on these two flags.
    bone_selection_change = true;
    refresh_visible = true;
}

void RigRenderView::removeBoneRenders()
{
    // The cage holds bones of the rig they show.
    if (bones_cage_controller) bones_cage_controller->reset();
    // Frozen first: the rig they show may be deleted before the scene's next sweep.
    for (boneRenderComponent* render : bone_renders) {
        render->setFrozen(true);
        render->setVisible(false);
        // The renders are not deleted here: marking them hands that to the scene, and clearing the
        // list drops this view's pointers to them.
        render->markedForRemoval = true;
    }
    bone_renders.clear();
}

void RigRenderView::showBoneRenders(bool show)
{
    // The wish is stored, not just applied, so renders created later and the next updateVis follow
    // it too.
    bone_renders_shown = show;
    if (bones_cage_controller) bones_cage_controller->showCage(show);
    // A bone the outline hides stays hidden.
    for (boneRenderComponent* render : bone_renders)
        render->setVisible(show && isBoneRenderVisible(render));
}

bool RigRenderView::isBoneRenderVisible(const boneRenderComponent* render) const
{
    // Both conditions must hold: the bone's own visibility, looked up by its name, and that of the
    // motor classes it belongs to.
    return tvk::engine_state::isItemVisible("animateBones", render->getBone()->getName()) &&
           bone_motor_class_controller.isBoneVisible(render->getBone());
}

void RigRenderView::updateBoneRenders()
{
    const float size = tvk::engine_state::getBoneDrawSize();
    // Converts a length in points to world units through the current view, so it has to be worked
    // out again whenever the zoom changes.
    const float viewScale = kBonePointsPerDisplayScale * getWorldUnitsPerPoint();
    for (boneRenderComponent* render : bone_renders) {
        render->setDisplayScale(size);
        render->setViewScale(viewScale);
        // A bake poses the rig's bones: the renders keep the pose they show meanwhile.
        render->setFrozen(bake.isRunning());
    }
    AppSideUtil::updateControllerBoneHighlights(bone_renders);
    if (bones_cage_controller) bones_cage_controller->getComponent()->setSizeFactor(size);
}

void RigRenderView::updateVis()
{
    if (!refresh_visible) return;
    refresh_visible = false;
    for (boneRenderComponent* render : bone_renders)
        render->setVisible(bone_renders_shown && isBoneRenderVisible(render));
    // The handles are put away whatever the mode. This changes their active state only; the
    // selected motor and node index stay as they were.
    hidePickerComponents();
    if (rig_mode == rigModes::kBones)
        showAllRegions();
    else if (rig_mode == rigModes::kRegions)
        showSelectedRegions();
}

void RigRenderView::updateBoneSelectionChange()
{
    // The flag gathers several changes into one pass over the renders, and is lowered before the
    // work so that a change raised later is not lost.
    if (!bone_selection_change) return;
    bone_selection_change = false;
    const std::vector<meshBone*>& selected = tvk::engine_state::getSelectedBones();
    for (boneRenderComponent* render : bone_renders)
        render->setSelected(contains(selected, render->getBone()));
}

void RigRenderView::setBoneMotorHighlights()
{
    const meshBonesMotor* motor = tvk::engine_state::getSelectedBoneMotor();
    // With no motor selected all bones count as highlighted, so none looks dimmed just because
    // nothing was chosen.
    for (boneRenderComponent* render : bone_renders)
        render->setHighlighted(!motor || contains(motor->getBones(), render->getBone()));
}

// ---- Selection operations ----

void RigRenderView::userBoneSelectionChanged()
{
    bone_selection_change = true;
    // The bones outline would pick the motor of the new selection; until it is built the
    // canvas does, so that a picked bone shows its handles.
    tvk::engine_state::updateSelectedBoneMotor();
    // Posted after the motor has been updated, so listeners that read the selected motor see the
    // one matching the new bones.
    post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
    post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
}

void RigRenderView::selectBoneNextParent()
{
    withDrawLock([&] {
        if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
        meshBone* root = render_anim_pose->getRenderCompositions().front()->getRootBone();
        // A reference to the engine's own list: changing it changes the selection for everyone who
        // reads it.
        std::vector<meshBone*>& selected = tvk::engine_state::getSelectedBones();
        std::vector<meshBone*> parents;
        // For a chain hip, knee, foot with knee and foot selected, the foot's parent is already
        // selected and is skipped, so just the hip is added. Two selected siblings add their
        // common parent once.
        for (meshBone* bone : selected) {
            meshBone* parent = meshBoneUtil::findParentBone(root, bone);
            // Only the topmost bones of the selection climb.
            if (parent && !contains(selected, parent) && !contains(parents, parent))
                parents.push_back(parent);
        }
        // Appended after the loop: growing the list inside it could invalidate the iteration and
        // let the new parents climb again in the same call. The earlier bones stay selected.
        selected.insert(selected.end(), parents.begin(), parents.end());
        userBoneSelectionChanged();
    });
}

void RigRenderView::selectBoneAndChildren()
{
    withDrawLock([&] {
        std::vector<meshBone*>& selected = tvk::engine_state::getSelectedBones();
        // Just a single selected bone is expanded. With none or several the selection stays as it
        // is, though the notifications are still sent.
        if (selected.size() == 1) {
            meshBone* bone = selected.front();
            // The comparison keeps the bone from entering the selection twice if the list of
            // children includes the bone itself.
            for (meshBone* child : bone->getAllChildren())
                if (child != bone) selected.push_back(child);
        }
        userBoneSelectionChanged();
    });
}

void RigRenderView::clearAllSelection()
{
    // The index and motor are reset together, since the index has meaning only within that motor's
    // nodes. No notification is posted and no refresh flag raised, so a caller that needs either
    // must see to it.
    selected_motor_node_index = -1;
    selected_motor = nullptr;
    tvk::engine_state::setSelectedBoneMotor(nullptr);
    tvk::engine_state::getSelectedBones().clear();
    tvk::engine_state::getSelectedRegions().clear();
}

void RigRenderView::clearBoneMotorSelection()
{
    selected_motor_node_index = -1;
    selected_motor = nullptr;
    tvk::engine_state::setSelectedBoneMotor(nullptr);
    tvk::engine_state::getSelectedBones().clear();
    bone_selection_change = true;
    // Queued, so the notification runs later from this object's event loop and not inside the
    // caller, whose work may still be under way. Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE); }, Qt::QueuedConnection);
}

// ---- Handles ----

void RigRenderView::initPickerComponents()
{
    basicGame* game = basic_game.get();
    // Registers a handle in the "ui" group, where getPickerComponent looks for it, gives it
    // starting values and leaves it inactive until a selection needs it. The size is provisional:
    // updatePickerComponent overwrites width and height.
    const auto add = [&](axisHandleComponent* handle, float size) {
        basic_game->addGameProcessObject("ui", handle);
        for (const auto& [property, value] :
             {std::pair<const char*, float>{"width", size}, {"height", size}, {"posX", 0.0f}, {"posY", 0.0f},
              {"alpha", 0.8f}, {"angle", 0.0f}})
            handle->setConstantProperty(property, value);
        handle->setActive(false);
    };
    add(new simpleAxisMoveComponent(kTranslateHandle, "ui-translate-arrow1.png", "ui-translate-arrow2.png",
                                    "ui-translate-ball.png", game),
        0.5f);
    add(new simpleAxisMoveComponent(kSecondaryHandle, "ui-translate-arrow1.png", "ui-translate-arrow2.png",
                                    "ui-translate-ball.png", game),
        0.5f);
    add(new simpleAxisMoveScaleComponent(kTranslateScaleHandle, "ui-translate-arrow1.png", "ui-translate-arrow2.png",
                                         "ui-translate-ball.png", "bone-weight-circle.png", game),
        0.5f);
    add(new simpleAxisRotateComponent(kRotateHandle, "ui-rotate.png", game), 1.0f);
    add(new simpleAxisScaleComponent(kScaleHandle, "ui-scale-arrow1.png", "ui-scale-arrow2.png",
                                     "ui-translate-ball.png", game),
        1.0f);

    auto* bounds = new boneBoundsDraw("bounds_draw_component", game);
    basic_game->addGameProcessObject("ui", bounds);
    bones_select_bounds_controller = std::make_unique<AppSideUtil::bonesSelectBoundsController>(bounds);
    auto* cage = new boneCageRenderComponent("bones_cage_component", game, nullptr);
    basic_game->addGameProcessObject("ui", cage);
    bones_cage_controller = std::make_unique<AppSideUtil::bonesCageBoundsController>(cage);

    // The curve entity is made only when its texture is found, and starts hidden.
    if (textureObject* line = game->getGameTexture("line-block.png")) {
        pose_curve_render = new renderCurveEntity(programs.plain, line);
        pose_curve_render->tag = 2;
        pose_curve_render->visible = false;
        render_manager->addEntity(pose_curve_render);
    }
}

axisHandleComponent* RigRenderView::getPickerComponent(const std::string& name) const
{
    if (!basic_game) return nullptr;
    // A linear search by type and name. It returns null before the game exists or when no handle
    // has the name, which callers have to allow for.
    for (basicGameProcessInterface* object : basic_game->getGroup("ui"))
        if (auto* handle = dynamic_cast<axisHandleComponent*>(object); handle && handle->name == name) return handle;
    return nullptr;
}

void RigRenderView::hidePickerComponents()
{
    // Covers all five handles, while showDirectUIControls switches just the three that move nodes.
    for (const char* name : {kTranslateHandle, kSecondaryHandle, kTranslateScaleHandle, kRotateHandle, kScaleHandle})
        setActive(getPickerComponent(name), false);
}

void RigRenderView::showDirectUIControls(bool show)
{
    for (const char* name : kMoveHandles)
        setActive(getPickerComponent(name), show);
}

void RigRenderView::safeShowDirectUIControls(bool show)
{
    runHoldingDrawLock([&] { showDirectUIControls(show); });
}

void RigRenderView::updatePickerComponent()
{
    const float d = tvk::engine_state::getBoneDrawSize();
    const float c = getCameraWidth() / 12.0f;
    // Handle size follows the camera width and bone size, within limits. At camera width 12, c is
    // 1: a bone size of 0.4 gives 0.3, and 0.6 or more gives 0.45. Zoomed in to width 2.4, the 0.4
    // case would give 0.06, so the floor of 0.2 applies.
    const float s = std::max(0.2f, 0.75f * c * std::min(0.6f, d));
    for (const char* name : {kTranslateHandle, kSecondaryHandle, kTranslateScaleHandle, kRotateHandle, kScaleHandle})
        if (axisHandleComponent* handle = getPickerComponent(name)) {
            handle->setConstantProperty("width", s);
            handle->setConstantProperty("height", s);
        }
    if (rig_mode != rigModes::kBones) return;
    // The grabbed handle grows so that it stays under the pointer.
    const float v = d * c * 0.2f;
    axisHandleComponent* primary = getPickerComponent(kTranslateHandle);
    axisHandleComponent* secondary = getPickerComponent(kSecondaryHandle);
    axisHandleComponent* scaled = getPickerComponent(kTranslateScaleHandle);
    // Indexed by sub-mode, giving the handle kind. Entries 1 and 2 are crossed because sub-mode 1
    // moves along x, whose arrow is kind 2, and sub-mode 2 moves along y, whose arrow is kind 1.
    const int kinds[] = {0, 2, 1, 3};
    switch (select_motor_transform_submode) {
    case 0:
        // Nothing is grabbed, so the growth left from the last drag is taken back on all three
        // handles.
        for (axisHandleComponent* handle : {primary, secondary, scaled})
            if (auto* move = dynamic_cast<simpleAxisMoveComponent*>(handle)) move->resetHandleOffsets();
        break;
    case 1:
    case 2:
    case 3:
        growHandle(primary, kinds[select_motor_transform_submode], v);
        growHandle(scaled, kinds[select_motor_transform_submode], v);
        break;
    case 8:
    case 9:
    case 10:
        // Sub-modes 8 to 10 are 1 to 3 for the secondary handle, shifted by 7: sub-mode 9 reads
        // entry 2 and grows kind 1, the vertical arrow.
        growHandle(secondary, kinds[select_motor_transform_submode - 7], v);
        break;
    default:
        break;
    }
}

void RigRenderView::syncAllGuiNodes()
{
    // Brings the nodes to the current time, so handles placed from them match the frame on show.
    if (meshBonesMotorManager* motors = tvk::engine_state::getGlobalBonesMotorManager())
        for (meshBonesMotor* motor : motors->getMotors())
            motor->syncGuiNodes(float(tvk::engine_state::getCurrentTime()));
}

void RigRenderView::doMotorSelectionChange()
{
    // A running bake sets its motors up again on its own thread, remaking their handle
    // nodes: the handles are placed once it has ended.
    if (bake.isWorking()) {
        // Raising the flag again makes updateMotorSelectionChange retry on a later pass, until the
        // bake is over.
        motor_selection_change = true;
        return;
    }
    // Synced before any node position is read below; otherwise handles could be placed where the
    // nodes stood at an earlier time.
    syncAllGuiNodes();
    selected_motor = tvk::engine_state::getSelectedBoneMotor();
    // Selecting a bone motor always starts at its first node; -1 means that there is no node to
    // handle.
    selected_motor_node_index = tvk::engine_state::getSelectedBones().empty() ? -1 : 0;
    // While a warp or a path is edited its bar owns the move handles: a bake ending then must
    // not take them away.
    if (rig_mode == rigModes::kWarpEdit || rig_mode == rigModes::kPathEdit) return;
    axisHandleComponent* primary = getPickerComponent(kTranslateHandle);
    axisHandleComponent* secondary = getPickerComponent(kSecondaryHandle);
    axisHandleComponent* scaled = getPickerComponent(kTranslateScaleHandle);
    if (!primary || !secondary || !scaled) return;
    if (!selected_motor) {
        for (axisHandleComponent* handle : {scaled, primary, secondary})
            handle->setActive(false);
        return;
    }
    std::vector<meshBoneGuiNode*>& nodes = selected_motor->getGuiNodes();
    if (nodes.empty()) return;
    for (axisHandleComponent* handle : {scaled, primary, secondary})
        handle->setActive(false);
    // A motor picked with no bone selected has no node to show.
    if (selected_motor_node_index < 0 || selected_motor_node_index >= int32_t(nodes.size())) return;
    meshBoneGuiNode* node = nodes[size_t(selected_motor_node_index)];
    // The node's type decides which handles appear: the translate and scale handle alone, the
    // primary and secondary pair, or for other nodes the primary alone.
    if (auto* scaleNode = dynamic_cast<meshBoneGuiTranslateScaleNode*>(node)) {
        scaled->setActive(true);
        placeAt(scaled, scaleNode->pos);
        scaled->setConstantProperty("circle_width", scaleNode->width);
        scaled->setConstantProperty("circle_height", scaleNode->height);
        scaled->setConstantProperty("circle_scale_left", scaleNode->scaleLeft);
        scaled->setConstantProperty("circle_scale_right", scaleNode->scaleRight);
        scaled->setConstantProperty("circle_scale_top", scaleNode->scaleTop);
        scaled->setConstantProperty("circle_scale_bottom", scaleNode->scaleBottom);
        scaled->setConstantProperty("ground_y", scaleNode->groundY);
        if (auto* ground = dynamic_cast<simpleAxisMoveScaleComponent*>(scaled)) {
            ground->setShowGround(scaleNode->showGround);
            ground->setVisible(true);
        }
    } else if (auto* moveNode = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node)) {
        primary->setActive(true);
        placeAt(primary, moveNode->pos);
        // This node type carries two points: the primary handle moves pos and the secondary moves
        // basePos.
        secondary->setActive(true);
        placeAt(secondary, moveNode->basePos);
    } else {
        primary->setActive(true);
        placeAt(primary, node->pos);
    }
}

void RigRenderView::doSafeMotorSelectionChange()
{
    // Does nothing without a selected motor, so it cannot be used to hide the handles after a
    // deselection; updateMotorSelectionChange covers that case.
    if (!tvk::engine_state::getSelectedBoneMotor()) return;
    runHoldingDrawLock([this] { doMotorSelectionChange(); });
}

void RigRenderView::updateMotorSelectionChange()
{
    if (!motor_selection_change) return;
    // Lowered before the call, because doMotorSelectionChange may raise it again during a bake.
    // Lowering it afterwards would lose that retry.
    motor_selection_change = false;
    doMotorSelectionChange();
    setBoneMotorHighlights();
    if (bones_cage_controller && render_anim_pose && render_anim_pose->getBonesMotorManager())
        bones_cage_controller->checkMotors(*render_anim_pose->getBonesMotorManager());
}

// Returns 2 for a node with a target and a base, 1 for a translate and scale node, and 0 for other
// nodes or no valid node. It must agree with the handles shown by doMotorSelectionChange, as it
// decides which ones are tested for a grab.
int32_t RigRenderView::getGuiSelectType() const
{
    if (!selected_motor || selected_motor_node_index < 0) return 0;
    std::vector<meshBoneGuiNode*>& nodes = selected_motor->getGuiNodes();
    if (selected_motor_node_index >= int32_t(nodes.size())) return 0;
    meshBoneGuiNode* node = nodes[size_t(selected_motor_node_index)];
    if (dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node)) return 2;
    if (dynamic_cast<meshBoneGuiTranslateScaleNode*>(node)) return 1;
    return 0;
}

void RigRenderView::determineTransformSubmode(const b2Vec2& point)
{
    // Reset first, so a press that misses the handles leaves 0, which the drag treats as nothing
    // grabbed.
    select_motor_transform_submode = 0;
    axisHandleComponent* primary = getPickerComponent(kTranslateHandle);
    axisHandleComponent* secondary = getPickerComponent(kSecondaryHandle);
    axisHandleComponent* scaled = getPickerComponent(kTranslateScaleHandle);
    // Handles 1, 2 and 3 (vertical arrow, horizontal arrow, centre) to the sub-modes.
    const auto primaryMode = [](int h) { return h == 1 ? 2 : h == 2 ? 1 : h == 3 ? 3 : 0; };
    const auto secondaryMode = [](int h) { return h == 1 ? 9 : h == 2 ? 8 : h == 3 ? 10 : 0; };
    axisHandleComponent* grabbed = nullptr;
    switch (getGuiSelectType()) {
    case 2: {
        const int h1 = pickHandle(primary, point), h2 = pickHandle(secondary, point);
        if (primaryMode(h1)) select_motor_transform_submode = primaryMode(h1);
        if (secondaryMode(h2)) select_motor_transform_submode = secondaryMode(h2);
        // On overlapping handles the secondary's sub-mode wins, the offset is the primary's.
        if (primaryMode(h1))
            grabbed = primary;
        else if (secondaryMode(h2))
            grabbed = secondary;
        break;
    }
    case 1:
        select_motor_transform_submode = primaryMode(pickHandle(scaled, point));
        grabbed = scaled;
        break;
    default:
        select_motor_transform_submode = primaryMode(pickHandle(primary, point));
        grabbed = primary;
        break;
    }
    // Remembers how far from the handle's origin the press landed, so that an arrow drag does not
    // snap the origin to the pointer.
    if (grabbed) mouse_down_global_offset = point - grabbed->position;
}

void RigRenderView::processTransformSubmodePosAndTime(const b2Vec2& point, float frame)
{
    if (!selected_motor || selected_motor_node_index < 0) return;
    std::vector<meshBoneGuiNode*>& nodes = selected_motor->getGuiNodes();
    if (selected_motor_node_index >= int32_t(nodes.size())) return;
    meshBoneGuiNode* node = nodes[size_t(selected_motor_node_index)];
    const int32_t mode = select_motor_transform_submode;
    // Takes the grab offset back out: pressed at x 5.2 on a handle at 5.0, the offset is 0.2, and
    // a drag to 6.2 gives 6.0. The centre modes do not use it and follow the pointer itself.
    const b2Vec2 held = point - mouse_down_global_offset;
    // Writes a node's point according to the sub-mode and keeps its z, since the pointer has just
    // two coordinates.
    const auto follow = [&](glm::vec3& target, int32_t alongX, int32_t alongY) {
        if (mode == alongX)
            target = glm::vec3(held.x, mouse_down_global_pt.y, target.z);
        else if (mode == alongY)
            target = glm::vec3(mouse_down_global_pt.x, held.y, target.z);
        else
            target = glm::vec3(point.x, point.y, target.z);
    };
    auto* moveNode = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node);
    bool targetMoved = false, baseMoved = false;
    if (mode >= 1 && mode <= 3) {
        follow(node->pos, 1, 2);
        // The other handle of the pair is hidden during the drag; mouseUpBoneRigMotorNodeMode
        // shows it again.
        setActive(getPickerComponent(kSecondaryHandle), false);
        targetMoved = true;
    } else if (mode >= 8 && mode <= 10) {
        // basePos exists in this node type alone, so another node type cannot be moved by the
        // secondary sub-modes.
        if (!moveNode) return;
        follow(moveNode->basePos, 8, 9);
        moveNode->baseMoved = true;
        setActive(getPickerComponent(kTranslateHandle), false);
        baseMoved = true;
    } else {
        return;
    }
    // Keyed after the node has its new position, so the key at this frame can take up the moved
    // point.
    selected_motor->keyGuiNode(frame, selected_motor_node_index);
    if (targetMoved) placeAt(getPickerComponent(kTranslateHandle), node->pos);
    placeAt(getPickerComponent(kTranslateScaleHandle), baseMoved ? moveNode->basePos : node->pos);
    if (baseMoved) placeAt(getPickerComponent(kSecondaryHandle), moveNode->basePos);
}

bool RigRenderView::mouseDownRigMotorNodeMode(const b2Vec2& point)
{
    if (!selected_motor) return false;
    determineTransformSubmode(point);
    // True means that the press took hold of a handle, and the following drags will move the node.
    return select_motor_transform_submode != 0;
}

void RigRenderView::mouseDraggedRigMotorNodeMode(const b2Vec2& point)
{
    // Drags arriving during a bake, or while a single frame is waiting, are dropped. Little is
    // lost, because positions come from the pointer and not from summed steps: the next drag
    // accepted catches up.
    if (bake.isRunning() || bake.singleFrameRequested()) return;
    if (!selected_motor || selected_motor->getGuiNodes().empty()) return;
    if (select_motor_transform_submode == 0) return;
    // The undo state is saved before the first change of a drag and once only, so one undo returns
    // to the pose before it. The flag must be false again before the next drag for that one to get
    // its own step.
    if (!undo_saved) {
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        undo_saved = true;
    }
    processTransformSubmodePosAndTime(point, float(tvk::engine_state::getCurrentTime()));
    // While dragging, just a single frame is requested to keep up with the pointer; the wider
    // cache recompute waits for the release.
    setRunSingleNonHistoryCompute(true);
}

void RigRenderView::mouseUpBoneRigMotorNodeMode()
{
    select_motor_transform_submode = 0;
    // The nodes are synced before the handles are set back on them, so a handle ends where its
    // node really is, even if the node did not follow the pointer all the way.
    syncAllGuiNodes();
    if (!selected_motor || selected_motor->getGuiNodes().empty()) return;
    if (selected_motor_node_index >= 0 && selected_motor_node_index < int32_t(selected_motor->getGuiNodes().size())) {
        meshBoneGuiNode* node = selected_motor->getGuiNodes()[size_t(selected_motor_node_index)];
        placeAt(getPickerComponent(kTranslateHandle), node->pos);
        placeAt(getPickerComponent(kTranslateScaleHandle), node->pos);
        if (auto* moveNode = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node)) {
            placeAt(getPickerComponent(kSecondaryHandle), moveNode->basePos);
            // A drag hid one handle of the pair, so both are shown again here, whichever was
            // moved.
            setActive(getPickerComponent(kTranslateHandle), true);
            setActive(getPickerComponent(kSecondaryHandle), true);
        }
    }
    // Reached only with a motor that has nodes, so a release with nothing to handle does not set
    // off a recompute.
    setRunBlockRecomputeCache(true);
}
