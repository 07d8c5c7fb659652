#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/data_serialize.h"
#include "foundation/unread_motors.h"

class bonePathSource;
class forceFieldSource;
class meshAnimCaptureManager;
class meshBone;
class meshBoneGuiNode;
class meshBonesMotor;
class meshRenderBoneComposition;

// The bone motors of one animation clip, in stepping order: each step a motor sees the bones
// as the motors before it left them. The manager owns its motors, keeps the clip's time and
// step, and reads and writes the clip's "motors" section.
class meshBonesMotorManager : public dataExSerialize::dataNode {
public:
    // Makes an empty motor of a saved type name, or null for a name it does not know.
    using motorFactory = std::function<meshBonesMotor*(const std::string& type)>;

    meshBonesMotorManager();
    ~meshBonesMotorManager() override;

    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    std::vector<meshBonesMotor*>& getMotors() { return motors; }

    void addMotor(meshBonesMotor* motor);
    // Takes the motor out of the list and deletes it; a motor that is not listed is left alone.
    void removeAndDeleteMotor(meshBonesMotor* motor);
    void deleteAllMotors();
    meshBonesMotor* containsMotor(const meshBonesMotor* motor) const;
    meshBonesMotor* findMotorByName(const std::string& motorName) const;
    // By the motor's curve set id.
    meshBonesMotor* findMotorById(int32_t motorId) const;
    // "motor_" and the smallest number from 1 that no motor's name has, kept entries included.
    std::string makeUniqueMotorName() const;

    std::vector<meshBonesMotor*> getMotorsForBones(const std::vector<meshBone*>& bones) const;
    std::vector<meshBonesMotor*> getMotorsWithBone(const meshBone* bone) const;
    std::vector<meshBonesMotor*> getInvalidMotors() const;
    int countInvalidMotors() const;
    std::set<int32_t> invalidMotorBoneTagIds() const;
    // Motor exchange type name -> bone tag id -> bone, over all motors.
    std::map<std::string, std::map<int32_t, meshBone*>> bonesByMotorType() const;
    // Orders the motors by the depth of their highest bone below the composition's root, root
    // side first. Motors of equal depth keep their order, so the stepping order stays the same
    // from one sort to the next.
    void sortMotorsByHierarchy(const meshRenderBoneComposition& composition);

    float getTime() const { return time; }
    void setTime(float t) { time = t; }
    float getTimeStep() const { return step; }
    void setTimeStep(float s) { step = s; }
    // Also flags every motor to be reset to t and set up again at its next step.
    void setStartTime(float t);
    bool getSkipPhysics() const { return skipPhysics; }
    void setSkipPhysics(bool skip) { skipPhysics = skip; }
    glm::vec2 getGravity() const { return gravity; }
    void setGravity(const glm::vec2& g) { gravity = g; }

    void setAnimCaptureManager(meshAnimCaptureManager* m) { animCaptureManager = m; }
    meshAnimCaptureManager* getAnimCaptureManager() const { return animCaptureManager; }
    void setForceFieldManager(forceFieldSource* m) { forceFieldManager = m; }
    forceFieldSource* getForceFieldManager() const { return forceFieldManager; }
    void setPathMotorManager(bonePathSource* m) { pathManager = m; }
    bonePathSource* getPathMotorManager() const { return pathManager; }

    // One frame for every motor, then time += step.
    virtual void runStep();
    void runOneMotor(meshBonesMotor* motor, bool skipCurveUpdate);
    // The motors holding a bone of the subtree below motor's first bone, in list order.
    void runMotorsForBoneTree(meshBonesMotor* motor, bool skipPhysicsMotors, bool skipCurveUpdate);
    void resetMotorsForBoneTree(meshBonesMotor* motor, bool skipPhysicsMotors, float t);
    // Advances every motor's curves n frames without running the motors.
    void advanceInterpolators(int n);
    void syncAllGuiNodes(float frame);
    // The first list and index whose handle lies within distance 1 of point; (null, -1) if none.
    static std::pair<std::vector<meshBoneGuiNode*>*, int>
    hitTestGuiNodes(const std::vector<std::vector<meshBoneGuiNode*>*>& lists, const glm::vec3& point);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The "motors" object: one member per motor, under the motor's name, then the kept entries.
    void dataWrite(rapidjson::Document& doc) override;
    // Replaces the motors by those of node's "motors" object, made through createMotor (the
    // bone motor kinds sit above this manager: meshBoneUtil::createBonesMotor makes them). An
    // entry whose type the factory does not know is kept unchanged and written back; one of
    // the base type name, or whose bones are all missing from rigBones, is dropped. Without a
    // "motors" object nothing changes.
    virtual void dataReadBack(const rapidjson::Value& context, const rapidjson::Value& node,
                              const std::vector<meshBone*>& rigBones,
                              const motorFactory& createMotor);
    // Saved motors of kinds this version cannot make.
    const unreadMotors& getUnreadMotors() const { return unread; }
    // True when a save would write no motor at all.
    bool isEmpty() const { return motors.empty() && unread.empty(); }

private:
    // The motors holding any bone of the subtree below motor's first bone, in list order.
    std::vector<meshBonesMotor*> motorsForBoneTree(meshBonesMotor* motor, bool skipPhysicsMotors) const;

    std::string name = "default";
    std::vector<meshBonesMotor*> motors;
    float time = 0.0f;
    float step = 1.0f / 24.0f;
    float startTime = 0.0f;
    bool skipPhysics = false;
    glm::vec2 gravity{0.0f, -980.0f};
    meshAnimCaptureManager* animCaptureManager = nullptr;
    forceFieldSource* forceFieldManager = nullptr;
    bonePathSource* pathManager = nullptr;
    unreadMotors unread;
};
