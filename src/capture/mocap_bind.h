#pragma once

// The bindings of one loaded motion to one rig: which joint of the motion player drives which
// bone of the character, with the settings under which the motion is read (placement of the
// captured skeleton, displacement and velocity scales, pose mode), and the transfer that keys
// the bound bones' FK or IK motors from the motion (capture/motion_transfer.cpp). A bind
// saves itself into, and restores itself from, the process-wide bindings store that the
// project keeps under "MOCAP_BINDS" (document/mocap_bind_store.h).
//
// The bind owns its entries; players, joints, bones and the posed character are the caller's
// and must outlive it. No lock: the retarget tool calls it on the main thread, and a transfer
// runs under the main canvas's draw lock.

#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

class meshBone;
class meshBonesMotor;
class posedCharacterMesh;

namespace AnimFramework {
class JOINT;
class Player;
} // namespace AnimFramework

namespace MocapUtil {

struct bindingEntry {
    // Never null in a stored entry.
    AnimFramework::JOINT* joint = nullptr;
    meshBone* bone = nullptr;
    // The bone's name when the entry was made, to find the bone again in a rebuilt rig.
    std::string boneKey;
    // Accumulated during a transfer, cleared at its start.
    glm::vec2 displacement{0.0f};
    glm::vec2 direction{0.0f};
};

// One joint at one sampled frame, in the 2D plane of the placed skeleton.
struct jointMotionRecord {
    glm::vec2 start{0.0f}, end{0.0f};
    // How start and end change to the next sampled frame.
    glm::vec2 startDelta{0.0f}, endDelta{0.0f};
    // Radians from (end - start) to its direction at the next sampled frame.
    float angleDelta = 0.0f;
    glm::vec2 motion{0.0f};
    // start and end in the frame of the parent joint's segment, when hasLocal.
    glm::vec2 localStart{0.0f}, localEnd{0.0f};
    bool hasLocal = false;
    int jointId = 0;
};
// One record per joint taking part, in joint-list order; steps pair records by position.
using motionStep = std::vector<jointMotionRecord>;
using motionRange = std::vector<motionStep>;

struct loopingRange {
    int first = 0;
    int last = 0;
    float score = 0.0f;
};

class MocapBind {
public:
    MocapBind(posedCharacterMesh* targetEntity, meshBone* rootBone, AnimFramework::Player* player);
    virtual ~MocapBind() = default;

    void setTarget(posedCharacterMesh* entity, meshBone* root);
    // The motion file's path, under which the bindings are stored.
    void setName(const std::string& value) { name = value; }
    const std::string& getName() const { return name; }
    void setPlacementSettings(bool x, bool y, bool z, const float* placementAngles, bool hasRemoveYJoint,
                              float size, AnimFramework::JOINT* removeYJoint);

    // Replaces the entries of that bone and of that joint.
    void addBinding(AnimFramework::JOINT* joint, meshBone* bone);
    void removeBindingsOfBone(const meshBone* bone);
    void removeBindingsOfJoint(const AnimFramework::JOINT* joint);
    bindingEntry* findBindingByJoint(const AnimFramework::JOINT* joint);
    bindingEntry* findBindingByBone(const meshBone* bone);
    // Compares the bone's current name, so a renamed bone is found under its new name.
    bindingEntry* findBindingByBoneName(const std::string& boneName);
    void removeBindingsByKey(const std::string& key);
    void clearBindings() { bindings.clear(); }
    // Finds every entry's bone again by its key under root; entries whose key names no bone go.
    void resolveBones(meshBone* root);
    static AnimFramework::JOINT* findJointByName(const AnimFramework::Player* player, const std::string& jointName);

    // This bind's JSON form as the member `name` of the object.
    void writeJSON(nlohmann::json& object) const;
    // From the member `name` of the object, when there is one; entries naming a missing bone
    // or joint are dropped. Values of the wrong type keep the bind's own.
    void readJSON(const nlohmann::json& object, meshBone* root, AnimFramework::Player* source);
    void saveBindToStore() const;
    void restoreBindFromStore(meshBone* root, AnimFramework::Player* source);

    // Keys the bound bones (or only the rig's bone of singleBone's name) from motion frames
    // firstMotion..lastMotion spread over target frames firstTarget..lastTarget: FK motors by
    // angle and offset, IK motors by target; bones whose first motor is neither are added to
    // failedBones. scale takes the displacement to the rig's units per axis; detail (percent)
    // sets how closely the refitted FK curves follow the keyed frames.
    void runMotionTransfer(int firstTarget, int lastTarget, int firstMotion, int lastMotion, const float* scale,
                           float detail, std::vector<meshBone*>& failedBones, meshBone* singleBone);
    // The sub-range of at least minLength frames whose end pose is closest to its start pose
    // and whose skeleton moves more than minMotion on average; the whole range when none
    // scores better.
    loopingRange computeBestLoopingFrameRange(int firstMotion, int lastMotion, int minLength, float minMotion);

    // The steps of the transfer, public for the tests.
    motionStep extractMotionFrame(float frame);
    motionRange extractMotionRange(int steps, float firstFrame, float lastFrame);
    void resynthesiseMotion(motionRange& range) const;
    float computeJointsAnimDiffs(const motionRange& range, size_t a, size_t b) const;
    void processSingleBindData(const motionStep& previous, const motionStep& current, bindingEntry& entry,
                               bool isLast, const meshBone* firstBone);
    static const jointMotionRecord* findExtractRecord(const motionStep& step, int jointId);
    std::vector<meshBone*> collectTargetBones() const;

    posedCharacterMesh* targetEntity = nullptr;
    meshBone* rootBone = nullptr;
    AnimFramework::Player* player = nullptr;
    std::vector<bindingEntry> bindings;
    std::string name;
    bool trackX = true, trackY = true, trackZ = true;
    std::array<float, 3> angles{0.0f, 0.0f, 0.0f};
    bool hasRemoveYRotationJoint = false;
    AnimFramework::JOINT* removeYRotationJoint = nullptr;
    float placementSize = 1.0f;
    float displacementScale = 0.1f;
    float velScale = 1.0f;
    bool justRootDisplacement = true;
    int poseMode = 0;

private:
    void computeParentLocal(jointMotionRecord& record, const motionStep& step) const;
    void advanceRecord(jointMotionRecord& record, float rotationScale, float moveScale) const;
    void bakeFrame(int frame, meshBonesMotor* motor) const;
    void prepareTransferFrame(int frame, const std::vector<meshBone*>& bones) const;
    void applyTransferFrame(int frame, const float* scale, const std::vector<meshBone*>& bones,
                            std::vector<meshBone*>& failedBones);
    std::pair<int, float> findLowestDiffEnd(const motionRange& range, int row, int minLength) const;
    float averageMotion(const motionRange& range, int first, int length) const;
};

} // namespace MocapUtil
