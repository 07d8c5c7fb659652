#pragma once

// Fitting an ordered chain of bones to a polyline: laying a new chain out along a drawn curve
// in the rest pose, posing a chain of FK-driven bones along a stroke drawn on the rig canvas
// and keying that pose, and keying a chain where it is posed now. Main thread; the posing
// operations run the motors and pose the rig, so no bake may run meanwhile.

#include "foundation/data_serialize.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class meshBone;
class meshBoneComposition;
class posedCharacterMesh;

namespace MeshBoneCurvePose {

// A chain of bones, parent first, with each bone's share of the chain's rest length.
class boneChainGroup : public dataExSerialize::dataNode {
public:
    boneChainGroup();
    // A copy of every field; the JSON value is not copied.
    boneChainGroup(const boneChainGroup& other);

    // Puts the bones in chain order and adds them; they must then form one parent-to-child
    // line. An empty selection installs nothing and succeeds.
    bool install(meshBone* root, const std::vector<meshBone*>& bones, std::string& error);
    // The bone of that tag id under the root (the root included); false when it is in the
    // group already (with a message) or not found (error left as it was).
    bool addBone(int32_t tagId, meshBone* root, std::string& error);
    // Entry k: the chain's rest length up to the end of bone k over the whole length.
    void computeBoneTParams();

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // Only the tag ids are written; reading restores no bone pointers.
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    std::vector<int32_t> bone_ids;
    std::vector<meshBone*> bones;
    std::vector<float> bone_t_params;
    std::string name;
    // Kept and copied with the group; nothing here fills or reads it.
    std::unordered_map<std::string, float> bone_table;
};

// Named groups, written to JSON as "Bone Chain Groups".
class boneChainGroupManager : public dataExSerialize::dataNode {
public:
    // A name taken already is replaced by a unique one; the group is kept only when it
    // installs.
    bool addGroup(const std::string& name, meshBone* root, const std::vector<meshBone*>& bones, std::string& error);
    // "boneGroup_" and the smallest n from 0 no group is named with.
    std::string makeUniqueGroupName() const;
    boneChainGroup* findGroup(const std::string& name);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    std::vector<std::unique_ptr<boneChainGroup>> groups;
};

// A segment: start point in (x, y), end point in (z, w).
using segment = glm::vec4;

// 0 for the first point, then the length along the polyline to each point over its whole
// length.
std::vector<float> computeCurveTs(const std::vector<glm::vec2>& curve_pts);
// The segment holding parameter t and, in out, the point at t: the first segment below 0,
// the last above 1 (the point running on along it). Inside, the point moves by the raw
// parameter difference from the segment's start, not by the segment's own fraction.
segment getCurveSegment(const std::vector<float>& curve_ts, const std::vector<glm::vec2>& curve_pts, float t,
                        glm::vec2* out = nullptr);
// Each bone's segment at its chain parameter.
std::unordered_map<std::string, segment> poseWithCurve(boneChainGroup& group, const std::vector<glm::vec2>& curve_pts);
// The rest points of the bones laid along the curve, the last bone pointing on past its end;
// a chain of one bone spans the whole curve.
std::unordered_map<std::string, std::pair<glm::vec2, glm::vec2>>
layoutBonesAlongCurve(boneChainGroup& group, meshBoneComposition* composition, const std::vector<glm::vec2>& curve_pts);
// Aims each FK-driven bone of the chain at its segment's end and, with key, keys it at time,
// baking that frame before the next bone aims. False, with nothing keyed, when a bone has no
// motor or several, or when no bone leads the chain with an FK motor.
bool poseChainWithCurve(boneChainGroup& group, posedCharacterMesh* pose, const std::vector<glm::vec2>& curve_pts,
                        bool key, float rangeStart, float rangeEnd, float time);
// Keys position and angle of each FK-driven bone of the chain where it is posed now.
void keyChainToCurrentPose(const std::vector<meshBone*>& bones, posedCharacterMesh* pose, float rangeStart,
                           float rangeEnd, float time);

} // namespace MeshBoneCurvePose
