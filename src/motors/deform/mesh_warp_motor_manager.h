#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"

class meshRenderRegion;
class meshWarpMotor;

// One region's skinned points per baked frame, x, y and z = 1 per point: bare without any
// displacement, full with the local and post displacements.
struct regionFrameCache {
    int floatsPerFrame = 0;
    std::vector<std::vector<float>> barePts;
    std::vector<std::vector<float>> fullPts;

    std::size_t frameCount() const { return fullPts.size(); }
    // The cached frame for a step, clamped to the cached ones; only when frameCount() > 0.
    std::size_t clampedFrame(int frame) const;
    // Region displacements in post form only: post displacement i = (x, y) of point i of pts
    // minus those of the bare frame.
    void setPostFromBare(meshRenderRegion& region, const float* pts, std::size_t frame) const;
};

// The warp motors of one animation clip, the per-frame cache of every region's skinned points
// they warp from, and the regions no warp motor binds, whose cached deformation is replayed
// in the same post-displacement form. Driven by the cache bake in a second pass.
class meshWarpMotorManager : public dataExSerialize::dataNode {
public:
    using regionsMapType = std::unordered_map<std::string, meshRenderRegion*>;

    meshWarpMotorManager() = default;
    ~meshWarpMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Every motor updates its curves and warps; the time is not advanced.
    virtual void runStep();
    // Replaces the motors by those of the "motors" object; entries of a type no warp motor
    // is saved under are skipped. Without a "motors" object nothing changes.
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    std::vector<meshWarpMotor*>& getMotors() { return motors; }
    void addMotor(meshWarpMotor* motor);
    // Takes the motor out of the list without deleting it.
    void removeMotor(meshWarpMotor* motor);
    void deleteAllMotors();
    // "mesh_warp_" and the smallest number from 1 that no motor's name has.
    std::string makeUniqueMotorName() const;
    meshWarpMotor* findMotorByName(const std::string& motorName) const;

    // False while the warp editor edits: steps and replays then do nothing.
    void setActive(bool value) { active = value; }
    bool getActive() const { return active; }
    void setTime(float t) { time = t; }
    float getTime() const { return time; }
    void setStep(float s) { step = s; }
    float getStep() const { return step; }

    // Curves reset to t, frame counters to 0, and every motor binds again at its next step.
    void resetMotors(float t);
    void collectUnwarpedRegions(const regionsMapType& regions);
    const std::vector<meshRenderRegion*>& getUnwarpedRegions() const { return unwarpedRegions; }
    // Caches every region's skinned points as frame `frame` (appended past the last one).
    void cacheFrame(const regionsMapType& regions, int frame);
    // Gives every unwarped region its cached deformation of the frame as post displacements.
    void applyUnwarpedRegions(int startFrame, int endFrame, int frame);
    // Whenever the character's render regions are rebuilt.
    void clearFrameCache() { frameCache.clear(); }
    const std::map<std::string, regionFrameCache>& getFrameCache() const { return frameCache; }

private:
    std::string name = "default";
    std::vector<meshWarpMotor*> motors;
    std::map<std::string, regionFrameCache> frameCache;
    float time = 0.0f;
    float step = 1.0f / 24.0f;
    bool active = true;
    std::vector<meshRenderRegion*> unwarpedRegions;
};
