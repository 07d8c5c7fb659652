/*
 * Samples baked bone poses, measures each chain bone's turn and shift against a reference pose,
 * and writes the fitted results as keys of FK motors. convertAllMotorsToFK hands motors one at a
 * time to convertMotorToFK, which checks its input, installs the new motors and then calls
 * bakeFKCurvesFromCache to fill their curves. The bake reads all its samples before it touches a
 * curve, then makes one pass for angles and one for positions. Both passes share the same chain
 * records, which hold a single frame's pose at a time.
 */
#include "motors/fk_bake.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <glm/glm.hpp>

#include "foundation/bezier_fit.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_free_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"
#include "scene/physics_frame.h"

namespace meshBoneUtil {

namespace {

// Angle jumps larger than this within two frames are sampling glitches, not motion.
constexpr float kGlitchDegrees = 42.0f;
// The bake makes one sample per frame, so its neighbours always pass this test; it matters for
// samples further apart, where a large turn may be real motion.
constexpr float kGlitchFrames = 2.0f;

// A chain element's rest geometry and its pose at the frame being read.
struct chainRecord {
    // The local rest points serve free FK angles only; the world rest points serve everything
    // measured against a predecessor or against the bone's own rest pose.
    glm::vec3 localRestStart{0.0f}, localRestEnd{0.0f};
    glm::vec3 worldRestStart{0.0f}, worldRestEnd{0.0f};
    glm::vec3 curStart{0.0f}, curEnd{0.0f};
    // In the previous element's rest segment (along, across).
    glm::vec2 restStartInParent{0.0f}, restEndInParent{0.0f};
};

// In the frame of the segment s -> e; a segment without length is read along +x, so that a
// bone that collapses to a point still gives finite keys.
glm::vec2 inSegmentFrame(const glm::vec3& s, const glm::vec3& e, const glm::vec3& p)
{
    // Only x and y take part; depth is dropped here.
    return physicsFrame::pointInSegmentFrame(glm::vec2(s), glm::vec2(e), glm::vec2(p));
}

glm::vec3 fromSegmentFrame(const glm::vec3& s, const glm::vec3& e, const glm::vec2& local)
{
    // The two-dimensional result takes its depth from the segment's start.
    return glm::vec3(physicsFrame::pointFromSegmentFrame(glm::vec2(s), glm::vec2(e), local), s.z);
}

glm::vec3 xyz(const glm::vec4& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

// Drops both samples on either side of a jump of more than 42 degrees within two frames; the
// first and last samples stay.
std::vector<glm::vec2> dropAngleGlitches(const std::vector<glm::vec2>& samples)
{
    // Neighbours are looked up in the input, not in what was kept, so dropping one sample does not
    // change the verdict on the next. Values 0, 0, 90, 90 on frames 1 to 4 keep only frames 1 and
    // 4, which leaves the fit a ramp instead of a step.
    std::vector<glm::vec2> kept;
    const size_t n = samples.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 1 < n) {
            const glm::vec2 &prev = samples[i - 1], &cur = samples[i], &next = samples[i + 1];
            const bool jumpBefore =
                std::abs(cur.y - prev.y) > kGlitchDegrees && std::abs(cur.x - prev.x) <= kGlitchFrames;
            const bool jumpAfter =
                std::abs(cur.x - next.x) <= kGlitchFrames && std::abs(cur.y - next.y) > kGlitchDegrees;
            if (jumpBefore || jumpAfter) continue;
        }
        kept.push_back(samples[i]);
    }
    return kept;
}

bezierPathSplineInterpolator* keyCurveOf(meshBonesMotor* motor, const char* name)
{
    // Null when the motor has no such curve or one of another type; callers then leave that
    // motor's keys alone.
    return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
}

// The first motor holding the bone when it is an FK or free FK motor; null otherwise.
meshBonesMotor* fkMotorOf(meshBonesMotorManager& manager, const meshBone* bone)
{
    const std::vector<meshBonesMotor*> holding = manager.getMotorsWithBone(bone);
    if (holding.empty()) return nullptr;
    meshBonesMotor* first = holding.front();
    if (!dynamic_cast<meshFKMotor*>(first) && !dynamic_cast<meshFreeFKMotor*>(first)) return nullptr;
    return first;
}

} // namespace

fitTolerances detailToTolerances(float detail, float floor)
{
    // Falls from 2 at detail 0 through 1 at detail 50 to 0 at detail 100.
    const float n = 1.0f - (2.0f * detail / 100.0f - 1.0f);
    fitTolerances out;
    if (detail < 50.0f) {
        // Below 50 the tolerance grows much faster, to drop keys: detail 25 gives 0.5 + 1.5 * 0.01
        // = 0.515, with a fit error of 0.3. Detail 75 takes the other branch and gives 0.005 and
        // 0.1.
        out.simplification = (50.0f - detail) / 50.0f + (1.0f - ((50.0f - detail) - 50.0f) / 50.0f) * 0.01f;
    } else {
        out.simplification = 0.01f * n;
    }
    out.fitError = 0.2f * n;
    // Detail 100 makes both tolerances 0, so both become the floor. The negated test also catches
    // a value that is not a number.
    if (!(out.simplification > 0.0f)) out.simplification = floor;
    if (!(out.fitError > 0.0f)) out.fitError = floor;
    return out;
}

std::vector<glm::vec2> fitSamplesAtDetail(const std::vector<glm::vec2>& samples, const fitTolerances& tolerances)
{
    if (samples.size() < 2) return samples;
    return fitBezierToSamples(samples, tolerances.simplification, tolerances.fitError);
}

void replaceCurvePoints(bezierPathSplineInterpolator& curve, const std::vector<glm::vec2>& points)
{
    if (points.empty()) return;
    curve.points = points;
    curve.rebuildCurve();
}

bool isCacheBakedOver(const meshBoneCacheManager& cache, int32_t startFrame, int32_t endFrame)
{
    // The range is checked first, so single frames are only asked about within the cache's own
    // start and end.
    if (cache.getFrameCaches().empty() || startFrame < cache.getStartTime() || endFrame > cache.getEndTime()) {
        return false;
    }
    for (int32_t f = startFrame; f <= endFrame; ++f) {
        if (!cache.isFrameReady(f)) return false;
    }
    return true;
}

void bakeFKCurvesFromCache(int32_t startFrame, int32_t endFrame, meshBone* referenceBone,
                           const std::vector<meshBone*>& chainList, meshBoneCacheManager& cache,
                           meshBonesMotorManager& manager, float detail, bool useFreeFK)
{
    const size_t count = chainList.size();
    // Element 0 is only the reference, so a chain needs at least one more element to have anything
    // to key.
    if (count < 2 || endFrame < startFrame) return;
    const int32_t frames = endFrame - startFrame + 1;

    // Sampling: the cache per distinct bone name and frame.
    std::vector<std::string> names;
    // Maps chain positions to distinct names. A parentless first bone appears twice, as reference
    // and as itself: root, root, child gives the names root, child and the map 0, 0, 1.
    std::vector<size_t> nameOf(count);
    for (size_t k = 0; k < count; ++k) {
        const std::string& name = chainList[k]->getName();
        auto it = std::find(names.begin(), names.end(), name);
        nameOf[k] = size_t(it - names.begin());
        if (it == names.end()) names.push_back(name);
    }
    std::vector<std::vector<std::pair<glm::vec4, glm::vec4>>> sampled(static_cast<size_t>(frames));
    for (int32_t f = startFrame; f <= endFrame; ++f) {
        // The first frame is read one frame on when there is more than one.
        const float t = (f == startFrame && endFrame > startFrame) ? float(startFrame + 1) : float(f);
        // Over frames 10 to 20, slot 0 thus holds the pose of frame 11, yet its key is still
        // placed at frame 10.
        sampled[size_t(f - startFrame)] = cache.interpolateBonesAtTime(names, t);
    }

    // Rest geometry.
    std::vector<chainRecord> records(count);
    for (size_t k = 0; k < count; ++k) {
        meshBone* bone = chainList[k];
        chainRecord& r = records[k];
        r.localRestStart = xyz(bone->getLocalRestStartPt());
        r.localRestEnd = xyz(bone->getLocalRestEndPt());
        r.worldRestStart = xyz(bone->getWorldRestStartPt());
        r.worldRestEnd = xyz(bone->getWorldRestEndPt());
        // Element 0 has no predecessor, so its parent-relative fields stay zero and are never
        // read.
        if (k > 0) {
            const chainRecord& p = records[k - 1];
            r.restStartInParent = inSegmentFrame(p.worldRestStart, p.worldRestEnd, r.worldRestStart);
            r.restEndInParent = inSegmentFrame(p.worldRestStart, p.worldRestEnd, r.worldRestEnd);
        }
    }
    // Overwrites the current pose in every record, so it must run before any measurement for that
    // frame.
    const auto loadFrame = [&](int32_t f) {
        const auto& frame = sampled[size_t(f - startFrame)];
        for (size_t k = 0; k < count; ++k) {
            records[k].curStart = xyz(frame[nameOf[k]].first);
            records[k].curEnd = xyz(frame[nameOf[k]].second);
        }
    };
    // A chain's first bone without a parent stands in for its own reference.
    const auto isOwnReference = [&](size_t k) { return chainList[k] == referenceBone; };

    // Angles.
    std::vector<std::vector<glm::vec2>> angles(count), posX(count), posY(count);
    for (int32_t f = startFrame; f <= endFrame; ++f) {
        loadFrame(f);
        for (size_t k = 1; k < count; ++k) {
            const chainRecord& r = records[k];
            float angle = 0.0f;
            if (useFreeFK) {
                angle = angleAndScaleBetween(r.localRestStart, r.localRestEnd, r.curStart, r.curEnd).first;
            } else if (isOwnReference(k)) {
                // Measured against its world rest segment, which is what the FK motor turns for a
                // bone without a parent.
                angle = angleAndScaleBetween(r.worldRestStart, r.worldRestEnd, r.curStart, r.curEnd).first;
            } else {
                // Where the rest relation to the parent puts the bone in the parent's frame now.
                const chainRecord& p = records[k - 1];
                // With a parent resting from (0,0) to (10,0) and a child from (10,0) to (20,0), a
                // parent now standing from (0,0) to (0,10) puts the expected child at (0,10) to
                // (0,20). A child found there gets angle 0: only its own turn is keyed, not the
                // parent's.
                const glm::vec3 expectedStart = fromSegmentFrame(p.curStart, p.curEnd, r.restStartInParent);
                const glm::vec3 expectedEnd = fromSegmentFrame(p.curStart, p.curEnd, r.restEndInParent);
                angle = angleAndScaleBetween(expectedStart, expectedEnd, r.curStart, r.curEnd).first;
            }
            std::vector<glm::vec2>& list = angles[k];
            if (f > startFrame && !list.empty()) {
                const float previous = list.back().y;
                // Continues from the previous angle by the shortest turn, so going from 170 to
                // -170 degrees is stored as 190. Without this, the wrap would look like a 340
                // degree jump and be dropped as a glitch.
                angle = previous + VectorUtil::radToDeg(VectorUtil::angleDifference(
                                       VectorUtil::degToRad(previous), VectorUtil::degToRad(angle)));
            }
            list.emplace_back(float(f), angle);
        }
    }

    const fitTolerances tolerances = detailToTolerances(detail);
    for (size_t k = 1; k < count; ++k) {
        meshBonesMotor* motor = fkMotorOf(manager, chainList[k]);
        if (!motor) continue;
        if (auto* curve = keyCurveOf(motor, "angle")) {
            // Only angles pass through the glitch filter; positions are fitted as sampled.
            replaceCurvePoints(*curve, fitSamplesAtDetail(dropAngleGlitches(angles[k]), tolerances));
        }
    }

    // Positions: each element measured in the frame its predecessor stands in at that frame.
    for (int32_t f = startFrame; f <= endFrame; ++f) {
        loadFrame(f);
        for (size_t k = 1; k < count; ++k) {
            const chainRecord& r = records[k];
            glm::vec2 offset;
            if (useFreeFK) {
                // Free FK keys the start point itself, with no rest position taken off.
                offset = glm::vec2(r.curStart);
            } else if (isOwnReference(k)) {
                offset = glm::vec2(r.curStart - r.worldRestStart);
            } else {
                const chainRecord& p = records[k - 1];
                // Taking off the rest offset makes the key zero while the bone keeps its rest
                // place relative to its predecessor, however the predecessor moves.
                offset = inSegmentFrame(p.curStart, p.curEnd, r.curStart) - r.restStartInParent;
            }
            posX[k].emplace_back(float(f), offset.x);
            posY[k].emplace_back(float(f), offset.y);
        }
    }
    for (size_t k = 1; k < count; ++k) {
        meshBonesMotor* motor = fkMotorOf(manager, chainList[k]);
        if (!motor) continue;
        auto* x = keyCurveOf(motor, "posX");
        auto* y = keyCurveOf(motor, "posY");
        // Both curves must exist before either is written, so x and y are replaced together or not
        // at all.
        if (!x || !y) continue;
        replaceCurvePoints(*x, fitSamplesAtDetail(posX[k], tolerances));
        replaceCurvePoints(*y, fitSamplesAtDetail(posY[k], tolerances));
    }
}

bool convertMotorToFK(const fkConversionTarget& clip, meshBonesMotor* motor, meshBoneCacheManager* cache,
                      bool useFreeFK, float detail)
{
    meshBoneCacheManager* source = cache ? cache : clip.cache;
    // Every check comes before the install, so a refusal here leaves the rig and its motors as
    // they were.
    if (!motor || !clip.manager || !clip.posed || !source || motor->getBones().empty()) return false;
    if (!isCacheBakedOver(*source, clip.startFrame, clip.endFrame)) return false;

    // A copy, because the install deletes the motor; the motor pointer is not used after that.
    const std::vector<meshBone*> bones = motor->getBones();
    meshBone* first = bones.front();
    // For a parentless first bone the chain starts with that bone twice, which the bake recognises
    // by comparing element 1 with the reference.
    meshBone* reference = first->getParent() ? first->getParent() : first;
    std::vector<meshBone*> chainList;
    chainList.reserve(bones.size() + 1);
    chainList.push_back(reference);
    chainList.insert(chainList.end(), bones.begin(), bones.end());

    std::string message;
    if (!installMotorWithConditions(float(clip.startFrame), clip.manager, bones,
                                    useFreeFK ? "meshFreeFKMotor" : "meshFKMotor", message)) {
        return false;
    }
    clip.posed->resetToWorldRestPts();
    clip.manager->sortMotorsByHierarchy(*clip.posed);
    // Must follow the install, since the bake only writes to motors it finds holding the bones.
    bakeFKCurvesFromCache(clip.startFrame, clip.endFrame, reference, chainList, *source, *clip.manager, detail,
                          useFreeFK);
    return true;
}

bool convertAllMotorsToFK(const fkConversionTarget& clip, bool useFreeFK, float detail)
{
    // Tested once up front, so an unusable cache stops the pass before the first motor is
    // replaced.
    if (!clip.manager || !clip.cache || !isCacheBakedOver(*clip.cache, clip.startFrame, clip.endFrame)) {
        return false;
    }
    // By id: a motor an earlier conversion of this pass deleted is gone, and its address may
    // already hold a new one.
    std::vector<int32_t> ids;
    for (const meshBonesMotor* motor : clip.manager->getMotors()) ids.push_back(motor->id);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        meshBonesMotor* motor = clip.manager->findMotorById(*it);
        if (!motor) continue;
        // Only FK motors are skipped; a free FK motor is still converted to FK here.
        if (!useFreeFK && dynamic_cast<meshFKMotor*>(motor)) continue;
        // The null cache selects the clip's own. The result is not looked at: a motor whose
        // install is refused stays, and the pass goes on to the next.
        convertMotorToFK(clip, motor, nullptr, useFreeFK, detail);
    }
    return true;
}

} // namespace meshBoneUtil
