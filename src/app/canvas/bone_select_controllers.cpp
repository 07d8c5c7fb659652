/*
 * Turns mouse input into bone selections and cage edits, and filters bones by motor class. For the
 * cage, setBones picks the bones and marks the controller active, refresh builds the cage, then
 * mouseDown, mouseDragged and mouseUp move its handles; reset returns to the idle state. The box
 * controller writes straight into the engine state's selected list. The class filter answers from
 * two maps that setClasses fills.
 */
#include "app/canvas/bone_select_controllers.h"

#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone_cage.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "render/components/bone_cage_render_component.h"
#include "render/components/bone_render_component.h"
#include "render/components/marker_draws.h"
#include "state/engine_state.h"
#include "state/motion_tools.h"

#include <algorithm>

namespace AppSideUtil {

namespace {

bool isDrivenFirstByFK(const meshBone* bone, const meshBonesMotorManager& manager)
{
    const std::vector<meshBonesMotor*> motors = manager.getMotorsWithBone(bone);
    return !motors.empty() && dynamic_cast<meshFKMotor*>(motors.front());
}

} // namespace

bonesCageBoundsController::bonesCageBoundsController(boneCageRenderComponent* component) : component(component) {}

bonesCageBoundsController::~bonesCageBoundsController()
{
    // The component may outlive the cage it draws.
    if (component) component->setCage(nullptr);
}

void bonesCageBoundsController::setBones(const std::vector<meshBone*>& selected,
                                         const meshBonesMotorManager& manager, float frame)
{
    // Cleared before selected is read, so the caller must not pass the list that getBones()
    // returns.
    bones.clear();
    for (meshBone* bone : selected)
        if (bone && isDrivenFirstByFK(bone, manager)) bones.push_back(bone);
    if (bones.size() < 2) {
        reset();
        return;
    }
    active = true;
    dragging = false;
    // One frame off, so that the next refresh at the frame builds the cage.
    last_time = frame - 1.0f;
}

void bonesCageBoundsController::refresh(const meshBonesMotorManager& manager, float frame)
{
    // An unchanged frame returns early, which keeps corners moved by a drag from being overwritten
    // by a rebuild.
    if (!active || frame == last_time) return;
    last_time = frame;
    cage = std::make_shared<meshBoneUtil::boneMeanValueCage>(bones, manager);
    // The component gets a raw pointer while this controller holds the cage, so a new cage must be
    // handed over before the next draw.
    if (component) component->setCage(cage.get());
    showCage(true);
}

bool bonesCageBoundsController::mouseDown(const b2Vec2& point)
{
    if (!cage || !active || !component) return false;
    if (component->hitTestHandles(point) < 0) {
        reset();
        return false;
    }
    dragging = true;
    return true;
}

bool bonesCageBoundsController::mouseDragged(const b2Vec2& point, meshBone* rootBone, float frame)
{
    if (!component || !cage || !dragging || !active || cage->cagePts.size() != 4) return false;
    const int handle = component->getSelectedHandle();
    if (handle < 0 || handle > 7) return false;
    const glm::vec2 to(point.x, point.y);
    std::vector<glm::vec2>& corners = cage->cagePts;
    // Handles 0 to 3 are the corners themselves; 4 to 7 are edges, looked up in kEdgeCorners after
    // subtracting 4.
    if (handle < 4) {
        corners[std::size_t(handle)] = to;
    } else {
        const auto& edge = boneCageRenderComponent::kEdgeCorners[std::size_t(handle - 4)];
        glm::vec2& a = corners[std::size_t(edge[0])];
        glm::vec2& b = corners[std::size_t(edge[1])];
        // Moves the edge so that its midpoint lands on the pointer, keeping its length and
        // direction. Corners (0,0) and (10,0) dragged to (5,4) give a move of (0,4), hence (0,4)
        // and (10,4).
        const glm::vec2 move = to - 0.5f * (a + b);
        a += move;
        b += move;
    }
    // With no root bone the corners have already moved, but no bone is posed and the result is
    // false.
    return rootBone && tvk::engine_state::applyBoneCage(*cage, rootBone, frame);
}

void bonesCageBoundsController::mouseUp()
{
    dragging = false;
    if (component) component->clearSelectedHandle();
}

bool bonesCageBoundsController::checkMotors(const meshBonesMotorManager& manager)
{
    // A bone left without motors does not drop the cage here, although setBones would not have
    // accepted it. An empty list also gives true.
    for (const meshBone* bone : bones) {
        const std::vector<meshBonesMotor*> motors = manager.getMotorsWithBone(bone);
        if (!motors.empty() && !dynamic_cast<meshFKMotor*>(motors.front())) {
            reset();
            return false;
        }
    }
    return true;
}

void bonesCageBoundsController::reset()
{
    if (component) {
        component->setVisible(false);
        // Detached before cage.reset() below, so the component is not left pointing at a freed
        // cage.
        component->setCage(nullptr);
        component->clearSelectedHandle();
    }
    active = false;
    dragging = false;
    cage.reset();
    bones.clear();
}

void bonesCageBoundsController::showCage(bool show)
{
    if (component) component->setVisible(show && active && cage);
}

void bonesSelectBoundsController::mouseDown(const b2Vec2& point)
{
    if (!component) return;
    component->beginBox(point);
    component->setActive(true);
    dragging = true;
}

void bonesSelectBoundsController::mouseDragged(const b2Vec2& point, const std::vector<boneRenderComponent*>& renders,
                                               const std::map<std::string, meshBone*>& bones)
{
    if (!component) return;
    component->dragBox(point);
    component->collectBones(bones);
    const std::vector<meshBone*>& inside = component->getBonesInside();
    std::vector<meshBone*>& selected = tvk::engine_state::getSelectedBones();
    // The selection is rebuilt on each drag step, so bones drop out again when the box shrinks,
    // and what was selected before the drag is not kept.
    selected.clear();
    for (boneRenderComponent* render : renders)
        render->setSelected(false);
    for (boneRenderComponent* render : renders) {
        meshBone* bone = render->getBone();
        if (std::find(inside.begin(), inside.end(), bone) == inside.end()) continue;
        if (!tvk::engine_state::isItemVisible("animateBones", bone->getName())) continue;
        render->setSelected(true);
        selected.push_back(bone);
    }
}

void bonesSelectBoundsController::mouseUp()
{
    dragging = false;
    if (component) component->setActive(false);
}

void boneMotorClassController::setClasses(meshBonesMotorManager& manager)
{
    std::map<std::string, std::map<int32_t, const meshBone*>> classes;
    // Keyed by tag id, so a bone driven by two motors of one type is stored once, while motors of
    // different types put it in several classes.
    for (meshBonesMotor* motor : manager.getMotors())
        for (const meshBone* bone : motor->getBones())
            classes[motor->getTypeName()].emplace(bone->getTagId(), bone);
    class_map = std::move(classes);
    class_visible_map.clear();
    for (const auto& entry : class_map)
        class_visible_map[entry.first] = true;
}

void boneMotorClassController::setAllVisible(bool flag)
{
    for (auto& entry : class_visible_map)
        entry.second = flag;
}

void boneMotorClassController::setVisible(const std::string& typeName, bool flag)
{
    const auto found = class_visible_map.find(typeName);
    if (found != class_visible_map.end()) found->second = flag;
}

bool boneMotorClassController::isClassVisible(const std::string& typeName) const
{
    const auto found = class_visible_map.find(typeName);
    return found == class_visible_map.end() || found->second;
}

bool boneMotorClassController::isBoneVisible(const meshBone* bone) const
{
    // The first match decides. A bone in a hidden class "a" and a shown class "b" is hidden, since
    // the map is ordered by name and "b" is not consulted.
    for (const auto& [typeName, bones] : class_map)
        if (bones.count(bone->getTagId())) return isClassVisible(typeName);
    return true;
}

} // namespace AppSideUtil
