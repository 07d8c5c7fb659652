#include "app/canvas/bone_select_controllers.h"

#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "render/components/bone_render_component.h"
#include "render/components/marker_draws.h"
#include "state/drovane_utilities.h"

#include <algorithm>

namespace AppSideUtil {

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
    std::vector<meshBone*>& selected = DrovaneUtilities::getSelectedBones();
    selected.clear();
    for (boneRenderComponent* render : renders)
        render->setSelected(false);
    for (boneRenderComponent* render : renders) {
        meshBone* bone = render->getBone();
        if (std::find(inside.begin(), inside.end(), bone) == inside.end()) continue;
        if (!DrovaneUtilities::isItemVisible("animateBones", bone->getName())) continue;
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
    for (const auto& [typeName, bones] : class_map)
        if (bones.count(bone->getTagId())) return isClassVisible(typeName);
    return true;
}

} // namespace AppSideUtil
