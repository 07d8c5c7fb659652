#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"

class meshBone;
class meshRenderRegion;
class meshDeformMotorManager;

// A motor installed on one render region that, once per animation step, adds a displacement
// to each of the region's points in rest space. It is a named curve set, a typed node for the
// editing panels and a JSON node; its manager owns it, steps it and saves it.
class meshDeformMotor : public interpolatorManager,
                        public dataExchangeNode,
                        public dataExSerialize::dataNode {
public:
    using bonesMapType = std::unordered_map<std::string, meshBone*>;

    meshDeformMotor() = default;
    ~meshDeformMotor() override = default;

    // A curve's value by name, and the node's own JSON value.
    using interpolatorManager::getValue;
    using dataExSerialize::dataNode::getValue;

    // The step's work: add this step's displacement to the region's local displacements.
    virtual void runMotor() {}
    // May be bound again to a region found by regionName when its region id is gone.
    virtual bool canReattachByName() const { return false; }
    virtual bool isPhysicsMotor() const { return false; }
    // The region can take part in the deform execution graph.
    virtual bool supportsExecGraph() const { return false; }
    // Prepares the motor from its region's rest points: at installation and at every bake
    // start, after the curves were reset.
    virtual void onInstall() {}
    void installOnRegion(meshRenderRegion* newRegion, bonesMapType* bones);
    // The motor's property curves with a first key at time, replacing curves of those names.
    virtual void createDefaultInterpolators(float time) {}

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // doc: the document being read; obj: the motor's own object.
    virtual void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    meshDeformMotorManager* getManager() const { return manager; }
    meshRenderRegion* getRegion() const { return region; }
    int32_t getRegionId() const { return regionId; }
    std::string& getRegionName() { return regionName; }
    // Binds the region (local displacements on, post off) or, with null, unbinds it while
    // keeping its name for reattachment.
    void setRegion(meshRenderRegion* newRegion);
    bonesMapType* getBonesMap() const { return bonesMap; }
    void setBonesMap(bonesMapType* bones) { bonesMap = bones; }

    // One step: the curves, then the motor.
    void updateAndRun();

    const std::vector<int32_t>& getForceFieldIds() const { return forceFieldIds; }
    void addForceFieldId(int32_t fieldId);
    bool hasForceFieldId(int32_t fieldId) const;
    void removeForceFieldId(int32_t fieldId);

protected:
    // Seconds per step: the manager's, or the usual 1/24 for a motor not yet managed.
    float stepTime() const;
    // Local displacements on, post displacements off: the state every step leaves.
    void useLocalDisplacementsOnly();
    // The region skinned by the motor's bones with both displacement lists switched off (and
    // left off), 3 floats a point.
    void poseWithoutDisplacements(std::vector<float>& out);

private:
    friend class meshDeformMotorManager;

    std::string name;
    meshDeformMotorManager* manager = nullptr;
    meshRenderRegion* region = nullptr;
    int32_t regionId = -1;
    std::string regionName;
    bonesMapType* bonesMap = nullptr;
    std::vector<int32_t> forceFieldIds;
};

// The region skinned by the bones (none: its rest points stay where they are) into out, 3
// floats a point, with the displacements its flags switch on.
void skinRegion(meshRenderRegion& region, std::vector<float>& out, const meshDeformMotor::bonesMapType* bones);
