#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/mesh_bones_data_worker.h"
#include "motors/framework/mesh_bones_motor.h"

// Makes a chain travel along one of the project's paths, chosen by id ("path_id"), like a
// snake on a track: each bone spans the path between two path times half a "scale" apart, and
// the chain moves on by "speed" path frames a run. "keepLength" (0 to 100) blends between
// following the path exactly and keeping the bones' lengths; "manualPathTime" (percent of the
// path, when not negative) holds the chain at a fixed place.
class meshPathBoneMotor : public meshBonesMotor {
public:
    meshPathBoneMotor();

    // Takes a snapshot of the path's key times and restarts the clock at the next run.
    void setupMotor() override;
    void runMotor() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The base keys, then "path_id".
    void dataWrite(rapidjson::Document& doc) override;
    using meshBonesMotor::readMotorData;
    // A missing "path_id" reads as 0, which selects the path of id 0, not none.
    void readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                       const boneTagIndex& rigBones) override;

    int32_t getPathId() const { return pathId; }
    void setPathId(int32_t id) { pathId = id; }
    // Whether the manager's paths hold one of pathId.
    bool hasPath() const;
    // The followed path's name; empty when there is none.
    std::string getPathName() const;
    // Follows the path of that name (its key range from the next set-up); false, changing
    // nothing, for a name no path has.
    bool setPathByName(const std::string& pathName);
    float getElapsed() const { return elapsed; }

private:
    // The path time of chain point i: 0 the first bone's start, k + 1 the end of bone k.
    float chainPointTime(size_t i) const;
    glm::vec2 pathPosAt(float t) const;
    void poseAtRest();

    float speed = 1.0f;
    // Radians.
    float angle = 0.0f;
    float scale = 1.0f;
    float timeOffset = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // 0 follows the path, 1 keeps the rest lengths.
    float keepLength = 0.0f;
    float manualPathTime = -1.0f;
    int32_t pathId = -1;
    std::vector<int32_t> pathTimes;
    // The motor's own path clock, in path frames.
    float elapsed = 0.0f;
    bool startPending = false;
};

// Offers the followed path's name as "Path".
class meshPathBonesDataWorker : public meshBonesDataWorker {
public:
    meshPathBonesDataWorker();

    std::vector<dataExchangeConstant> getProperties() override;
    // True for any row of that name, also when no path has the name and nothing changed.
    bool setProperty(const dataExchangeConstant& value) override;
};
