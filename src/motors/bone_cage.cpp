/*
 * Binds the end points of a group of bones to a box and later turns the moved box corners back
 * into bone poses. The constructor stores weights and motor ids per bone tag; applyToBoneTree
 * walks down from a bone, rebuilds its points from those weights and the current corners, keys its
 * FK motor and bakes the frame before going on to the children.
 */
#include "motors/bone_cage.h"

#include <glm/glm.hpp>

#include "foundation/mesh_coords.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"

namespace meshBoneUtil {

boneMeanValueCage::boneMeanValueCage(const std::vector<meshBone*>& bones, const meshBonesMotorManager& manager)
{
    std::vector<glm::vec2> pts;
    for (const meshBone* bone : bones) {
        pts.emplace_back(bone->getWorldStartPt().x, bone->getWorldStartPt().y);
        pts.emplace_back(bone->getWorldEndPt().x, bone->getWorldEndPt().y);
    }
    VectorUtil::boundingRect box;
    VectorUtil::getBoundingRect(box, pts);
    cagePts = {{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
    // Written as negated comparisons so that a NaN extent is turned away too. The corners are
    // already set here, but boneEntries stays empty.
    if (pts.empty() || !(box.maxX - box.minX > VectorUtil::normalizeTolerance) ||
        !(box.maxY - box.minY > VectorUtil::normalizeTolerance)) {
        return;
    }

    for (const meshBone* bone : bones) {
        boneCageEntry entry;
        entry.boneTagId = bone->getTagId();
        MeshCoords::genMeanValueCoords(cagePts, glm::vec2(bone->getWorldStartPt()), entry.startWeights);
        MeshCoords::genMeanValueCoords(cagePts, glm::vec2(bone->getWorldEndPt()), entry.endWeights);
        const std::vector<meshBonesMotor*> holding = manager.getMotorsWithBone(bone);
        // The first motor in the manager's list decides: a bone whose first motor is of another
        // type keeps fkMotorId -1 and is not keyed.
        if (!holding.empty() && dynamic_cast<meshFKMotor*>(holding.front())) entry.fkMotorId = holding.front()->id;
        boneEntries[entry.boneTagId] = entry;
    }
}

void boneMeanValueCage::applyToBoneTree(meshBone* bone, const cageFrameTarget& target, float time)
{
    auto found = boneEntries.find(bone->getTagId());
    meshFKMotor* motor = nullptr;
    if (found != boneEntries.end() && found->second.fkMotorId >= 0 && target.boneMotors) {
        motor = dynamic_cast<meshFKMotor*>(target.boneMotors->findMotorById(found->second.fkMotorId));
    }
    // The motor must still drive this bone: ids outlive what they named.
    if (motor && motor->hasBone(bone)) {
        const glm::vec2 start = MeshCoords::meanValuePoint(cagePts, found->second.startWeights);
        const glm::vec2 end = MeshCoords::meanValuePoint(cagePts, found->second.endWeights);
        // The cage is flat, so both points are keyed with z 0.
        motor->keyFromBonePose(glm::vec3(start, 0.0f), glm::vec3(end, 0.0f), time);
        static const std::unordered_map<std::string, meshBone*> noBones;
        static const std::unordered_map<std::string, meshRenderRegion*> noRegions;
        // The bake runs up to the whole frame, so a time of 12.7 bakes frame 12.
        computeSingleFrameCaches(target.startFrame, int(time), target.boneCache, target.boneMotors,
                                 target.displacementCache, nullptr, target.deformMotors, motor, target.rootBone,
                                 nullptr, target.bonesMap ? *target.bonesMap : noBones,
                                 target.regionsMap ? *target.regionsMap : noRegions);
    }
    // Runs for bones that were not keyed as well, so caged bones further down are still reached.
    for (meshBone* child : bone->getChildren()) applyToBoneTree(child, target, time);
}

} // namespace meshBoneUtil
