#pragma once

// A four-corner cage around a group of bones, for the bone cage tool: when the user drags a
// corner or an edge, every bone of the group follows the cage through mean value coordinates
// and its new pose is keyed into its FK motor at the current frame. The tool builds a new
// cage whenever its time changes. Main thread, under the canvas's draw lock.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

class meshBone;
class meshBoneCacheManager;
class meshBonesMotorManager;
class meshDeformMotorManager;
class meshDisplacementCacheManager;
class meshRenderRegion;

namespace meshBoneUtil {

// Where a keyed bone's frame is baked again at once: the posed character's caches and
// managers, its first rig and the clip's first frame.
struct cageFrameTarget {
    meshBoneCacheManager* boneCache = nullptr;
    meshBonesMotorManager* boneMotors = nullptr;
    meshDisplacementCacheManager* displacementCache = nullptr;
    meshDeformMotorManager* deformMotors = nullptr;
    meshBone* rootBone = nullptr;
    const std::unordered_map<std::string, meshBone*>* bonesMap = nullptr;
    const std::unordered_map<std::string, meshRenderRegion*>* regionsMap = nullptr;
    int32_t startFrame = 0;
};

// One caged bone: the mean value coordinates of its start and end in the cage as built, and
// the FK motor that keys it. Ids, not pointers: the rig and the motors may change while the
// tool holds the cage.
struct boneCageEntry {
    int32_t boneTagId = -1;
    std::vector<float> startWeights;
    std::vector<float> endWeights;
    // The curve set id of the first motor acting on the bone, when that is an FK motor; -1 otherwise.
    int32_t fkMotorId = -1;
};

class boneMeanValueCage {
public:
    // The cage's corners are the bounding box of the bones' posed start and end points. A box
    // of no width or height binds no bone: it has no mean value coordinates.
    boneMeanValueCage(const std::vector<meshBone*>& bones, const meshBonesMotorManager& manager);
    virtual ~boneMeanValueCage() = default;

    // Keys the bone and every bone below it that the cage holds with an FK motor from the cage's
    // current corners at the time, baking each keyed bone's frame before its children are keyed.
    void applyToBoneTree(meshBone* bone, const cageFrameTarget& target, float time);

    // (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY); the tool moves them in place.
    std::vector<glm::vec2> cagePts;
    // By bone tag id.
    std::map<int32_t, boneCageEntry> boneEntries;
};

} // namespace meshBoneUtil
