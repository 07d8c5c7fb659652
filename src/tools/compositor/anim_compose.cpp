/*
 * Turns the project's clips into one composed animation and bakes it into a motor manager as FK
 * motors. sourceClipBake makes each clip live in turn and records its caches and plain FK curves
 * as a dataClip; makeBlendNode wraps that with a default fade window, and composeBlendNodes folds
 * the nodes left to right into one bone cache, joining or cross-fading them.
 * bakeCompositionIntoClip then installs motors on a posed character, converts them from that cache
 * and can splice the source FK curves back in. Baking works through the engine's shared active
 * clip, so that clip has to be restored before anything else relies on it.
 */
#include "tools/compositor/anim_compose.h"

#include "document/clip_operations.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/fk_bake.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"
#include "runtime/mesh_bone_export_packet.h"
#include "state/engine_state.h"
#include "state/pose_cache_bakes.h"

#include <algorithm>
#include <typeinfo>

namespace engine_state = tvk::engine_state;

namespace AnimCompose {

namespace {

// Returns a fresh curve even for a null source, so a newly constructed fkCurveSet has no null
// curve and shares none with the object it was copied from.
std::unique_ptr<bezierPathSplineInterpolator> copyFKCurve(const bezierPathSplineInterpolator* source)
{
    auto curve = std::make_unique<bezierPathSplineInterpolator>(0.0f, 0.0f);
    if (source) curve->copyFrom(*source);
    return curve;
}

// Each name here must be one that fkCurveSet::curveNamed answers, because bakeCompositionIntoClip
// dereferences its result without a check.
const char* const kComposeFKCurveNames[] = {"angle", "posX", "posY"};

// A cache of count frames from 0, every frame filled by fill(frame, entries) and ready.
template <typename Fill> meshBoneCacheManager makeComposedCache(int count, Fill&& fill)
{
    // A count of zero or less gives back this default cache, which callers read as nothing
    // composed.
    meshBoneCacheManager out;
    if (count <= 0) return out;
    out.initFrameRange(0, count - 1);
    auto& frames = out.getFrameCaches();
    for (int f = 0; f < count; ++f)
        fill(f, frames[size_t(f)]);
    // Frames are marked ready only after the loop has filled them all.
    out.markAllFramesReady();
    return out;
}

// The clip's range from the clip list; the global range for a clip the list lacks.
std::pair<int32_t, int32_t> sourceClipRange(const std::string& name)
{
    if (const meshAnimClip* clip = engine_state::findAnimClip(name)) return {clip->start_time, clip->end_time};
    return engine_state::getGlobalTimeRange();
}

// The live clip baked over its range on a character of its own, bound to its managers as the
// canvas binds them.
dataClip bakeLiveSourceClip(const std::string& name)
{
    // Expects the named clip to be the live one already: the name picks the range and labels the
    // result, while the motion and curves come from the engine's current managers.
    dataClip clip;
    clip.name = name;
    const auto [first, last] = sourceClipRange(name);
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
    // No character to link back: the clips switch under the canvas's, which is rebuilt after.
    AppSideUtil::bakeCachesWithTemporaryPose(nullptr, first, last, &boneCache, &displacementCache, &uvWarpCache,
                                             &opacityCache);
    meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager();
    const meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!bones || !rig || !rig->getRootBone()) {
        // No rig: an empty clip keeps the list in step with the project's clips.
        clip.packet = std::make_unique<meshBoneExportPacket>(meshBoneCacheManager(), meshDisplacementCacheManager(),
                                                             meshUVWarpCacheManager(), meshOpacityCacheManager(),
                                                             name, first, last);
        return clip;
    }
    clip.packet = std::make_unique<meshBoneExportPacket>(boneCache, displacementCache, uvWarpCache, opacityCache,
                                                         name, first, last);

    // Free FK and every other kind are left out: only plain FK knots can be spliced back.
    for (meshBonesMotor* motor : bones->getMotors()) {
        // typeid matches the exact class, so motors derived from meshFKMotor are skipped too,
        // which a dynamic_cast would let through.
        if (typeid(*motor) != typeid(meshFKMotor) || motor->getBones().empty()) continue;
        // Null when the motor has no such curve or holds it in another interpolator type; a motor
        // missing any of the three is left out whole.
        const auto curve = [motor](const char* curveName) {
            return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(curveName));
        };
        if (!curve("angle") || !curve("posX") || !curve("posY")) continue;
        // The first bone's name is the key by which bakeCompositionIntoClip later finds the motor
        // to receive these curves.
        clip.fkCurves.emplace_back(*curve("angle"), *curve("posX"), *curve("posY"),
                                   motor->getBones().front()->getName());
    }
    return clip;
}

} // namespace

// ---- fkCurveSet ----

fkCurveSet::fkCurveSet() : angle(copyFKCurve(nullptr)), posX(copyFKCurve(nullptr)), posY(copyFKCurve(nullptr)) {}

fkCurveSet::fkCurveSet(const bezierPathSplineInterpolator& angleCurve, const bezierPathSplineInterpolator& xCurve,
                       const bezierPathSplineInterpolator& yCurve, std::string bone)
    : angle(copyFKCurve(&angleCurve)), posX(copyFKCurve(&xCurve)), posY(copyFKCurve(&yCurve)), boneName(std::move(bone))
{
}

fkCurveSet::fkCurveSet(const fkCurveSet& other)
    : angle(copyFKCurve(other.angle.get())), posX(copyFKCurve(other.posX.get())), posY(copyFKCurve(other.posY.get())),
      boneName(other.boneName)
{
}

fkCurveSet& fkCurveSet::operator=(const fkCurveSet& other)
{
    // The copy is made first and then moved in, so this calls the move assignment rather than
    // itself, and the old curves stay in place until the copy is complete.
    if (this != &other) *this = fkCurveSet(other);
    return *this;
}

fkCurveSet::fkCurveSet(fkCurveSet&&) noexcept = default;
fkCurveSet& fkCurveSet::operator=(fkCurveSet&&) noexcept = default;
fkCurveSet::~fkCurveSet() = default;

// The set keeps ownership of the returned curve; a name other than the three gives null.
bezierPathSplineInterpolator* fkCurveSet::curveNamed(const std::string& curveName) const
{
    if (curveName == "angle") return angle.get();
    if (curveName == "posX") return posX.get();
    if (curveName == "posY") return posY.get();
    return nullptr;
}

// ---- Source bake ----

sourceClipBake::sourceClipBake() : activeClip(engine_state::getActiveClipName())
{
    // The names are copied before the first switch, so the steps follow a fixed list whatever the
    // switching does to the engine's own.
    for (const meshAnimClip& clip : engine_state::getAnimClips())
        names.push_back(clip.getName());
}

// Covers a bake dropped partway, which would otherwise leave the last baked clip active; after a
// finished bake this does nothing.
sourceClipBake::~sourceClipBake()
{
    restoreActiveClip();
}

// Bakes one clip per call, so a caller can redraw between clips. It returns true for each clip
// handled and false once none is left: three clips give true three times, then false. A clip that
// cannot be switched to still adds an entry, with empty caches and the range 0 to 0, so the
// results stay in step with the names.
bool sourceClipBake::step(const progressCallback& progress)
{
    if (isDone()) {
        restoreActiveClip();
        return false;
    }
    const std::string& name = names[next];
    if (progress) progress("Computing " + name);
    // A canvas bake must not write into the managers about to be replaced.
    meshBoneUtil::cancelCacheBakes();
    // The first switch stores the active clip's unsaved edits; nothing changes them after.
    if (engine_state::switchAnimClip(name, next == 0))
        clips.push_back(bakeLiveSourceClip(name));
    else
        clips.push_back(dataClip{std::make_unique<meshBoneExportPacket>(
                                     meshBoneCacheManager(), meshDisplacementCacheManager(), meshUVWarpCacheManager(),
                                     meshOpacityCacheManager(), name, 0, 0),
                                 name, {}});
    ++next;
    // The last clip's step restores the active clip at once, without waiting for the call that
    // returns false.
    if (isDone()) restoreActiveClip();
    return true;
}

void sourceClipBake::restoreActiveClip()
{
    // With next at 0 no step has completed and there is nothing to switch back; the restored flag
    // makes the repeated calls from step and the destructor harmless.
    if (restored || next == 0) return;
    restored = true;
    meshBoneUtil::cancelCacheBakes();
    // False because the first switch has already stored the user's edits.
    engine_state::switchAnimClip(activeClip, false);
}

std::vector<dataClip> bakeSourceClips(const std::function<void()>& done, const progressCallback& progress)
{
    sourceClipBake bake;
    while (bake.step(progress)) {
    }
    std::vector<dataClip> clips = bake.takeClips();
    // Runs after the last step has put the active clip back, so the callback sees the user's own
    // clip live.
    if (done) done();
    return clips;
}

// ---- Nodes ----

blendNode makeBlendNode(const dataClip& clip)
{
    blendNode node;
    if (clip.packet) {
        node.cache = clip.packet->getBoneCache();
        node.blendEnd = clip.packet->getEndFrame();
        // The default window is the clip's last 11 frames, or the whole clip if shorter: a clip of
        // 0 to 30 fades over 20 to 30, one of 0 to 6 over 0 to 6.
        node.blendStart = std::max(clip.packet->getStartFrame(), clip.packet->getEndFrame() - 10);
    }
    node.clipName = clip.name;
    node.fkCurves = clip.fkCurves;
    return node;
}

// The first clip of that name, or null. The pointer is into the caller's vector, so it goes stale
// when that vector reallocates.
const dataClip* findDataClip(const std::string& name, const std::vector<dataClip>& clips)
{
    for (const dataClip& clip : clips)
        if (clip.name == name) return &clip;
    return nullptr;
}

void assignCompositionRanges(std::vector<blendNode>& nodes)
{
    int sum = 0;
    for (blendNode& node : nodes) {
        node.compStart = sum;
        // Adds last minus first, not the frame count, so neighbours share a boundary: clips of 0
        // to 10 and 0 to 20 get 0 to 10 and 10 to 30.
        sum += node.cache.getEndTime() - node.cache.getStartTime();
        node.compEnd = sum;
    }
}

// ---- Composition ----

int frameCount(const meshBoneCacheManager& cache)
{
    return int(cache.getFrameCaches().size());
}

std::vector<std::string> collectBoneNames(const meshBoneCacheManager& cache)
{
    std::vector<std::string> names;
    const auto& frames = cache.getFrameCaches();
    // The first frame stands for the whole cache: its entries fix both which bones are composed
    // and their order.
    if (frames.empty()) return names;
    for (const meshBoneCache& entry : frames.front())
        names.push_back(entry.name);
    return names;
}

std::vector<meshBoneCache> sampleBoneFrame(const std::vector<std::string>& names, meshBoneCacheManager& cache,
                                           float time)
{
    // Points are matched to names by index. Only the two world end points are carried over; the
    // entries' other fields keep their defaults.
    const auto points = cache.interpolateBonesAtTime(names, time);
    std::vector<meshBoneCache> frame;
    frame.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        frame.emplace_back(names[i]);
        frame.back().worldStartPt = points[i].first;
        frame.back().worldEndPt = points[i].second;
    }
    return frame;
}

meshBoneCacheManager concatBoneCaches(meshBoneCacheManager& a, meshBoneCacheManager& b)
{
    // The names come from a alone, so a bone found only in b does not reach the result.
    const std::vector<std::string> names = collectBoneNames(a);
    const int lenA = a.getEndTime() - a.getStartTime() + 1;
    const int lenB = b.getEndTime() - b.getStartTime() + 1;
    // The result is renumbered from 0. With a at 5 to 14 and b at 0 to 4 it has 15 frames: frame 9
    // samples a at 14 and frame 10 samples b at 0.
    return makeComposedCache(lenA + lenB, [&](int f, std::vector<meshBoneCache>& entries) {
        entries = f < lenA ? sampleBoneFrame(names, a, float(a.getStartTime() + f))
                           : sampleBoneFrame(names, b, float(b.getStartTime() + f - lenA));
    });
}

namespace {

enum class windowFault { none, startsBeforeA, endsAfterA, startsAfterA, longerThanB, endsBeforeStart };

// Why a cross-fade of a into b over a's frames s..e cannot be made.
windowFault crossFadeFault(const meshBoneCacheManager& a, const meshBoneCacheManager& b, int s, int e)
{
    if (s < a.getStartTime()) return windowFault::startsBeforeA;
    if (e > a.getEndTime()) return windowFault::endsAfterA;
    if (s > a.getEndTime()) return windowFault::startsAfterA;
    // Both sides are one less than a frame count, so a window may have as many frames as b but no
    // more.
    if (e - s > b.getEndTime() - b.getStartTime()) return windowFault::longerThanB;
    // A window ending before it starts has no frames to fade over.
    if (e < s) return windowFault::endsBeforeStart;
    return windowFault::none;
}

std::string framesText(int count)
{
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

// The fault in the words of the nodes' windows: from and into are the nodes, firstStart the
// earliest Start from's window can have (the first frame of what is composed before it).
std::string describeWindowFault(windowFault fault, const blendNode& from, const blendNode& into, int firstStart)
{
    // Messages quote the node's own frame numbers, the ones its Start and End are given in, not
    // positions in the composed cache.
    const std::string window = from.clipName + "'s blend frames (" + std::to_string(from.blendStart) + " - " +
                               std::to_string(from.blendEnd) + ")";
    const std::string empty = "Nothing to preview: ";
    switch (fault) {
    case windowFault::none:
        break;
    case windowFault::startsBeforeA:
        return empty + window + " start before the first frame it can fade from: set Start to " +
               std::to_string(firstStart) + " or later.";
    case windowFault::endsAfterA:
        return empty + window + " end after its last frame: set End to " + std::to_string(from.cache.getEndTime()) +
               " or earlier.";
    case windowFault::startsAfterA:
        return empty + window + " start after its last frame: set Start to " +
               std::to_string(from.cache.getEndTime()) + " or earlier.";
    case windowFault::longerThanB: {
        // With a window of 10 to 30, 21 frames, and a next clip of 16 frames, the advised Start is
        // 30 - 16 + 1 = 15, and 15 to 30 is exactly 16 frames.
        const int next = into.cache.getEndTime() - into.cache.getStartTime() + 1;
        return empty + window + " cover " + framesText(from.blendEnd - from.blendStart + 1) + ", but " +
               into.clipName + " after it has " + framesText(next) + ": set Start to " +
               std::to_string(from.blendEnd - next + 1) + " or later, or follow " + from.clipName +
               " with a longer clip.";
    }
    case windowFault::endsBeforeStart:
        return empty + window + " end before they start: set End to " + std::to_string(from.blendStart) +
               " or later.";
    }
    return {};
}

} // namespace

// Plays a up to s, fades over s to e while b already runs from its first frame, then plays the
// rest of b; frames of a past e are dropped. With a at 0 to 30, b at 0 to 20 and a window of 20 to
// 30, the result has 20 + 21 = 41 frames. A window that cannot be faded gives an empty cache.
meshBoneCacheManager blendBoneCaches(meshBoneCacheManager& a, meshBoneCacheManager& b, int s, int e)
{
    const int w = e - s;
    if (crossFadeFault(a, b, s, e) != windowFault::none) return {};
    const std::vector<std::string> names = collectBoneNames(a);
    const int head = s - a.getStartTime();
    const int lenB = b.getEndTime() - b.getStartTime() + 1;
    return makeComposedCache(head + lenB, [&](int f, std::vector<meshBoneCache>& entries) {
        if (f < head) {
            entries = sampleBoneFrame(names, a, float(a.getStartTime() + f));
            return;
        }
        const int j = f - head;
        if (j > w) {
            entries = sampleBoneFrame(names, b, float(b.getStartTime() + j));
            return;
        }
        // Dividing by w + 1 keeps t below 1 inside the window. For w = 10 it runs from 0, still
        // pure a, to 10/11, and the following frame is pure b, so no frame repeats.
        const float t = float(j) / float(w + 1);
        entries = sampleBoneFrame(names, a, float(s + j));
        // Sampled with the same names as a, so index k is the same bone in both lists.
        const std::vector<meshBoneCache> into = sampleBoneFrame(names, b, float(b.getStartTime() + j));
        for (size_t k = 0; k < entries.size(); ++k) {
            entries[k].worldStartPt = (1.0f - t) * entries[k].worldStartPt + t * into[k].worldStartPt;
            entries[k].worldEndPt = (1.0f - t) * entries[k].worldEndPt + t * into[k].worldEndPt;
        }
    });
}

// Returns an empty cache on failure and writes the reason to why if given; on success why is left
// untouched.
meshBoneCacheManager composeBlendNodes(const std::vector<blendNode>& nodes, bool noBlend, std::string* why)
{
    if (nodes.size() < 2) {
        if (why) *why = "Nothing to preview: add two clips or more to compose.";
        return {};
    }
    meshBoneCacheManager out = nodes.front().cache;
    for (size_t k = 0; k + 1 < nodes.size(); ++k) {
        meshBoneCacheManager next = nodes[k + 1].cache;
        // Plain joining ignores the blend windows, so they cannot make it fail.
        if (noBlend) {
            out = concatBoneCaches(out, next);
            continue;
        }
        // Node k's clip is the tail of out: its last frame is out's last frame.
        const int offset = out.getEndTime() - nodes[k].cache.getEndTime();
        // Moves the window from the clip's frames to out's. If out is 0 to 40 and the clip 0 to
        // 20, the offset is 20 and a window of 10 to 20 becomes 30 to 40.
        const int s = nodes[k].blendStart + offset, e = nodes[k].blendEnd + offset;
        // Tested here as well as in blendBoneCaches, which reports a fault only as an empty cache
        // and cannot say why.
        if (const windowFault fault = crossFadeFault(out, next, s, e); fault != windowFault::none) {
            // Out's first frame in the clip's own numbering. It can lie before the clip's first
            // frame, since a window may reach back into the clips composed earlier.
            if (why) *why = describeWindowFault(fault, nodes[k], nodes[k + 1], out.getStartTime() - offset);
            return {};
        }
        out = blendBoneCaches(out, next, s, e);
    }
    return out;
}

// ---- Bake into a clip ----

bool joinsWholeClips(const meshBoneCacheManager& cache, const std::vector<blendNode>& nodes)
{
    // A fade starts no later than the last frame of what precedes it, so it always loses at least
    // one frame: clips of 31 and 21 frames make 52 when joined but at most 51 when faded.
    int total = 0;
    for (const blendNode& node : nodes)
        total += node.cache.getEndTime() - node.cache.getStartTime() + 1;
    return total == frameCount(cache);
}

bool bakeCompositionIntoClip(meshRenderBoneComposition& posed, meshBoneCacheManager& cache,
                             meshBonesMotorManager& manager, bool useFreeFK, int startFrame, float detail,
                             const std::vector<blendNode>& nodes, bool preserveFK)
{
    // Curves are spliced at whole-clip offsets, which a faded composition does not have. Refusing
    // here, before any motor is installed, leaves the manager unchanged.
    if (preserveFK && !joinsWholeClips(cache, nodes)) return false;
    meshBone* root = posed.getRootBone();
    if (!root) return false;
    const std::vector<meshBone*> bones = root->getAllChildren();
    const std::string typeName = useFreeFK ? "meshFreeFKMotor" : "meshFKMotor";
    std::string message;
    meshBoneUtil::installMotorWithConditions(float(startFrame), &manager, bones, typeName, message);
    posed.resetToWorldRestPts();
    manager.sortMotorsByHierarchy(posed);

    meshBoneUtil::fkConversionTarget target;
    target.manager = &manager;
    target.posed = &posed;
    target.cache = &cache;
    // Conversion covers the whole composed cache; the startFrame argument only sets where the
    // motors are installed.
    target.startFrame = cache.getStartTime();
    target.endFrame = cache.getEndTime();
    // By id, last first: a conversion replaces its motor, so addresses go stale.
    std::vector<int32_t> ids;
    for (const meshBonesMotor* motor : manager.getMotors())
        ids.push_back(motor->id);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (meshBonesMotor* motor = manager.findMotorById(*it))
            meshBoneUtil::convertMotorToFK(target, motor, &cache, useFreeFK, detail);

    if (preserveFK) {
        // Fetched again because the conversions above replaced the motors.
        const std::vector<meshBonesMotor*> motors = manager.getMotors();
        for (auto it = motors.rbegin(); it != motors.rend(); ++it) {
            meshBonesMotor* motor = *it;
            if (typeid(*motor) != typeid(meshFKMotor) || motor->getBones().empty()) continue;
            const std::string& bone = motor->getBones().front()->getName();
            int offset = 0;
            for (const blendNode& node : nodes) {
                // Length is last frame minus first, and the next clip begins one frame later.
                // Clips of 0 to 30 and 0 to 20 are inserted with lengths 30 and 20 at offsets 0
                // and 31, matching their places in the joined cache.
                const int length = node.cache.getEndTime() - node.cache.getStartTime();
                for (const fkCurveSet& set : node.fkCurves) {
                    if (set.boneName != bone) continue;
                    for (const char* curveName : kComposeFKCurveNames) {
                        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(curveName));
                        if (curve) curve->insertCurve(*set.curveNamed(curveName), length, float(offset));
                    }
                }
                // Advances even when the clip has no curves for this bone, so later clips keep
                // their places.
                offset += length + 1;
            }
        }
    }
    return true;
}

} // namespace AnimCompose
