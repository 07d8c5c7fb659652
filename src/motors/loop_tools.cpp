/*
 * Turns motion a clip already has into loops, repeats and fresh curve keys. On the main path,
 * makeAnimationLoop has loopBoneCacheManager sample the baked cache, take its range from loopRange
 * and crossfade each bone through blendLoopSamples, and then hands that cache to convertMotorToFK.
 * Clips of FK motors alone, and clips converted without a blend, have their curve ends closed by
 * closeMotorCurveLoops instead. Repeating a stretch, keying a captured pose and refitting a curve
 * are separate entry points that work directly on a motor's named curves and skip those that are
 * not key curves.
 */
#include "motors/loop_tools.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/glm.hpp>

#include "foundation/chain_solvers.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "scene/physics_frame.h"

namespace {

// The blend must span more frames than this.
constexpr int32_t kMinBlendSpan = 10;

using boneSample = std::pair<glm::vec4, glm::vec4>;

// The bone's samples startFrame..endFrame (index f - startFrame) crossfaded into its first
// frames over blendStart..endFrame; the loop's frames are loopStart..endFrame.
std::vector<boneSample> blendLoopSamples(const std::vector<boneSample>& source, int32_t startFrame,
                                         int32_t endFrame, int32_t blendStart, int32_t loopStart)
{
    // Both lambdas take clip frame numbers: at counts from startFrame into the source, slot from
    // loopStart into the result, so the loops below can stay in one frame numbering.
    const auto at = [&](int32_t f) { return source[size_t(f - startFrame)]; };
    std::vector<boneSample> loop(size_t(endFrame - loopStart + 1));
    const auto slot = [&](int32_t f) -> boneSample& { return loop[size_t(f - loopStart)]; };
    // Never zero for a range loopRange accepted, since it demands more than kMinBlendSpan frames
    // here.
    const float span = float(endFrame - blendStart);
    // With frames 0..99 and blendStart 80, frame 80 has x = 0 and is purely source frame 80, while
    // frame 99 has x = 1 and is purely source frame 19. The loop then restarts at frame 20, the
    // source's next frame, which is why the seam does not jump.
    for (int32_t f = blendStart; f <= endFrame; ++f) {
        const float x = float(f - blendStart) / span;
        const boneSample& late = at(f);
        const boneSample& early = at(f + startFrame - blendStart);
        slot(f) = {late.first * (1.0f - x) + early.first * x, late.second * (1.0f - x) + early.second * x};
    }
    // Frames ahead of the blend are plain copies. The source's frames before loopStart are not
    // copied, as they live on only inside the crossfade.
    for (int32_t f = loopStart; f < blendStart; ++f) slot(f) = at(f);
    return loop;
}

glm::vec2 xy(const glm::vec4& v)
{
    return {v.x, v.y};
}

} // namespace

// Samples every bone over the whole source range, crossfades bone by bone, then writes the result
// frame by frame into this cache's own table. When loopRange refuses, it returns before any frame
// is set up, so a caller must look at ok before reading from the cache.
loopBoneCacheManager::loopBoneCacheManager(const std::unordered_map<std::string, meshBone*>& bonesMap,
                                           meshBoneCacheManager& sourceCache, int32_t startFrame, int32_t endFrame,
                                           int32_t blendStartFrame, int32_t& loopStart, int32_t& loopEnd, bool& ok)
{
    ok = false;
    if (!meshBoneUtil::loopRange(startFrame, endFrame, blendStartFrame, loopStart, loopEnd)) return;
    const int32_t start = loopStart;

    initFrameRange(start, endFrame);
    // The map has no dependable order, so the names are listed once and the same index i stands
    // for the same bone in names, source and loops.
    std::vector<std::string> names;
    for (const auto& entry : bonesMap) names.push_back(entry.first);
    std::vector<std::vector<boneSample>> source(names.size());
    // Sampling starts at startFrame and not at loopStart, because the frames cut from the loop are
    // the ones the blend fades into.
    for (int32_t f = startFrame; f <= endFrame; ++f) {
        const auto frame = sourceCache.interpolateBonesAtTime(names, float(f));
        for (size_t i = 0; i < names.size(); ++i) source[i].push_back(frame[i]);
    }
    std::vector<std::vector<boneSample>> loops;
    for (const auto& samples : source) {
        loops.push_back(blendLoopSamples(samples, startFrame, endFrame, blendStartFrame, start));
    }
    // The table is indexed by frameIndexForTime, while the blended samples count from the loop's
    // first frame; hence the two different indices for one f.
    FrameTable& table = getFrameCaches();
    for (int32_t f = start; f <= endFrame; ++f) {
        std::vector<meshBoneCache>& slot = table[size_t(frameIndexForTime(f))];
        slot.clear();
        for (size_t i = 0; i < names.size(); ++i) {
            meshBoneCache entry(names[i]);
            entry.worldStartPt = loops[i][size_t(f - start)].first;
            entry.worldEndPt = loops[i][size_t(f - start)].second;
            slot.push_back(entry);
        }
    }
    // Done last, once each frame of the range has its entries.
    markAllFramesReady();
    ok = true;
}

namespace meshBoneUtil {

// Both outputs are set to the full range first, so a refusal still leaves the caller with usable
// values.
bool loopRange(int32_t startFrame, int32_t endFrame, int32_t blendStartFrame, int32_t& loopStart, int32_t& loopEnd)
{
    loopStart = startFrame;
    loopEnd = endFrame;
    if (!(blendStartFrame < endFrame - kMinBlendSpan)) return false;
    // The blend uses up as many frames at the head as it covers at the tail. For 0..99 with
    // blendStartFrame 80 that is 20 frames, 0..19, and the loop starts at 0 + 99 + 1 - 80 = 20.
    const int32_t start = startFrame + endFrame + 1 - blendStartFrame;
    // At least two frames must remain. For 0..99, a blendStartFrame of 1 gives start 99 and is
    // refused.
    if (!(start < endFrame)) return false;
    loopStart = start;
    return true;
}

// Works in three stages: refuse while the clip is still untouched, convert each motor, then close
// the curve ends if nothing was blended. A clip without motors counts as done.
bool makeAnimationLoop(fkConversionTarget& clip, int32_t blendFrames, float detail)
{
    if (!clip.manager || !clip.posed || !clip.cache) return false;
    const std::vector<meshBonesMotor*> motors = clip.manager->getMotors();
    if (motors.empty()) return true;
    const bool allFK = std::all_of(motors.begin(), motors.end(),
                                   [](meshBonesMotor* m) { return dynamic_cast<meshFKMotor*>(m) != nullptr; });
    if (allFK) {
        for (meshBonesMotor* motor : motors) closeMotorCurveLoops(*motor, float(clip.startFrame), float(clip.endFrame));
        return true;
    }
    // Conversion reads the motion from the cache, so this must be settled before the clip or its
    // motors are changed.
    if (!isCacheBakedOver(*clip.cache, clip.startFrame, clip.endFrame)) return false;

    int32_t loopStart = clip.startFrame, loopEnd = clip.endFrame;
    bool ok = false;
    // With blendFrames at 0 or below, the blend start is not before endFrame, loopRange refuses
    // and this cache stays unused; ok therefore only matters when a blend was asked for.
    loopBoneCacheManager loop(clip.posed->getBonesMap(), *clip.cache, clip.startFrame, clip.endFrame,
                              clip.endFrame - blendFrames, loopStart, loopEnd, ok);
    const bool blended = blendFrames > 0;
    if (blended && !ok) return false;
    // Without a blend the range stays as it is.
    if (blended) {
        // Set before the conversions, which receive the clip along with a loop cache that covers
        // only these frames.
        clip.startFrame = loopStart;
        clip.endFrame = loopEnd;
    }

    // Ids are collected up front and looked up again before each conversion, since converting
    // changes the set of motors the manager holds and a stored pointer could go stale.
    std::vector<int32_t> ids;
    for (const meshBonesMotor* motor : motors) ids.push_back(motor->id);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (meshBonesMotor* motor = clip.manager->findMotorById(*it)) {
            convertMotorToFK(clip, motor, blended ? &loop : clip.cache, false, detail);
        }
    }
    if (!blended) {
        // The manager is asked anew here, because the list taken at the top predates the
        // conversions.
        for (meshBonesMotor* motor : clip.manager->getMotors()) {
            closeMotorCurveLoops(*motor, float(clip.startFrame), float(clip.endFrame));
        }
    }
    return true;
}

void closeMotorCurveLoops(meshBonesMotor& motor, float startFrame, float endFrame)
{
    for (auto& [name, curve] : motor.interpolators) {
        if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) keyed->blendLoopEnds(startFrame, endFrame);
    }
}

// Takes a snapshot of each curve's stretch first and writes the copies afterwards, so that no copy
// is read back as source. With startFrame 10, endFrame 30 and repeatCount 2, the passes begin at
// frames 10, 30 and 50.
bool repeatMotorCurveRange(int32_t repeatCount, float startFrame, float endFrame,
                           const std::vector<meshBonesMotor*>& motors, int32_t rangeStart, int32_t rangeEnd)
{
    const int32_t first = int32_t(startFrame);
    const int32_t last = int32_t(endFrame);
    if (!(startFrame < endFrame) || motors.empty() || first < rangeStart || last < rangeStart || first > rangeEnd ||
        last > rangeEnd || repeatCount < 1) {
        return false;
    }
    const int32_t span = int32_t(endFrame - startFrame);

    // Per curve: frame offset from the start -> value, the last point of a frame winning.
    std::vector<std::pair<bezierPathSplineInterpolator*, std::map<int32_t, float>>> snapshot;
    for (meshBonesMotor* motor : motors) {
        for (auto& [name, curve] : motor->interpolators) {
            auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve);
            if (!keyed) continue;
            // A curve keyed past the stretch would be overwritten by the copies; it is left alone.
            const auto& points = keyed->getPoints();
            if (std::any_of(points.begin(), points.end(), [&](const glm::vec2& p) { return int32_t(p.x) > last; })) {
                continue;
            }
            // Gives the stretch a key at its very start, so each copy begins from a definite value
            // even if the curve had no key there.
            keyed->keyCurrentValueAtFrame(startFrame);
            std::map<int32_t, float> entries;
            for (const glm::vec2& p : keyed->getPoints()) {
                const int32_t t = int32_t(p.x);
                if (t >= first && t <= last) entries[t - first] = p.y;
            }
            // The end value is sampled from the curve, so a copy closes properly even when no key
            // sits on endFrame.
            if (!keyed->getPoints().empty()) entries[span] = keyed->valueAtStep(endFrame);
            snapshot.emplace_back(keyed, std::move(entries));
        }
    }

    int32_t offset = first;
    // Pass 0 rewrites the original stretch. Neighbouring passes share a frame: in the example
    // above, frame 30 is set to the end value by pass 0 and then to the start value by pass 1,
    // which is the one written last.
    for (int32_t pass = 0; pass <= repeatCount; ++pass) {
        for (int32_t i = offset; i <= offset + span; ++i) {
            // Copies are clipped frame by frame, so the last one may be cut off partway.
            if (i < rangeStart || i > rangeEnd) continue;
            for (auto& [curve, entries] : snapshot) {
                auto found = entries.find(i - offset);
                if (found != entries.end()) curve->setKey(float(i), found->second);
            }
        }
        offset += span;
    }
    for (auto& entry : snapshot) entry.first->rebuildCurve();
    return true;
}

void applyCapturedPoseToFK(const capturedPose& pose, float frame, meshBone* root, meshBonesMotorManager& manager)
{
    if (root) applyCapturedPoseToFKBone(root, nullptr, manager, pose, frame);
}

// Depends only on rest positions and the captured pose, never on keys already written, so children
// may be handled before their parent's keys are set.
void applyCapturedPoseToFKBone(meshBone* bone, meshBone* parent, meshBonesMotorManager& manager,
                               const capturedPose& pose, float frame)
{
    const std::vector<meshBonesMotor*> holding = manager.getMotorsWithBone(bone);
    auto* motor = holding.empty() ? nullptr : dynamic_cast<meshFKMotor*>(holding.front());
    const auto captured = pose.find(bone->getTagId());
    // Returning ahead of the recursion is what leaves out the whole subtree.
    if (!motor || captured == pose.end()) return;

    for (meshBone* child : bone->getChildren()) applyCapturedPoseToFKBone(child, bone, manager, pose, frame);

    const glm::vec2 restStart = xy(bone->getWorldRestStartPt());
    const glm::vec2 restEnd = xy(bone->getWorldRestEndPt());
    const auto [poseStart, poseEnd] = captured->second;
    const auto parentCaptured = parent ? pose.find(parent->getTagId()) : pose.end();
    glm::vec2 restS, restE, poseS, poseE;
    // In the recursion the parent is always captured, since it would have returned above
    // otherwise. The other branch thus serves the root, or a direct call with a parent the pose
    // lacks.
    if (parent && parentCaptured != pose.end()) {
        const glm::vec2 parentRestStart = xy(parent->getWorldRestStartPt());
        const glm::vec2 parentRestEnd = xy(parent->getWorldRestEndPt());
        const auto [parentStart, parentEnd] = parentCaptured->second;
        restS = physicsFrame::pointInSegmentFrame(parentRestStart, parentRestEnd, restStart);
        restE = physicsFrame::pointInSegmentFrame(parentRestStart, parentRestEnd, restEnd);
        poseS = physicsFrame::pointInSegmentFrame(parentStart, parentEnd, poseStart);
        poseE = physicsFrame::pointInSegmentFrame(parentStart, parentEnd, poseEnd);
    } else {
        // Without a parent the FK motor places the bone in world space from its rest.
        restS = restStart;
        restE = restEnd;
        poseS = poseStart;
        poseE = poseEnd;
    }
    // Only the angle is taken; the scale that comes with it is dropped, so a stretched bone is
    // keyed by turn and offset alone.
    const float angle = angleAndScaleBetween(glm::vec3(restS, 0.0f), glm::vec3(restE, 0.0f),
                                             glm::vec3(poseS, 0.0f), glm::vec3(poseE, 0.0f))
                            .first;
    // For a root resting at (1, 2) and posed at (4, 6) this gives posX 3 and posY 4.
    const glm::vec2 offset = poseS - restS;
    const auto setKey = [&](const char* name, float value) {
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name))) {
            curve->setKey(frame, value);
        }
    };
    setKey("angle", angle);
    setKey("posX", offset.x);
    setKey("posY", offset.y);
}

void refitCurveFromSamples(int32_t startFrame, int32_t endFrame, bezierPathSplineInterpolator& curve, bool smooth,
                           float detail, float smoothHalfWidth, float smoothBase)
{
    std::vector<float> values;
    // Frames are multiplied by the curve's step to get the time valueAt expects, while the samples
    // below keep plain frame numbers.
    for (int32_t f = startFrame; f <= endFrame; ++f) values.push_back(curve.valueAt(float(f) * curve.step));
    // Smooths in place: values is both input and output.
    if (smooth) VectorUtil::smoothExponential(smoothBase, values, values, int(smoothHalfWidth));
    std::vector<glm::vec2> samples;
    for (size_t i = 0; i < values.size(); ++i) samples.emplace_back(float(startFrame + int32_t(i)), values[i]);
    replaceCurvePoints(curve, fitSamplesAtDetail(samples, detailToTolerances(detail, 1.1920929e-07f)));
}

} // namespace meshBoneUtil
