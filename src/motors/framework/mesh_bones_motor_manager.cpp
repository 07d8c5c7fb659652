/*
 * Steps a list of bone motors over a shared rig and turns that list into JSON and back.
 * sortMotorsByHierarchy() puts the motors nearest the root first, because runStep() goes through
 * the list in order and each motor builds on the pose left by those before it. setStartTime() only
 * flags the motors; the next runStep() does the reset and setup before running them. Listed motors
 * belong to the manager and are deleted by it. Saved entries that the factory could not turn into
 * motors are held in unread, count as taken names and are written out again.
 */
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/report.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "foundation/json_read_write.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_motor.h"

meshBonesMotorManager::meshBonesMotorManager() = default;

meshBonesMotorManager::~meshBonesMotorManager()
{
    deleteAllMotors();
}

// Takes ownership, so the motor must not be listed already: deleteAllMotors() deletes once per
// entry. needsInit is not set here; a motor added after setStartTime() is not set up by runStep()
// until that is called again.
void meshBonesMotorManager::addMotor(meshBonesMotor* motor)
{
    motor->manager = this;
    motors.push_back(motor);
}

void meshBonesMotorManager::removeAndDeleteMotor(meshBonesMotor* motor)
{
    auto it = std::find(motors.begin(), motors.end(), motor);
    if (it == motors.end()) {
        return;
    }
    motors.erase(it);
    delete motor;
}

// Leaves the unread entries in place; dataReadBack() clears those itself.
void meshBonesMotorManager::deleteAllMotors()
{
    for (meshBonesMotor* motor : motors) {
        delete motor;
    }
    motors.clear();
}

meshBonesMotor* meshBonesMotorManager::containsMotor(const meshBonesMotor* motor) const
{
    auto it = std::find(motors.begin(), motors.end(), motor);
    return it == motors.end() ? nullptr : *it;
}

meshBonesMotor* meshBonesMotorManager::findMotorByName(const std::string& motorName) const
{
    for (meshBonesMotor* motor : motors) {
        if (motor->getName() == motorName) {
            return motor;
        }
    }
    return nullptr;
}

meshBonesMotor* meshBonesMotorManager::findMotorById(int32_t motorId) const
{
    for (meshBonesMotor* motor : motors) {
        if (motor->id == motorId) {
            return motor;
        }
    }
    return nullptr;
}

std::string meshBonesMotorManager::makeUniqueMotorName() const
{
    // Names become the keys of the saved "motors" object, so kept entries count too: with motor_1
    // listed and motor_2 kept as unread, the result is motor_3.
    for (int n = 1;; ++n) {
        std::string candidate = "motor_" + std::to_string(n);
        if (findMotorByName(candidate) == nullptr && !unread.hasKey(candidate)) {
            return candidate;
        }
    }
}

std::vector<meshBonesMotor*>
meshBonesMotorManager::getMotorsForBones(const std::vector<meshBone*>& bones) const
{
    std::vector<meshBonesMotor*> found;
    for (meshBonesMotor* motor : motors) {
        if (std::any_of(bones.begin(), bones.end(),
                        [&](const meshBone* bone) { return motor->hasBone(bone); })) {
            found.push_back(motor);
        }
    }
    return found;
}

std::vector<meshBonesMotor*> meshBonesMotorManager::getMotorsWithBone(const meshBone* bone) const
{
    std::vector<meshBonesMotor*> found;
    for (meshBonesMotor* motor : motors) {
        if (motor->hasBone(bone)) {
            found.push_back(motor);
        }
    }
    return found;
}

std::vector<meshBonesMotor*> meshBonesMotorManager::getInvalidMotors() const
{
    std::vector<meshBonesMotor*> found;
    for (meshBonesMotor* motor : motors) {
        if (!motor->hasEnoughBones()) {
            found.push_back(motor);
        }
    }
    return found;
}

int meshBonesMotorManager::countInvalidMotors() const
{
    return static_cast<int>(getInvalidMotors().size());
}

std::set<int32_t> meshBonesMotorManager::invalidMotorBoneTagIds() const
{
    std::set<int32_t> ids;
    for (const meshBonesMotor* motor : getInvalidMotors()) {
        for (const meshBone* bone : motor->getBones()) {
            ids.insert(bone->getTagId());
        }
    }
    return ids;
}

std::map<std::string, std::map<int32_t, meshBone*>> meshBonesMotorManager::bonesByMotorType() const
{
    std::map<std::string, std::map<int32_t, meshBone*>> byType;
    for (const meshBonesMotor* motor : motors) {
        // operator[] makes the type's entry even for a motor without bones, so a type can map to
        // an empty inner map.
        std::map<int32_t, meshBone*>& bones = byType[motor->getTypeName()];
        for (meshBone* bone : motor->getBones()) {
            bones[bone->getTagId()] = bone;
        }
    }
    return byType;
}

void meshBonesMotorManager::sortMotorsByHierarchy(const meshRenderBoneComposition& composition)
{
    std::unordered_map<const meshBone*, int> depths;
    if (meshBone* root = composition.getRootBone()) {
        std::vector<std::pair<meshBone*, int>> pending{{root, 0}};
        while (!pending.empty()) {
            auto [bone, depth] = pending.back();
            pending.pop_back();
            depths.emplace(bone, depth);
            for (meshBone* child : bone->getChildren()) {
                pending.emplace_back(child, depth + 1);
            }
        }
    }
    // A bone outside the tree counts as depth -1, like a motor without bones.
    std::unordered_map<const meshBonesMotor*, int> level;
    for (const meshBonesMotor* motor : motors) {
        // The first flag is needed because the starting value -1 would win every min(). Bones at
        // depths 2, 3 and 4 give 2; one bone outside the tree brings the whole motor to -1 and so
        // to the front.
        int lowest = -1;
        bool first = true;
        for (const meshBone* bone : motor->getBones()) {
            auto it = depths.find(bone);
            const int depth = it == depths.end() ? -1 : it->second;
            lowest = first ? depth : std::min(lowest, depth);
            first = false;
        }
        level[motor] = lowest;
    }
    // Levels are worked out beforehand for every motor, so the comparison only looks them up.
    // Without a root bone all levels are -1 and the order stays as it was.
    std::stable_sort(motors.begin(), motors.end(),
                     [&](const meshBonesMotor* a, const meshBonesMotor* b) { return level[a] < level[b]; });
}

// The clip's current time is not touched; setTime() does that.
void meshBonesMotorManager::setStartTime(float t)
{
    startTime = t;
    for (meshBonesMotor* motor : motors) {
        motor->needsInit = true;
    }
}

void meshBonesMotorManager::runStep()
{
    for (meshBonesMotor* motor : motors) {
        // Done ahead of the physics check, so a motor that is skipped now is already reset and set
        // up when physics is switched on again.
        if (motor->needsInit) {
            motor->needsInit = false;
            motor->resetAllToTime(startTime);
            motor->setupMotor();
        }
        // The curves of a skipped motor do not advance either, while time below still does.
        if (skipPhysics && motor->isPhysicsMotor()) {
            continue;
        }
        // The curves write the fields that runMotor() works from, and applyBoneTransforms() must
        // finish before the next motor, which may drive bones further down, starts.
        motor->updateInterpolators();
        motor->runMotor();
        motor->applyBoneTransforms();
    }
    time += step;
}

// Unlike runStep(), this ignores needsInit and skipPhysics and leaves time alone, so the motor
// must have been set up before.
void meshBonesMotorManager::runOneMotor(meshBonesMotor* motor, bool skipCurveUpdate)
{
    if (!skipCurveUpdate) {
        motor->updateInterpolators();
    }
    motor->runMotor();
    motor->applyBoneTransforms();
}

std::vector<meshBonesMotor*> meshBonesMotorManager::motorsForBoneTree(meshBonesMotor* motor,
                                                                      bool skipPhysicsMotors) const
{
    std::vector<meshBonesMotor*> found;
    if (motor->getBones().empty()) {
        return found;
    }
    // The other bones of the chain descend from the first, so its subtree takes in theirs as well.
    const std::vector<meshBone*> subtree = motor->getBones().front()->getAllChildren();
    const std::unordered_set<const meshBone*> inTree(subtree.begin(), subtree.end());
    for (meshBonesMotor* candidate : motors) {
        if (skipPhysicsMotors && candidate->isPhysicsMotor()) {
            continue;
        }
        const std::vector<meshBone*>& bones = candidate->getBones();
        if (std::any_of(bones.begin(), bones.end(),
                        [&](const meshBone* bone) { return inTree.count(bone) != 0; })) {
            found.push_back(candidate);
        }
    }
    return found;
}

void meshBonesMotorManager::runMotorsForBoneTree(meshBonesMotor* motor, bool skipPhysicsMotors,
                                                 bool skipCurveUpdate)
{
    for (meshBonesMotor* candidate : motorsForBoneTree(motor, skipPhysicsMotors)) {
        runOneMotor(candidate, skipCurveUpdate);
    }
}

// Acts at once and leaves needsInit as it is: a reset still pending from setStartTime() will take
// the motor back to startTime in the next runStep().
void meshBonesMotorManager::resetMotorsForBoneTree(meshBonesMotor* motor, bool skipPhysicsMotors, float t)
{
    for (meshBonesMotor* candidate : motorsForBoneTree(motor, skipPhysicsMotors)) {
        candidate->resetAllToTime(t);
        candidate->setupMotor();
    }
}

// Physics motors are included whatever skipPhysics says, and time does not change. Zero or a
// negative n does nothing.
void meshBonesMotorManager::advanceInterpolators(int n)
{
    for (int i = 0; i < n; ++i) {
        for (meshBonesMotor* motor : motors) {
            motor->updateInterpolators();
        }
    }
}

void meshBonesMotorManager::syncAllGuiNodes(float frame)
{
    for (meshBonesMotor* motor : motors) {
        motor->syncGuiNodes(frame);
    }
}

std::pair<std::vector<meshBoneGuiNode*>*, int>
meshBonesMotorManager::hitTestGuiNodes(const std::vector<std::vector<meshBoneGuiNode*>*>& lists,
                                       const glm::vec3& point)
{
    // The first hit in list order wins, not the nearest. Squared lengths are compared, z included:
    // an offset of (0.6, 0.6, 0) gives 0.72 and hits, (0.8, 0.8, 0) gives 1.28 and misses.
    for (std::vector<meshBoneGuiNode*>* list : lists) {
        for (size_t i = 0; i < list->size(); ++i) {
            const glm::vec3 d = (*list)[i]->pos - point;
            if (glm::dot(d, d) <= 1.0f) {
                return {list, static_cast<int>(i)};
            }
        }
    }
    return {nullptr, -1};
}

void meshBonesMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataExSerialize::dataNode::setName(name);
    setType("meshBonesMotorManager");
    for (meshBonesMotor* motor : motors) {
        dataExSerialize::dataNode::runPrepareWrite(motor, doc);
    }
}

void meshBonesMotorManager::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Document::AllocatorType& alloc = doc.GetAllocator();
    rapidjson::Value motorsObject(rapidjson::kObjectType);
    for (meshBonesMotor* motor : motors) {
        // The motor has to fill its value first, because AddMember() moves that value out and
        // leaves the motor's own one null. Two motors of one name would give a repeated key, of
        // which the reader takes only the first.
        motor->dataWrite(doc);
        motorsObject.AddMember(rapidjson::Value(motor->getName(), alloc), motor->getValue(), alloc);
    }
    unread.writeTo(doc, motorsObject);
    rapidjson::Value& value = getValue();
    // AddMember() does not look for an existing key, so without this a second save into the same
    // value would hold "motors" twice.
    value.RemoveMember("motors");
    value.AddMember("motors", motorsObject, alloc);
}

void meshBonesMotorManager::dataReadBack(const rapidjson::Value& context, const rapidjson::Value& node,
                                         const std::vector<meshBone*>& rigBones,
                                         const motorFactory& createMotor)
{
    if (!node.IsObject()) {
        return;
    }
    auto found = node.FindMember("motors");
    if (found == node.MemberEnd()) {
        return;
    }
    const rapidjson::Value& entries = found->value;
    if (!entries.IsObject()) {
        tvk::report()
            << "meshBonesMotorManager::dataReadBack() - ERROR! \"motors\" is not an object, motors kept.";
        return;
    }

    // Reached only once the section is known to be an object; the earlier returns leave the
    // present motors and unread entries untouched.
    deleteAllMotors();
    unread.clear();
    // Members are taken in order, a repeated key skipped (of two members with one key, the
    // first is read), and bones found through one index: a rig with a motor per bone reads in
    // time linear in its motors.
    const boneTagIndex bonesByTag = indexBonesByTag(rigBones);
    // The views point into the document's own key strings, so entries must not be changed while
    // the loop runs.
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.MemberCount());
    for (auto m = entries.MemberBegin(); m != entries.MemberEnd(); ++m) {
        const std::string_view keyView(m->name.GetString(), m->name.GetStringLength());
        if (!seen.insert(keyView).second) {
            continue;
        }
        const rapidjson::Value& entry = m->value;
        const std::string type =
            entry.IsObject() ? dataExSerialize::readString(entry, "type") : std::string();
        // The base type name marks a motor class that wrote no type of its own: nothing can
        // ever make it again.
        if (type == "meshBonesMotor") {
            continue;
        }
        // An entry that is not an object does not reach the factory; it is kept as unread like one
        // of an unknown type.
        meshBonesMotor* motor = entry.IsObject() ? createMotor(type) : nullptr;
        if (motor == nullptr) {
            unread.keep("meshBonesMotorManager::dataReadBack()", std::string(keyView), entry);
            continue;
        }
        motor->readMotorData(context, entry, bonesByTag);
        // Also catches a chain that setBoneChain() refused. The motor is not listed yet, so
        // deleting it directly is enough.
        if (motor->getBones().empty()) {
            delete motor;
            continue;
        }
        // The motor's manager pointer is set only here, so readMotorData() cannot count on it.
        // This function does not call setupMotor(); after setStartTime() the next runStep() does.
        addMotor(motor);
    }
}
