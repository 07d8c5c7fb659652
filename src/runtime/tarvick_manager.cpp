#include "runtime/tarvick_manager.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "model/flat_bone_pose.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"
#include "model/skin_regions.h"
#include "model/skinning_kernels.h"
#include "platform/assertion.h"
#include "platform/dispatch.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_mesh.h"

namespace TarvickModule {

namespace {

// Characters stepped at once must differ: two threads would write one character's points.
[[maybe_unused]] bool playDistinctCharacters(const std::vector<TarvickManager*>& managers)
{
    std::set<const Tarvick*> characters;
    for (const TarvickManager* manager : managers)
        if (manager->GetTarvick() && !characters.insert(manager->GetTarvick().get()).second) return false;
    return true;
}

// Below this length a posed bone has no direction, and is hit like a point.
constexpr float kMinBoneLength = 1e-6f;

// A bone the flat pose does not hold (which the composition's bones map never gives) is not
// moved by the skinning.
constexpr tvk::skin::planarDq kIdentityDq{0.0f, 1.0f, 0.0f, 0.0f};

// The displacements the r-th region's skinning adds: null when it uses none, else its own
// values, or a zero-padded copy in padded[r] when it holds fewer than its points (the list
// grows only as far as a region that needs one).
const float* displacementsOf(bool use, const std::vector<glm::vec2>& values, int32_t count,
                             std::vector<std::vector<float>>& paddedList, size_t r)
{
    if (!use || count <= 0) {
        return nullptr;
    }
    if (int64_t(values.size()) >= count) {
        return &values.front().x;
    }
    if (paddedList.size() <= r) {
        paddedList.resize(r + 1);
    }
    std::vector<float>& padded = paddedList[r];
    padded.assign(2 * size_t(count), 0.0f);
    for (size_t i = 0; i < values.size(); ++i) {
        padded[2 * i] = values[i].x;
        padded[2 * i + 1] = values[i].y;
    }
    return padded.data();
}

} // namespace

TarvickManager::TarvickManager(std::shared_ptr<Tarvick> character) : target(std::move(character)) {}

TarvickManager::~TarvickManager() = default;

void TarvickManager::AddAnimation(std::shared_ptr<TarvickAnimation> animation)
{
    if (!animation) {
        return;
    }
    blendRunTimes[animation->GetName()] = animation->GetStartTime();
    std::shared_ptr<TarvickAnimation>& slot = animations[animation->GetName()];
    if (slot) {
        clipTargetsByClip.erase(slot.get());
    }
    slot = std::move(animation);
}

void TarvickManager::MakeAnimation(const TarvickJSONData& data, const std::string& name)
{
    // The clips of one character share the frames a single clip may span: a small file of many
    // long clips must not add up to gigabytes of caches.
    int64_t used = 0;
    for (const auto& [held, clip] : animations) {
        if (held != name) used += clip->GetFrameCount();
    }
    AddAnimation(std::make_shared<TarvickAnimation>(data, name, TarvickAnimation::kMaxFrames - used));
}

std::shared_ptr<TarvickAnimation> TarvickManager::GetAnimation(const std::string& name) const
{
    auto it = animations.find(name);
    return it == animations.end() ? nullptr : it->second;
}

const std::shared_ptr<TarvickAnimation>& TarvickManager::heldAnimation(const std::string& name) const
{
    static const std::shared_ptr<TarvickAnimation> none;
    auto it = animations.find(name);
    return it == animations.end() ? none : it->second;
}

TarvickAnimation* TarvickManager::findAnimation(const std::string& name) const
{
    auto it = animations.find(name);
    return it == animations.end() ? nullptr : it->second.get();
}

void TarvickManager::SetActiveAnimationName(const std::string& name, bool skipIfSame)
{
    if (skipIfSame && name == activeAnimationName) {
        return;
    }
    std::shared_ptr<TarvickAnimation> clip = GetAnimation(name);
    if (!clip) {
        return;
    }
    activeAnimationName = name;
    runTime = clip->GetStartTime();
    setRegionSwitches(clip);
}

float TarvickManager::GetActualRunTime() const
{
    if (doAutoBlending) {
        auto it = blendRunTimes.find(activeAnimationName);
        if (it != blendRunTimes.end()) {
            return it->second;
        }
    }
    return runTime;
}

void TarvickManager::SetCustomTimeRange(int start, int end)
{
    customStart = start;
    customEnd = end;
}

float TarvickManager::correctTime(const TarvickAnimation& clip, float time) const
{
    const float start = useCustomTimeRange ? float(customStart) : clip.GetStartTime();
    const float end = useCustomTimeRange ? float(customEnd) : clip.GetEndTime();
    if (time > end) {
        return shouldLoop ? start : end;
    }
    if (time < start) {
        return shouldLoop ? end : start;
    }
    return time;
}

void TarvickManager::setRegionSwitches(const std::shared_ptr<TarvickAnimation>& clip)
{
    // Compared by owner rather than locked: a crowd sharing the clip would otherwise all
    // count its references up and down every step.
    if (switchesClipObject == clip.get() && !switchesClip.owner_before(clip) && !clip.owner_before(switchesClip)) {
        return;
    }
    switchesClip = clip;
    switchesClipObject = clip.get();
    // The i-th region takes the i-th entries of the clip's first frame (the writer lists
    // regions in the composition's order); a region the frame has no entry for is off.
    const auto& displacementFrames = std::as_const(clip->GetDisplacementCache()).getFrameCaches();
    const auto& uvFrames = std::as_const(clip->GetUVWarpCache()).getFrameCaches();
    static const std::vector<meshDisplacementCache> noDisplacements;
    static const std::vector<meshUVWarpCache> noUvWarps;
    const auto& displacements = displacementFrames.empty() ? noDisplacements : displacementFrames.front();
    const auto& uvWarps = uvFrames.empty() ? noUvWarps : uvFrames.front();
    std::vector<meshRenderRegion*>& regions = target->posedRegions();
    for (size_t i = 0; i < regions.size() && i < uvWarps.size(); ++i) {
        if (uvWarps[i].enabled) {
            // The warp writes the character's uvs.
            target->ownUvsBeforeWriting();
            break;
        }
    }
    for (size_t i = 0; i < regions.size(); ++i) {
        const bool hasDisplacements = i < displacements.size();
        regions[i]->setUseLocalDisplacements(hasDisplacements &&
                                             !displacements[i].localDisplacements.empty());
        regions[i]->setUsePostDisplacements(hasDisplacements && !displacements[i].postDisplacements.empty());
        // Turning the warp off copies the reference uvs back; blending two clips switches
        // every update, so only a change is applied.
        const bool useUvWarp = i < uvWarps.size() && uvWarps[i].enabled;
        if (regions[i]->getUseUvWarp() != useUvWarp) {
            regions[i]->setUseUvWarp(useUvWarp);
        }
    }
}

TarvickManager::clipTargets& TarvickManager::targetsOf(const TarvickAnimation& clip)
{
    return clipTargetsByClip[&clip];
}

void TarvickManager::poseBones(TarvickAnimation& clip, float time)
{
    flatBonePose& pose = target->pose();
    std::vector<glm::vec4>& starts = pose.getStarts();
    std::vector<glm::vec4>& ends = pose.getEnds();
    clip.GetBonesCache().applyAtTime(targetsOf(clip).bones, pose.getNameIndex(), starts.data(), ends.data(), time);
    if (target->GetAnchorPointsActive()) {
        const glm::vec4 shift(target->GetAnchorPoint(clip.GetName()), 0.0f, 0.0f);
        for (int32_t i : pose.getNamedBones()) {
            starts[size_t(i)] -= shift;
            ends[size_t(i)] -= shift;
        }
    }
    // The bone objects get the posed points only when asked (Tarvick::GetRenderComposition),
    // or here for a callback that reads and moves them.
    if (bonesOverrideCallback) {
        meshRenderBoneComposition& rig = target->rig();
        pose.writeWorldPoints();
        bonesOverrideCallback(rig.getBonesMap());
        pose.readWorldPoints();
    } else {
        target->bonesPosed();
    }
}

// Every posing first sets the regions' switches for its clip, not only a change of the
// active clip: posing another clip (a point cache, a blend, an exporter's direct call) would
// otherwise skin with the switches of the clip posed before it.
void TarvickManager::poseFull(const std::shared_ptr<TarvickAnimation>& clip, float* out, float time)
{
    setRegionSwitches(clip);
    poseBones(*clip, time);
    const std::vector<meshRenderRegion*>& regions = target->posedRegions();
    const cacheNameIndex& regionIndex = target->GetRegionIndex();
    clipTargets& targets = targetsOf(*clip);
    clip->GetDisplacementCache().applyAtTime(targets.displacements, regionIndex, regions, time);
    clip->GetUVWarpCache().applyAtTime(targets.uvWarps, regionIndex, regions, time);
    clip->GetOpacityCache().applyAtTime(targets.opacities, regionIndex, regions, time);

    // The cached world points are final: no parent transform is handed down.
    target->pose().computeDeltas();
    skinRegions(out);
}

void TarvickManager::skinRegions(float* out)
{
    const TarvickMesh& mesh = *target->GetMesh();
    const std::vector<TarvickMesh::region>& shapes = mesh.GetRegions();
    const std::vector<meshRenderRegion*>& regions = target->posedRegions();
    const std::vector<tvk::skin::planarDq>& deltas = target->pose().getDeltas();
    const size_t count = std::min(shapes.size(), regions.size());

    // Each region's run, and this frame's transforms of the bones its table blends.
    regionDqs.resize(count * mesh.GetMostRegionBones());
    regionRuns.resize(count);
    int64_t total = 0;
    for (size_t r = 0; r < count; ++r) {
        const TarvickMesh::region& shape = shapes[r];
        meshRenderRegion& region = *regions[r];
        tvk::skin::planarDq* dqs = regionDqs.data() + r * mesh.GetMostRegionBones();
        for (size_t k = 0; k < shape.poseBones.size(); ++k) {
            const int32_t bone = shape.poseBones[k];
            dqs[k] = bone >= 0 ? deltas[size_t(bone)] : kIdentityDq;
        }
        const int32_t points = std::max(0, shape.pointCount());
        tvk::skin::pointRun& run = regionRuns[r];
        run.rest = mesh.GetRestPts().data() + 3 * size_t(shape.startPt);
        run.local = displacementsOf(region.getUseLocalDisplacements(), region.getLocalDisplacements(), points,
                                    paddedLocal, r);
        run.post = displacementsOf(region.getUsePostDisplacements(), region.getPostDisplacements(), points,
                                   paddedPost, r);
        run.out = out + 3 * size_t(shape.startPt);
        run.count = points;
        total += points;
    }

    auto skin = [&](size_t r, int32_t firstBlock, int32_t endBlock) {
        tvk::skin::skinSparseDqRun(shapes[r].influences, regionDqs.data() + r * mesh.GetMostRegionBones(),
                                   regionRuns[r], firstBlock, endBlock);
    };
    if (total < 2 * int64_t(tvk::skin::kMinPointsPerTask)) {
        for (size_t r = 0; r < count; ++r) {
            skin(r, 0, tvk::skin::runBlockCount(regionRuns[r].count));
        }
    } else {
        // A large character's regions are cut along their blocks into parts of at least the
        // points a task is worth.
        struct piece {
            size_t region;
            int32_t firstBlock, endBlock;
        };
        std::vector<piece> pieces;
        for (size_t r = 0; r < count; ++r) {
            const int32_t points = regionRuns[r].count;
            if (points < tvk::skin::kBlock) {
                pieces.push_back({r, 0, tvk::skin::runBlockCount(points)});
                continue;
            }
            for (const auto& [first, end] :
                 tvk::skin::splitBlocks(points, std::max(1, points / tvk::skin::kMinPointsPerTask))) {
                pieces.push_back({r, first, end});
            }
        }
        tvk::dispatch::apply(pieces.size(), [&](size_t t) {
            skin(pieces[t].region, pieces[t].firstBlock, pieces[t].endBlock);
        });
    }
    for (size_t r = 0; r < count; ++r) {
        if (regions[r]->getUseUvWarp()) {
            target->ownUvsBeforeWriting();
            regions[r]->runUvWarp();
        }
    }
}

void TarvickManager::poseBonesOnly(const std::shared_ptr<TarvickAnimation>& clip, float time)
{
    setRegionSwitches(clip);
    poseBones(*clip, time);
    const std::vector<meshRenderRegion*>& regions = target->posedRegions();
    clipTargets& targets = targetsOf(*clip);
    clip->GetOpacityCache().applyAtTime(targets.opacities, target->GetRegionIndex(), regions, time);
    clip->GetUVWarpCache().applyAtTime(targets.uvWarps, target->GetRegionIndex(), regions, time);
    for (meshRenderRegion* region : regions) {
        if (region->getUseUvWarp()) {
            target->ownUvsBeforeWriting();
            region->runUvWarp();
        }
    }
}

bool TarvickManager::PoseTarvick(const std::string& name, float* out, float time)
{
    std::shared_ptr<TarvickAnimation> clip = GetAnimation(name);
    if (!clip) {
        tvk::reportError() << "TarvickManager::PoseTarvick() - Animation not found: " << name;
        return false;
    }
    poseFull(clip, out, time);
    return true;
}

bool TarvickManager::PoseTarvick(const std::string& name, float time)
{
    std::shared_ptr<TarvickAnimation> clip = GetAnimation(name);
    if (!clip) {
        tvk::reportError() << "TarvickManager::PoseTarvick() - Animation not found: " << name;
        return false;
    }
    poseBonesOnly(clip, time);
    return true;
}

void TarvickManager::poseInto(const std::shared_ptr<TarvickAnimation>& clip, float* out, float time)
{
    if (usePointCache && clip->HasCachePts()) {
        clip->PoseFromCachePts(out, target->GetPointCount(), time);
        poseBonesOnly(clip, time);
    } else {
        poseFull(clip, out, time);
    }
}

float& TarvickManager::blendRunTime(const TarvickAnimation& clip)
{
    return blendRunTimes.try_emplace(clip.GetName(), clip.GetStartTime()).first->second;
}

bool TarvickManager::poseBlend()
{
    // The clips as held, not copied: see Update.
    const std::shared_ptr<TarvickAnimation>* clips[2] = {&heldAnimation(blendAnimationNames[0]),
                                                         &heldAnimation(blendAnimationNames[1])};
    const size_t size = 3 * size_t(target->GetPointCount());
    for (int k = 0; k < 2; ++k) {
        if (*clips[k]) {
            blendBuffers[k].resize(size);
            poseInto(*clips[k], blendBuffers[k].data(), blendRunTime(**clips[k]));
        }
    }
    float* out = target->GetRenderPts();
    if (*clips[0] && *clips[1]) {
        const float* first = blendBuffers[0].data();
        const float* second = blendBuffers[1].data();
        const float f = blendingFactor;
        for (size_t k = 0; k < size; ++k) {
            out[k] = (1.0f - f) * first[k] + f * second[k];
        }
        return true;
    }
    // With one of the two clips unknown the other is shown alone.
    for (int k = 0; k < 2; ++k) {
        if (*clips[k]) {
            std::copy(blendBuffers[k].begin(), blendBuffers[k].end(), out);
            return true;
        }
    }
    return false;
}

void TarvickManager::Update(float delta)
{
    if (!isPlaying) {
        return;
    }
    // Held, not copied: characters of a crowd sharing the clip would otherwise all write its
    // reference count every step.
    const std::shared_ptr<TarvickAnimation>& active = heldAnimation(activeAnimationName);
    if (active) {
        runTime = correctTime(*active, runTime + delta * timeScale);
    }
    if (doAutoBlending) {
        StepAutoBlendFactor();
        for (int k = 0; k < 2; ++k) {
            // A clip blended with itself advances once.
            if (k == 1 && autoBlendNames[1] == autoBlendNames[0]) {
                continue;
            }
            if (TarvickAnimation* clip = findAnimation(autoBlendNames[k])) {
                float& time = blendRunTime(*clip);
                time = correctTime(*clip, time + delta * timeScale);
            }
        }
    }

    bool posed = false;
    if (isBlending) {
        posed = poseBlend();
    } else if (active) {
        poseInto(active, target->GetRenderPts(), runTime);
        posed = true;
    }
    RunUVItemSwap();
    // Mirroring what was not posed again would flip it back.
    if (mirrorX && posed) {
        float* pts = target->GetRenderPts();
        for (int i = 0; i < target->GetPointCount(); ++i) {
            pts[3 * i] = -pts[3 * i];
        }
    }
}

void TarvickManager::UpdateAll(const std::vector<TarvickManager*>& managers, float delta)
{
    TVK_ASSERT(playDistinctCharacters(managers), "two managers play the same character");
    // Each thread steps a contiguous run of the characters, the same run every step; a large
    // character's step shares its regions out again.
    tvk::dispatch::apply(managers.size(), [&](size_t i) { managers[i]->Update(delta); });
}

void TarvickManager::RunUVItemSwap()
{
    const std::map<std::string, std::vector<uvSwapItem>>& items = target->GetUvSwapItems();
    const std::map<std::string, int>& active = target->GetActiveItemSwaps();
    if (items.empty() || active.empty()) {
        return;
    }
    // By name as the composition's map finds them: the last region of a repeated name.
    const cacheNameIndex& regionIndex = target->GetRegionIndex();
    const std::vector<meshRenderRegion*>& regions = target->posedRegions();
    for (const auto& [regionName, tag] : active) {
        auto index = regionIndex.find(regionName);
        auto regionItems = items.find(regionName);
        if (index == regionIndex.end() || size_t(index->second) >= regions.size() || regionItems == items.end()) {
            continue;
        }
        meshRenderRegion* region = regions[size_t(index->second)];
        for (const uvSwapItem& item : regionItems->second) {
            if (item.tag == tag) {
                target->ownUvsBeforeWriting();
                region->setUvWarpLocalOffset(item.local_offset);
                region->setUvWarpGlobalOffset(item.global_offset);
                region->setUvWarpScale(item.scale);
                region->runUvWarp();
                break;
            }
        }
    }
}

void TarvickManager::SetBlending(bool blending)
{
    isBlending = blending;
    if (blending) {
        for (std::vector<float>& buffer : blendBuffers) {
            if (buffer.empty()) {
                buffer.assign(3 * size_t(target->GetPointCount()), 0.0f);
            }
        }
    }
}

void TarvickManager::SetBlendingAnimations(const std::string& first, const std::string& second)
{
    blendAnimationNames = {first, second};
}

void TarvickManager::SetAutoBlending(bool autoBlending)
{
    doAutoBlending = autoBlending;
    SetBlending(autoBlending);
    if (autoBlending) {
        AutoBlendTo(activeAnimationName, 0.1f);
    }
}

void TarvickManager::AutoBlendTo(const std::string& name, float delta)
{
    if (name == autoBlendNames[1] || !findAnimation(name)) {
        return;
    }
    ResetBlendTime(name);
    autoBlendDelta = delta;
    autoBlendNames = {activeAnimationName, name};
    blendingFactor = 0.0f;
    activeAnimationName = name;
    blendAnimationNames = autoBlendNames;
}

void TarvickManager::StepAutoBlendFactor()
{
    blendingFactor = std::min(1.0f, blendingFactor + autoBlendDelta);
}

void TarvickManager::ResetBlendTime(const std::string& name)
{
    if (TarvickAnimation* clip = findAnimation(name)) {
        blendRunTime(*clip) = clip->GetStartTime();
    }
}

void TarvickManager::ResetToStartTimes()
{
    if (TarvickAnimation* active = findAnimation(activeAnimationName)) {
        runTime = active->GetStartTime();
    }
    for (auto& [name, clip] : animations) {
        blendRunTime(*clip) = clip->GetStartTime();
    }
}

void TarvickManager::MakePointCache(const std::string& name, int gapStep)
{
    std::shared_ptr<TarvickAnimation> clip = GetAnimation(name);
    if (!clip || clip->HasCachePts()) {
        return;
    }
    const int step = gapStep > 0 ? gapStep : 1;
    const float keptRunTime = runTime;
    const int start = int(clip->GetStartTime());
    const int end = int(clip->GetEndTime());
    const size_t size = 3 * size_t(target->GetPointCount());
    std::vector<std::vector<float>>& cache = clip->GetCachePts();
    cache.reserve(size_t(std::max(0, end - start + 1)));

    // Poses every step-th frame and the last one, filling the frames between two posed
    // frames by interpolating the two.
    int previous = start;
    for (int frame = start;;) {
        runTime = float(frame);
        std::vector<float> pts(size);
        poseFull(clip, pts.data(), float(frame));
        if (!cache.empty()) {
            const size_t previousIndex = cache.size() - 1;
            for (int g = previous + 1; g < frame; ++g) {
                const float t = float(g - previous) / float(frame - previous);
                std::vector<float> between(size);
                for (size_t k = 0; k < size; ++k) {
                    between[k] = (1.0f - t) * cache[previousIndex][k] + t * pts[k];
                }
                cache.push_back(std::move(between));
            }
        }
        cache.push_back(std::move(pts));
        previous = frame;
        const int next = int64_t(frame) + step > end ? end - frame : step;
        if (next <= 0) {
            break;
        }
        frame += next;
    }
    runTime = keptRunTime;
}

void TarvickManager::ClearPointCache(const std::string& name)
{
    if (TarvickAnimation* clip = findAnimation(name)) {
        clip->ClearCachePts();
    }
}

std::string TarvickManager::GetContactBoneName(const glm::vec2& point, const glm::mat4& matrix,
                                               float radius) const
{
    const glm::vec4 moved = matrix * glm::vec4(point, 0.0f, 1.0f);
    const glm::vec2 p(mirrorX ? -moved.x : moved.x, moved.y);
    // The flat pose holds the bones depth first from the root, as posed last.
    flatBonePose& pose = target->pose();
    for (int32_t i = 0; i < pose.size(); ++i) {
        const glm::vec2 start(pose.getStarts()[size_t(i)]);
        const glm::vec2 offset = p - start;
        const glm::vec2 along = glm::vec2(pose.getEnds()[size_t(i)]) - start;
        const float length = glm::length(along);
        bool hit;
        if (length < kMinBoneLength) {
            hit = glm::length(offset) <= radius;
        } else {
            const glm::vec2 dir = along / length;
            const float projection = glm::dot(offset, dir);
            // Distance from the bone's line, which is the distance from the bone itself
            // while the projection lies along it.
            const float distance = std::fabs(offset.x * dir.y - offset.y * dir.x);
            hit = projection >= 0.0f && projection <= length && distance <= radius;
        }
        if (hit) {
            return pose.name(i);
        }
    }
    return std::string();
}

} // namespace TarvickModule
