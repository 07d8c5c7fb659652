// The transfer of captured motion onto the rig, and the search for a looping range: both
// sample the bound joints in the 2D plane of the placed skeleton, only x and y.

#include <algorithm>

#include <glm/glm.hpp>

#include "capture/anim_player.h"
#include "capture/mocap_bind.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/loop_tools.h"
#include "platform/assertion.h"
#include "platform/report.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

namespace MocapUtil {

namespace {

// The first motor in the manager's order decides how a bone is keyed; a bone without a motor gives
// null.
meshBonesMotor* firstMotorOf(const meshBonesMotorManager* manager, const meshBone* bone)
{
    if (!manager) return nullptr;
    const std::vector<meshBonesMotor*> motors = manager->getMotorsWithBone(bone);
    return motors.empty() ? nullptr : motors.front();
}

bezierPathSplineInterpolator* keyCurveOf(meshBonesMotor& motor, const char* curveName)
{
    // Null when the motor's curve is of another kind, so callers test the result before keying.
    return dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(curveName));
}

// Sampling positions spread evenly over the motion range; one step samples its first frame.
float sampleFrame(int step, int steps, float firstFrame, float lastFrame)
{
    // Also keeps the division below from having a zero divisor.
    if (steps < 2) return firstFrame;
    // Both ends are sampled, with fractions between: five steps over 10 to 20 give 10, 12.5, 15,
    // 17.5 and 20.
    return firstFrame + float(step) / float(steps - 1) * (lastFrame - firstFrame);
}

} // namespace

// Moves the shared player to the frame, reads the segments and puts the player back to the frame
// it was at, so sampling does not change what it shows afterwards. Without a player the step is
// empty.
motionStep MocapBind::extractMotionFrame(float frame)
{
    motionStep step;
    if (!player) return step;
    const float previous = player->currentFrame;
    // Must come before the placement and the segments, which are read from the player's pose at
    // this frame.
    player->evaluateAtFrame(frame);
    const glm::vec3 turn(angles[0], angles[1], angles[2]);
    const glm::mat4 placement = player->computePlacementTransform(
        turn, trackX, trackY, trackZ, placementSize, true, hasRemoveYRotationJoint, removeYRotationJoint);
    for (const AnimFramework::JOINT* joint : player->joints) {
        // In child mode each joint gives a record, in parent mode only those with a parent. The
        // choice does not depend on the frame, so steps of one range have the same records in the
        // same order.
        const bool takesPart = poseMode == AnimFramework::kPoseModeChild ||
                               (poseMode == AnimFramework::kPoseModeParent && joint->parent);
        if (!takesPart) continue;
        jointMotionRecord record;
        std::tie(record.start, record.end) = joint->getBoneSegment2D(placement, poseMode);
        record.jointId = joint->id;
        step.push_back(record);
    }
    player->evaluateAtFrame(previous);
    return step;
}

motionRange MocapBind::extractMotionRange(int steps, float firstFrame, float lastFrame)
{
    motionRange range;
    for (int i = 0; i < steps; ++i) range.push_back(extractMotionFrame(sampleFrame(i, steps, firstFrame, lastFrame)));
    // Each step looks ahead to the next one. The last has no successor and keeps zero deltas, so
    // it adds no movement later on.
    for (size_t k = 0; k + 1 < range.size(); ++k) {
        for (size_t j = 0; j < range[k].size() && j < range[k + 1].size(); ++j) {
            jointMotionRecord& record = range[k][j];
            record.startDelta = range[k + 1][j].start - record.start;
            record.endDelta = range[k + 1][j].end - record.end;
            record.motion = record.startDelta;
            // The turn from this direction to the next step's one; both are differences of end and
            // start, so a pure shift of the joint gives no angle.
            record.angleDelta = VectorUtil::signedAngleBetween(
                record.end - record.start, (record.end + record.endDelta) - (record.start + record.startDelta));
        }
    }
    return range;
}

const jointMotionRecord* MocapBind::findExtractRecord(const motionStep& step, int jointId)
{
    for (const jointMotionRecord& record : step)
        if (record.jointId == jointId) return &record;
    return nullptr;
}

// Expresses the record's ends relative to its parent's segment in the same step, for
// processSingleBindData to tell a joint's own movement from what its parent carries along. Needs a
// player.
void MocapBind::computeParentLocal(jointMotionRecord& record, const motionStep& step) const
{
    // Records are reused from step to step, so the values of the step before are cleared first.
    record.localStart = record.localEnd = glm::vec2(0.0f);
    record.hasLocal = false;
    const AnimFramework::JOINT* joint = player->getJointById(record.jointId);
    if (!joint || !joint->parent) return;
    const jointMotionRecord* parent = findExtractRecord(step, joint->parent->id);
    // A parent segment without length has no direction to measure against; written this way, the
    // test rejects NaN as well.
    if (!parent || !(glm::length(parent->end - parent->start) > 0.0f)) return;
    const glm::vec3 s(parent->start, 0.0f), e(parent->end, 0.0f);
    record.localStart = meshBoneUtil::pointInSegmentFrame(s, e, glm::vec3(record.start, 0.0f));
    record.localEnd = meshBoneUtil::pointInSegmentFrame(s, e, glm::vec3(record.end, 0.0f));
    record.hasLocal = true;
}

// Turns the segment about its start and then shifts it, so its length stays that of the first step
// however the captured one changes. With an angleDelta of 0.2 and a rotation scale of 0.5 it turns
// by 0.1 radians.
void MocapBind::advanceRecord(jointMotionRecord& record, float rotationScale, float moveScale) const
{
    if (!player->getJointById(record.jointId)) return;
    const glm::vec2 turned = meshBoneUtil::rotateVec2(record.end - record.start, record.angleDelta * rotationScale);
    record.start += record.motion * moveScale;
    record.end = record.start + turned;
}

// Replays the range from its first pose by adding up the deltas, with the turns scaled by
// velScale. Step k then holds the pose after its own deltas were applied, while its local
// coordinates describe the pose before them. A range of fewer than two steps is left as extracted,
// without local coordinates.
void MocapBind::resynthesiseMotion(motionRange& range) const
{
    if (range.size() < 2) return;
    motionStep current = range.front();
    for (motionStep& step : range) {
        for (size_t j = 0; j < step.size() && j < current.size(); ++j) {
            current[j].startDelta = step[j].startDelta;
            current[j].endDelta = step[j].endDelta;
            current[j].angleDelta = step[j].angleDelta;
            current[j].motion = step[j].motion;
        }
        // All local coordinates are computed before the first record advances; in a single loop a
        // child could be measured against a parent that has already moved.
        for (jointMotionRecord& record : current) computeParentLocal(record, current);
        // velScale changes only the turning; shifts are taken in full.
        for (jointMotionRecord& record : current) advanceRecord(record, velScale, 1.0f);
        step = current;
    }
}

// Called once per target frame in order: the displacement adds up over the calls, while the
// direction is replaced each time. When the joint is missing from either step, the entry keeps its
// values from the frame before.
void MocapBind::processSingleBindData(const motionStep& previous, const motionStep& current, bindingEntry& entry,
                                      bool isLast, const meshBone* firstBone)
{
    const int jointId = entry.joint->id;
    const jointMotionRecord* record = findExtractRecord(current, jointId);
    if (!record) {
        tvk::report() << " MocapBind::processSingleBindData() - ERROR! Extract id for joint: " << jointId
                      << " not found!";
        return;
    }
    if (!findExtractRecord(previous, jointId)) {
        tvk::report() << " MocapBind::processSingleBindData() - ERROR! Ref id for joint: " << jointId
                      << " not found!";
        return;
    }
    glm::vec2 displacement = entry.displacement;
    if (!isLast) {
        const AnimFramework::JOINT* parentJoint = entry.joint->parent;
        // The first bone and a joint without parent have nothing to ride on, so they take the
        // whole movement.
        if ((firstBone && entry.boneKey == firstBone->getName()) || !parentJoint) {
            displacement += record->motion;
        } else if (const jointMotionRecord* parent = findExtractRecord(current, parentJoint->id)) {
            if (record->hasLocal) {
                // Where the joint's start would be had it stuck to its parent: the local position
                // from before the move, put into the parent's segment after it.
                const glm::vec3 carried = meshBoneUtil::pointFromSegmentFrame(
                    glm::vec3(parent->start, 0.0f), glm::vec3(parent->end, 0.0f), record->localStart, glm::vec2(1.0f));
                // Only the movement beyond the parent's is added: if the parent slides by 5
                // without turning and the joint moves by 7, that is 2.
                displacement += record->start - glm::vec2(carried);
            } else {
                displacement += record->motion;
            }
        }
    }
    entry.direction = record->end - record->start;
    entry.displacement = displacement;
}

// Keeps the order of the rig's traversal, not that of the bindings, and the first bone found is
// later treated as the moving root. Names are compared, so entries that point into an earlier rig
// still match.
std::vector<meshBone*> MocapBind::collectTargetBones() const
{
    std::vector<meshBone*> bones;
    if (!rootBone) return bones;
    for (meshBone* bone : rootBone->getAllChildren()) {
        const bool bound = std::any_of(bindings.begin(), bindings.end(), [&](const bindingEntry& entry) {
            return entry.bone && entry.bone->getName() == bone->getName();
        });
        if (bound) bones.push_back(bone);
    }
    return bones;
}

void MocapBind::bakeFrame(int frame, meshBonesMotor* motor) const
{
    // Takes the first composition unchecked; runMotionTransfer returns early when there is none.
    meshRenderBoneComposition* composition = targetEntity->getRenderCompositions().front();
    meshBoneUtil::computeSingleFrameCaches(
        tvk::engine_state::getGlobalTimeRange().first, frame, targetEntity->getBoneCacheManager(),
        targetEntity->getBonesMotorManager(), targetEntity->getDisplacementCacheManager(),
        targetEntity->getUVWarpCacheManager(), targetEntity->getDeformMotorManager(), motor, rootBone, nullptr,
        composition->getBonesMap(), composition->getRegionsMap());
}

// Gives each FK bone a zero key at this frame and bakes it, so the keys of the frame before do not
// carry over into the pose that applyTransferFrame starts from. Bones driven by another kind of
// motor get no key here.
void MocapBind::prepareTransferFrame(int frame, const std::vector<meshBone*>& bones) const
{
    for (meshBone* bone : bones) {
        auto* fk = dynamic_cast<meshFKMotor*>(firstMotorOf(targetEntity->getBonesMotorManager(), bone));
        if (!fk) continue;
        for (const char* curve : {"angle", "posX", "posY"}) keyCurve(fk->getInterpolator(curve), float(frame), 0.0f);
        bakeFrame(frame, fk);
    }
    // A separate loop after the last bake, so the bones are at rest when the caller begins to read
    // them.
    for (meshBone* bone : bones) bone->resetToRest();
}

// Works through the bones in list order, keying and baking one before reading the next. A bone
// without motor, binding or direction is passed over and not reported as failed.
void MocapBind::applyTransferFrame(int frame, const float* scale, const std::vector<meshBone*>& bones,
                                   std::vector<meshBone*>& failedBones)
{
    prepareTransferFrame(frame, bones);
    meshBonesMotorManager* manager = targetEntity->getBonesMotorManager();
    for (meshBone* bone : bones) {
        meshBonesMotor* motor = firstMotorOf(manager, bone);
        if (!motor) continue;
        const float restLength = glm::length(bone->getLocalRestEndPt() - bone->getLocalRestStartPt());
        const bindingEntry* entry = findBindingByBoneName(bone->getName());
        if (!entry) continue;
        glm::vec2 displacement = entry->displacement;
        // Every bone but the first then keeps its own start point and takes just the direction
        // from the motion.
        if (justRootDisplacement && bone != bones.front()) displacement = glm::vec2(0.0f);
        glm::vec3 start(bone->getWorldStartPt());
        // Both factors apply: a displacement of 30 with a displacementScale of 0.1 and a scale of
        // 2 moves the start by 6. The scale array needs two values, x and y.
        start.x += displacementScale * scale[0] * displacement.x;
        start.y += displacementScale * scale[1] * displacement.y;
        const float length = glm::length(entry->direction);
        // Without a length there is no direction to divide by; an FK bone then keeps the zero keys
        // of prepareTransferFrame.
        if (!(length > 0.0f)) continue;
        // The direction comes from the motion, the length from the rig: a captured (0, 4) on a
        // bone of rest length 2 puts the end 2 above or below the start, by the sign of y.
        const glm::vec2 end = glm::vec2(start) + entry->direction / length * restLength;

        if (auto* fk = dynamic_cast<meshFKMotor*>(motor)) {
            fk->keyFromBonePose(glm::vec3(start.x, start.y, 0.0f), glm::vec3(end, 0.0f), float(frame));
            bakeFrame(frame, fk);
        } else if (dynamic_cast<meshIKMotor*>(motor)) {
            const std::vector<meshBone*> top = meshBoneUtil::getTopBones(motor->getBones());
            bezierPathSplineInterpolator* x = keyCurveOf(*motor, "targetX");
            bezierPathSplineInterpolator* y = keyCurveOf(*motor, "targetY");
            // An IK motor has one target for its whole chain, so only the last of its top bones
            // sets it; the others are skipped without counting as failures.
            if (!top.empty() && top.back() == bone && x && y) {
                x->setKey(float(frame), end.x);
                // This runs once per frame, and the search above keeps a bone from being listed
                // again each time.
                y->setKey(float(frame), end.y);
            }
        } else if (std::find(failedBones.begin(), failedBones.end(), bone) == failedBones.end()) {
            failedBones.push_back(bone);
        }
    }
}

// Samples the motion once per target frame, replays it with resynthesiseMotion, clears the bones'
// curves, keys frame after frame and finally refits the FK curves. The frame order matters because
// displacements accumulate.
void MocapBind::runMotionTransfer(int firstTarget, int lastTarget, int firstMotion, int lastMotion,
                                  const float* scale, float detail, std::vector<meshBone*>& failedBones,
                                  meshBone* singleBone)
{
    if (!player || !targetEntity || !rootBone || !targetEntity->getBonesMotorManager() ||
        targetEntity->getRenderCompositions().empty() || lastTarget < firstTarget)
        return;
    // Both ends count, and the motion is stretched to fit: target frames 10 to 19 give 10 steps,
    // which sample motion frames 0 to 18 two apart.
    const int steps = lastTarget - firstTarget + 1;
    motionRange range = extractMotionRange(steps, float(firstMotion), float(lastMotion));
    TVK_ASSERT(int(range.size()) == steps, "extract_list.size() == num_steps");
    resynthesiseMotion(range);

    std::vector<meshBone*> bones;
    if (singleBone) {
        // Looked up by name under this rig's root. As the only bone it is also the first, so it
        // takes the joint's whole movement even with justRootDisplacement set.
        if (meshBone* found = rootBone->findBoneByName(singleBone->getName())) bones.push_back(found);
    } else {
        bones = collectTargetBones();
    }

    meshBonesMotorManager* manager = targetEntity->getBonesMotorManager();
    // Clears the key curves of each motor holding one of the bones, over all time: keys outside
    // the target range go as well.
    for (meshBone* bone : bones) {
        for (meshBonesMotor* motor : manager->getMotorsWithBone(bone)) {
            for (const std::string& curveName : motor->getInterpolatorNames())
                if (bezierPathSplineInterpolator* curve = keyCurveOf(*motor, curveName.c_str()))
                    curve->resetToSingleKey(0.0f, 0.0f);
        }
    }
    // The entries outlive a transfer, so the sums of an earlier one would otherwise shift this
    // one.
    for (bindingEntry& entry : bindings) entry.displacement = entry.direction = glm::vec2(0.0f);

    const meshBone* firstBone = bones.empty() ? nullptr : bones.front();
    for (int frame = firstTarget; frame <= lastTarget; ++frame) {
        // The first frame has no predecessor and is paired with itself.
        const motionStep& previous = range[size_t(std::max(frame - firstTarget - 1, 0))];
        const motionStep& current = range[size_t(frame - firstTarget)];
        // All entries are updated before a bone is keyed, and also when a single bone is
        // transferred.
        for (bindingEntry& entry : bindings)
            processSingleBindData(previous, current, entry, frame == lastTarget, firstBone);
        applyTransferFrame(frame, scale, bones, failedBones);
    }

    // Comes last because the refit needs a key at each frame of the range. IK target curves are
    // not refitted and keep one key per frame.
    for (meshBone* bone : bones) {
        auto* fk = dynamic_cast<meshFKMotor*>(firstMotorOf(manager, bone));
        if (!fk) continue;
        for (const char* curveName : {"angle", "posX", "posY"})
            if (bezierPathSplineInterpolator* curve = keyCurveOf(*fk, curveName))
                meshBoneUtil::refitCurveFromSamples(firstTarget, lastTarget, *curve, false, detail, 0.0f, 0.0f);
    }
}

// Adds up how far both ends of each joint lie apart in the two steps; equal poses give 0.
// Positions are compared as they are, so a figure that walks away scores high even in the same
// pose: two joints shifted by 3 give 12.
float MocapBind::computeJointsAnimDiffs(const motionRange& range, size_t a, size_t b) const
{
    const motionStep& first = range[a];
    const motionStep& second = range[b];
    TVK_ASSERT(first.size() == second.size(), "cmp_list_1.size() == cmp_list_2.size()");
    float sum = 0.0f;
    for (size_t j = 0; j < first.size() && j < second.size(); ++j)
        sum += glm::length(second[j].start - first[j].start) + glm::length(second[j].end - first[j].end);
    return sum;
}

std::pair<int, float> MocapBind::findLowestDiffEnd(const motionRange& range, int row, int minLength) const
{
    const int n = int(range.size());
    // The last step is the fallback when no end at the required distance is closer.
    int best = n - 1;
    float lowest = computeJointsAnimDiffs(range, size_t(row), size_t(best));
    for (int k = n - 1; k >= row + minLength; --k) {
        const float diff = computeJointsAnimDiffs(range, size_t(row), size_t(k));
        // Counting down with a strict comparison lets the longest range win a tie.
        if (diff < lowest) {
            lowest = diff;
            best = k;
        }
    }
    return {best, lowest};
}

// Measures the distance from the first pose, averaged over joints and steps, not the path from
// frame to frame. A joint shifted by 3 counts 6, as both of its ends are added. The last step is
// limited to the end of the range.
float MocapBind::averageMotion(const motionRange& range, int first, int length) const
{
    const int last = std::min(first + length, int(range.size()) - 1);
    const size_t records = range[size_t(first)].size();
    if (records == 0 || last < first) return 0.0f;
    float sum = 0.0f;
    for (int k = first; k <= last; ++k) sum += computeJointsAnimDiffs(range, size_t(first), size_t(k)) / float(records);
    return sum / float(last - first + 1);
}

loopingRange MocapBind::computeBestLoopingFrameRange(int firstMotion, int lastMotion, int minLength,
                                                     float minMotion)
{
    // As many samples as motion frames, so each falls on a whole frame.
    const int n = lastMotion - firstMotion + 1;
    if (n < 1 || !player) return {firstMotion, lastMotion, 0.0f};
    // Step k is motion frame first + k.
    const motionRange range = extractMotionRange(n, float(firstMotion), float(lastMotion));
    TVK_ASSERT(int(range.size()) == n, "extract_list.size() == num_steps");
    int bestStart = 0, bestEnd = n - 1;
    // The whole range sets the score to beat and is returned when nothing does.
    float bestScore = computeJointsAnimDiffs(range, 0, size_t(n - 1));
    if (n >= 2) {
        // Stops at the last start that still has an end minLength steps later.
        for (int i = 0; n - 1 - i >= minLength && i < n - 1; ++i) {
            const auto [end, diff] = findLowestDiffEnd(range, i, minLength);
            // A figure standing still would match itself almost perfectly, so such a range must
            // also pass minMotion. If a start's closest end fails that test, its other ends are
            // not tried.
            if (diff < bestScore && averageMotion(range, i, end - i + 1) > minMotion) {
                bestStart = i;
                bestEnd = end;
                bestScore = diff;
            }
        }
    }
    // Steps are turned back into motion frames: with firstMotion 100, steps 5 to 25 become 105 to
    // 125.
    return {firstMotion + bestStart, firstMotion + bestEnd, bestScore};
}

} // namespace MocapUtil
