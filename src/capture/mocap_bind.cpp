/*
 * Keeps the list of joint-to-bone pairs with their motion settings, and converts both to and from
 * JSON. Adding a pair first removes what its joint or bone was bound to, so the pairing stays one
 * to one. The bone's name is stored beside the pointer; resolveBones uses it to find the bones
 * again after the rig was replaced. Saving and restoring go through one shared store, where the
 * bind's name selects its member, so the name has to be set before either.
 */
#include "capture/mocap_bind.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "capture/anim_player.h"
#include "document/mocap_bind_store.h"
#include "model/mesh_bone.h"

namespace MocapUtil {

using json = nlohmann::json;

namespace {

// Another mode becomes an empty string, which readJSON ignores, so the reading bind keeps its
// mode.
const char* poseModeName(int mode)
{
    return mode == 0 ? "PARENT" : mode == 1 ? "CHILD" : "";
}

// The member as that type, or nothing when it is missing or of another JSON type.
template <typename T> bool readMember(const json& object, const char* key, T& value)
{
    // value is written only on success, so callers can pass a member directly and keep its present
    // setting otherwise. Whole numbers are accepted for a float, but a 1 is not accepted for a
    // bool.
    const auto member = object.find(key);
    if (member == object.end()) return false;
    if constexpr (std::is_same_v<T, bool>) {
        if (!member->is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!member->is_string()) return false;
    } else {
        if (!member->is_number()) return false;
    }
    value = member->get<T>();
    return true;
}

} // namespace

MocapBind::MocapBind(posedCharacterMesh* targetEntity, meshBone* rootBone, AnimFramework::Player* player)
    : targetEntity(targetEntity), rootBone(rootBone), player(player)
{
}

// The entries still point at bones of the earlier rig until resolveBones is called with the new
// root.
void MocapBind::setTarget(posedCharacterMesh* entity, meshBone* root)
{
    targetEntity = entity;
    rootBone = root;
}

void MocapBind::setPlacementSettings(bool x, bool y, bool z, const float* placementAngles, bool hasRemoveYJoint,
                                     float size, AnimFramework::JOINT* removeYJoint)
{
    trackX = x;
    trackY = y;
    trackZ = z;
    // Reads three floats; null keeps the present angles.
    if (placementAngles) std::copy(placementAngles, placementAngles + 3, angles.begin());
    hasRemoveYRotationJoint = hasRemoveYJoint;
    placementSize = size;
    removeYRotationJoint = removeYJoint;
}

void MocapBind::addBinding(AnimFramework::JOINT* joint, meshBone* bone)
{
    if (!joint || !bone) return;
    // Both sides are cleared, so one call can remove two entries: with A on arm and B on leg,
    // binding A to leg leaves only that pair.
    removeBindingsOfBone(bone);
    removeBindingsOfJoint(joint);
    bindingEntry entry;
    entry.joint = joint;
    entry.bone = bone;
    entry.boneKey = bone->getName();
    bindings.push_back(entry);
}

void MocapBind::removeBindingsOfBone(const meshBone* bone)
{
    std::erase_if(bindings, [&](const bindingEntry& entry) { return entry.bone == bone; });
}

void MocapBind::removeBindingsOfJoint(const AnimFramework::JOINT* joint)
{
    std::erase_if(bindings, [&](const bindingEntry& entry) { return entry.joint == joint; });
}

// The pointer leads into the vector, so adding or removing a binding can invalidate it. The same
// goes for the two searches below.
bindingEntry* MocapBind::findBindingByJoint(const AnimFramework::JOINT* joint)
{
    for (bindingEntry& entry : bindings)
        if (entry.joint == joint) return &entry;
    return nullptr;
}

bindingEntry* MocapBind::findBindingByBone(const meshBone* bone)
{
    for (bindingEntry& entry : bindings)
        if (entry.bone == bone) return &entry;
    return nullptr;
}

bindingEntry* MocapBind::findBindingByBoneName(const std::string& boneName)
{
    for (bindingEntry& entry : bindings)
        if (entry.bone && entry.bone->getName() == boneName) return &entry;
    return nullptr;
}

// Compares the name stored with the entry, which may differ from the bone's current one.
void MocapBind::removeBindingsByKey(const std::string& key)
{
    std::erase_if(bindings, [&](const bindingEntry& entry) { return entry.boneKey == key; });
}

void MocapBind::resolveBones(meshBone* root)
{
    // Keys are collected first and erased afterwards, because erasing inside the loop would
    // invalidate its iterator. With a null root each key is lost and the list ends up empty.
    std::set<std::string> lost;
    for (bindingEntry& entry : bindings) {
        meshBone* found = root ? root->findBoneByName(entry.boneKey) : nullptr;
        if (found)
            entry.bone = found;
        else
            lost.insert(entry.boneKey);
    }
    for (const std::string& key : lost) removeBindingsByKey(key);
}

AnimFramework::JOINT* MocapBind::findJointByName(const AnimFramework::Player* source, const std::string& jointName)
{
    if (!source) return nullptr;
    // With several joints of one name, the first in the player's list is taken.
    for (AnimFramework::JOINT* joint : source->joints)
        if (joint->name == jointName) return joint;
    return nullptr;
}

void MocapBind::writeJSON(json& object) const
{
    json list = json::array();
    for (const bindingEntry& entry : bindings)
        list.push_back({{"target_bone_key", entry.boneKey}, {"mocap_joint_name", entry.joint->name}});
    json bind = json::object();
    bind["BINDINGS"] = std::move(list);
    bind["mocap_track_x"] = trackX;
    bind["mocap_track_y"] = trackY;
    bind["mocap_track_z"] = trackZ;
    bind["mocap_angles"] = {double(angles[0]), double(angles[1]), double(angles[2])};
    // An empty name stands for switched off, and readJSON reads it that way.
    bind["remove_y_rotation_joint"] =
        hasRemoveYRotationJoint && removeYRotationJoint ? removeYRotationJoint->name : std::string();
    bind["displacement_scale"] = double(displacementScale);
    bind["vel_scale"] = double(velScale);
    bind["just_root_displacement"] = justRootDisplacement;
    bind["pose_mode"] = poseModeName(poseMode);
    // Replaces an earlier member of this name as a whole; members of other names stay.
    object[name] = std::move(bind);
}

void MocapBind::readJSON(const json& object, meshBone* root, AnimFramework::Player* source)
{
    if (!object.is_object()) return;
    const auto member = object.find(name);
    if (member == object.end() || !member->is_object()) return;
    const json& bind = *member;

    // Cleared only once the member is known to exist, so a bind without stored data keeps its
    // bindings.
    clearBindings();
    const auto list = bind.find("BINDINGS");
    if (list != bind.end() && list->is_array()) {
        for (const json& element : *list) {
            std::string boneKey, jointName;
            if (!element.is_object() || !readMember(element, "target_bone_key", boneKey) ||
                !readMember(element, "mocap_joint_name", jointName))
                continue;
            meshBone* bone = root ? root->findBoneByName(boneKey) : nullptr;
            AnimFramework::JOINT* joint = findJointByName(source, jointName);
            // Going through addBinding keeps the pairing one to one: when two stored elements name
            // the same bone or joint, the later one wins.
            if (bone && joint) addBinding(joint, bone);
        }
    }
    readMember(bind, "mocap_track_x", trackX);
    readMember(bind, "mocap_track_y", trackY);
    readMember(bind, "mocap_track_z", trackZ);
    const auto storedAngles = bind.find("mocap_angles");
    // The angles are taken together or not at all; a short list or a single non-number keeps all
    // three.
    if (storedAngles != bind.end() && storedAngles->is_array() && storedAngles->size() >= 3 &&
        std::all_of(storedAngles->begin(), storedAngles->begin() + 3, [](const json& v) { return v.is_number(); })) {
        for (int k = 0; k < 3; ++k) angles[k] = (*storedAngles)[k].get<float>();
    }
    std::string yawJoint;
    if (readMember(bind, "remove_y_rotation_joint", yawJoint)) {
        if (yawJoint.empty()) {
            hasRemoveYRotationJoint = false;
        } else if (AnimFramework::JOINT* joint = findJointByName(source, yawJoint)) {
            // Reached only when the source has a joint of that name; with an unknown name, both
            // the flag and the joint stay as they were.
            hasRemoveYRotationJoint = true;
            removeYRotationJoint = joint;
        }
    }
    readMember(bind, "displacement_scale", displacementScale);
    readMember(bind, "vel_scale", velScale);
    readMember(bind, "just_root_displacement", justRootDisplacement);
    std::string mode;
    if (readMember(bind, "pose_mode", mode)) {
        if (mode == "PARENT") poseMode = 0;
        else if (mode == "CHILD") poseMode = 1;
    }
}

void MocapBind::saveBindToStore() const
{
    writeJSON(getBindStore());
}

void MocapBind::restoreBindFromStore(meshBone* root, AnimFramework::Player* source)
{
    readJSON(getBindStore(), root, source);
}

} // namespace MocapUtil
