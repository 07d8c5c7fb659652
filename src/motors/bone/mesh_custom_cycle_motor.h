#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/mesh_bones_data_worker.h"
#include "motors/framework/mesh_bones_motor.h"

class meshAnimDataCapture;

// Replays a recorded animation capture, chosen by name ("capture_animation_name"), as an
// endless cycle on a chain with as many bones as the capture. The captured points are taken
// relative to the capture's first bone, scaled by "scale", shifted by ("dispX", "dispY"),
// turned with the chain's parent (plus "angle", degrees) and anchored at the chain's posed
// start. "speed" and "phase" set the place in the cycle.
class meshCustomCycleMotor : public meshBonesMotor {
public:
    meshCustomCycleMotor();

    // Matches the capture of captureName to the chain; the motor runs only when it matched.
    void setupMotor() override;
    void runMotor() override;
    // Keys "dispX" and "dispY" from the handle, carried into the first bone's parent space.
    void keyGuiNode(float frame, int nodeIndex) override;
    void syncGuiNodes(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The base keys, then "capture_animation_name".
    void dataWrite(rapidjson::Document& doc) override;
    using meshBonesMotor::readMotorData;
    // A missing "capture_animation_name" reads as an empty name.
    void readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                       const boneTagIndex& rigBones) override;

    const std::string& getCaptureName() const { return captureName; }
    // Takes effect at the next set-up.
    void setCaptureName(const std::string& newName) { captureName = newName; }
    bool isReady() const { return ready; }

private:
    // The matched capture, looked up by name at every use: the capture manager may have
    // removed it, or moved it in memory, since the set-up. Null when it is gone.
    meshAnimDataCapture* findCapture() const;
    // Whether the displacement curves are key curves the handle can key and follow.
    bool handleKeysDisplacement() const;

    float speed = 1.0f;
    float phase = 0.0f;
    float dispX = 0.0f;
    float dispY = 0.0f;
    float scale = 1.0f;
    // Radians.
    float angle = 0.0f;
    bool ready = false;
    std::string captureName;
    std::vector<meshBone*> orderedBones;
    // Seconds played since the set-up.
    float elapsed = 0.0f;
    // The captured bones' tag ids, root first, one per ordered bone.
    std::vector<int> capturedTagIds;
    // Subtracted from every captured point.
    glm::vec2 reference{0.0f};
};

// Offers the replayed capture's name as "Animation Data".
class meshCustomCycleDataWorker : public meshBonesDataWorker {
public:
    meshCustomCycleDataWorker();

    std::vector<dataExchangeConstant> getProperties() override;
    // Stores the text as typed, whether or not a capture has that name.
    bool setProperty(const dataExchangeConstant& value) override;
};
