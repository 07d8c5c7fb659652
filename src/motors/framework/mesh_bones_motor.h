#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/data_serialize.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"

class meshBone;
class meshBoneGuiNode;
class meshBonesMotorManager;

// A rig's bones by tag id, the first bone of an id kept: made once for a section of motors,
// so reading each motor's chain does not go through the whole rig again.
using boneTagIndex = std::unordered_map<int32_t, meshBone*>;
boneTagIndex indexBonesByTag(const std::vector<meshBone*>& rigBones);

// A rest point in the frame of its chain path segment: distance along it, signed distance across.
struct meshBonesNodeUV {
    float u = 0.0f;
    float v = 0.0f;
};

// The base of every motor that drives a chain of bones. Its animatable properties are named
// curves; its manager steps it (curves, runMotor, applyBoneTransforms) and saves it. The base
// also lays a path over the chain's rest pose, which the chain-bending motors move and then
// carry the bones along with (setBonesFromChainOffsets).
class meshBonesMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    meshBonesMotor();
    ~meshBonesMotor() override;

    // A curve's value by name, and the node's JSON object.
    using dataExSerialize::dataNode::getValue;
    using interpolatorManager::getValue;

    virtual int minBoneCount() const;
    virtual bool hasEnoughBones() const;
    virtual bool isNotFKMotor() const;
    virtual bool acceptsKeySamples() const;
    // Each sample is (frame, value): the first list keys the motor's x curve, the second its y.
    virtual void setKeysFromSamples(const std::vector<glm::vec2>& xSamples,
                                    const std::vector<glm::vec2>& ySamples);
    // Builds the chain path and the bones' offsets from the rest pose.
    virtual void setupMotor();
    // One step of the motor's behaviour, after its curves have written its fields.
    virtual void runMotor();
    virtual bool isPhysicsMotor() const;
    virtual void keyGuiNode(float frame, int nodeIndex);
    virtual void syncGuiNodes(float frame);
    virtual void nudgeGuiNode(bool left, bool right, bool up, bool down, float frame, float amount);
    virtual bool usesForceFields() const;

    // Node name = the motor's name, type "meshBonesMotor"; a motor type calls it, then sets its own type.
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "bone_ids", "force_field_ids" and "interpolators"; motors with more keys call it first.
    void dataWrite(rapidjson::Document& doc) override;
    // context: the document being read; node: this motor's object. Bones are found by tag id
    // among rigBones; without any, neither the chain nor the curves are read.
    virtual void readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                               const boneTagIndex& rigBones);
    void readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                       const std::vector<meshBone*>& rigBones);

    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    const std::vector<meshBone*>& getBones() const { return bones; }

    // True when each bone is a direct child of the one before it; prints the failure.
    static bool addBones(const std::vector<meshBone*>& chain);
    // Takes the chain when it passes addBones; does not set the motor up.
    bool setBoneChain(const std::vector<meshBone*>& chain);
    // Drops the given bones when they form a chain holding the motor's first or last bone,
    // and sets the motor up again on the rest.
    bool removeBonesOfChain(const std::vector<meshBone*>& chain);
    bool isCoveredByBones(const std::vector<meshBone*>& list) const;
    // 0: no bone shared; 1: the list covers the motor; 2: the list starts at the motor's first
    // bone or ends at its last; 3: any other overlap.
    int getInstallCondition(const std::vector<meshBone*>& list) const;
    bool hasBone(const meshBone* bone) const;

    void setupCurvePath();
    void resetCurveControls(float t);
    // Puts the path points on the quadratic curve of curveControls at their pathParams.
    void layPathAlongCurve();
    // Places every bone along the current path, keeping its rest placement to its segment.
    void setBonesFromChainOffsets();
    // Carries the bones' other children along and hands the posed frames down the tree.
    void applyBoneTransforms();
    void resetCurvesToSingleKey(float time, float value);

    std::vector<meshBoneGuiNode*>& getGuiNodes() { return guiNodes; }
    void clearGuiNodes();

    const std::vector<int32_t>& getForceFieldIds() const { return forceFieldIds; }
    bool hasForceFieldId(int32_t fieldId) const;
    void addForceFieldId(int32_t fieldId);
    void removeForceFieldId(int32_t fieldId);

    std::vector<glm::vec3>& getPath() { return path; }
    const std::unordered_set<std::string>& getInnerBoneNames() const { return innerBoneNames; }

protected:
    friend class meshBonesMotorManager;

    std::string name;
    std::vector<meshBone*> bones;
    std::vector<glm::vec3> restPath;
    std::vector<glm::vec3> path;
    std::vector<glm::vec3> curveControls;
    std::vector<float> pathParams;
    float pathLength = 0.0f;
    std::vector<std::pair<meshBonesNodeUV, meshBonesNodeUV>> boneOffsets;
    std::unordered_set<std::string> innerBoneNames;
    std::vector<meshBoneGuiNode*> guiNodes;
    meshBonesMotorManager* manager = nullptr;
    bool needsInit = false;
    std::vector<int32_t> forceFieldIds;
};
