#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_cache_managers.h"
#include "model/skinning_types.h"

class meshBone;
struct TarvickJSONData;

namespace TarvickModule {

class Tarvick;
class TarvickAnimation;

// Plays one runtime character: keeps its clips by name, the active clip and its run time
// (in frames), poses the character at fractional times of a clip into its render points,
// loops or clamps at the ends of the clip, and blends two clips, by a set factor or towards
// a newly chosen clip over successive updates. Used from one thread at a time; UpdateAll
// steps many at once, each on one thread.
//
// Posing works on the character's flat bone pose (Tarvick::GetBonePose) with the clips'
// entries resolved to bone and region indices once per clip, and skins from the tables of the
// character's shared mesh; the composition's bones get the posed world points only when asked
// for (Tarvick::GetRenderComposition). A large character's regions are skinned on the
// parallel loop. The points do not depend on the number of threads.
class TarvickManager {
public:
    using BonesOverrideCallback = std::function<void(std::unordered_map<std::string, meshBone*>&)>;

    explicit TarvickManager(std::shared_ptr<Tarvick> target);
    TarvickManager(const TarvickManager&) = delete;
    TarvickManager& operator=(const TarvickManager&) = delete;
    virtual ~TarvickManager();

    // Stores the clip under its name, replacing one of the same name.
    void AddAnimation(std::shared_ptr<TarvickAnimation> animation);
    // Loads a clip of the file and adds it. Throws TarvickLoadError when the clip does not
    // load, or when with the other clips held it would span more than
    // TarvickAnimation::kMaxFrames frames; the manager is unchanged then.
    void MakeAnimation(const TarvickJSONData& data, const std::string& name);
    std::shared_ptr<TarvickAnimation> GetAnimation(const std::string& name) const;
    std::unordered_map<std::string, std::shared_ptr<TarvickAnimation>>& GetAllAnimations()
    {
        return animations;
    }
    std::shared_ptr<Tarvick> GetTarvick() const { return target; }

    // Makes the clip active from its start time; an unknown name changes nothing, and so does
    // the active name when skipIfSame is set.
    void SetActiveAnimationName(const std::string& name, bool skipIfSame = false);
    const std::string& GetActiveAnimationName() const { return activeAnimationName; }
    void SetIsPlaying(bool playing) { isPlaying = playing; }
    bool GetIsPlaying() const { return isPlaying; }
    void SetRunTime(float time) { runTime = time; }
    float GetRunTime() const { return runTime; }
    // Frames per unit of Update's delta.
    void SetTimeScale(float scale) { timeScale = scale; }
    // The active clip's blend run time while auto blending, else the run time.
    float GetActualRunTime() const;
    void SetShouldLoop(bool loop) { shouldLoop = loop; }
    void SetUseCustomTimeRange(bool use) { useCustomTimeRange = use; }
    void SetCustomTimeRange(int start, int end);
    void SetMirrorX(bool mirror) { mirrorX = mirror; }
    void SetUsePointCache(bool use) { usePointCache = use; }
    bool GetUsePointCache() const { return usePointCache; }
    // Called with the bone map after every posing has set the bones, before skinning.
    void SetBonesOverrideCallback(BonesOverrideCallback callback)
    {
        bonesOverrideCallback = std::move(callback);
    }

    // Poses the character at a fractional time of the clip and skins every region into
    // `target` (3 floats a point, laid out like the character's points). An unknown clip is
    // reported on the error stream and leaves everything as it was; the result says whether
    // the clip was posed.
    bool PoseTarvick(const std::string& name, float* target, float time);
    // Poses bones, opacities and UV warps only, for use beside a clip's point cache.
    bool PoseTarvick(const std::string& name, float time);
    // Points each region with an active item swap (Tarvick::SetActiveItemSwap) at its swap
    // item of that tag; a tag the region has no item for changes nothing.
    void RunUVItemSwap();
    // One playback step of `delta` (times the time scale, in frames) into the render points.
    void Update(float delta);
    // Update of every manager, on the dispatch layer's parallel loop with the calling thread
    // taking part, the characters shared out among the threads. The managers must play
    // distinct characters (which may share a mesh; clips may be shared too).
    static void UpdateAll(const std::vector<TarvickManager*>& managers, float delta);

    void SetBlending(bool blending);
    void SetBlendingAnimations(const std::string& first, const std::string& second);
    // Weight of the second blended clip, 0 to 1.
    void SetBlendingFactor(float factor) { blendingFactor = factor; }
    void SetAutoBlending(bool autoBlending);
    // Starts blending from the active clip to `name`, which becomes active, gaining `delta`
    // of blending factor per update. Nothing happens for an unknown clip or the clip already
    // blended to.
    void AutoBlendTo(const std::string& name, float delta);
    void StepAutoBlendFactor();
    void ResetBlendTime(const std::string& name);
    void ResetToStartTimes();

    // Poses every `gapStep`-th frame of the clip (and its last) and interpolates the frames
    // between, keeping one point array per frame; nothing happens when the clip is unknown or
    // already has its cache.
    void MakePointCache(const std::string& name, int gapStep);
    void ClearPointCache(const std::string& name);

    // The first bone, depth first from the root, within `radius` of the point (transformed by
    // `matrix`) along its length; empty when none is.
    std::string GetContactBoneName(const glm::vec2& point, const glm::mat4& matrix, float radius) const;

private:
    TarvickAnimation* findAnimation(const std::string& name) const;
    // The clip of that name as held, or an empty pointer.
    const std::shared_ptr<TarvickAnimation>& heldAnimation(const std::string& name) const;
    float correctTime(const TarvickAnimation& clip, float time) const;
    void setRegionSwitches(const std::shared_ptr<TarvickAnimation>& clip);
    void poseBones(TarvickAnimation& clip, float time);
    void poseFull(const std::shared_ptr<TarvickAnimation>& clip, float* out, float time);
    // Skins every region of the posed deltas into `out`, and runs the UV warps that are on.
    void skinRegions(float* out);
    void poseBonesOnly(const std::shared_ptr<TarvickAnimation>& clip, float time);
    // Pose from the point cache when it is used and filled, else by skinning.
    void poseInto(const std::shared_ptr<TarvickAnimation>& clip, float* out, float time);
    bool poseBlend();
    float& blendRunTime(const TarvickAnimation& clip);

    // The four caches of a clip resolved against the character's bones and regions.
    struct clipTargets {
        cacheSlotTargets bones;
        cacheSlotTargets displacements;
        cacheSlotTargets uvWarps;
        cacheSlotTargets opacities;
    };
    clipTargets& targetsOf(const TarvickAnimation& clip);

    std::unordered_map<std::string, std::shared_ptr<TarvickAnimation>> animations;
    std::shared_ptr<Tarvick> target;
    std::string activeAnimationName;
    bool isPlaying = false;
    float runTime = 0.0f;
    float timeScale = 30.0f;
    std::array<std::vector<float>, 2> blendBuffers;
    bool isBlending = false;
    float blendingFactor = 0.0f;
    std::array<std::string, 2> blendAnimationNames;
    std::unordered_map<std::string, float> blendRunTimes;
    bool mirrorX = false;
    bool useCustomTimeRange = false;
    int customStart = 0;
    int customEnd = 0;
    bool shouldLoop = true;
    bool doAutoBlending = false;
    std::array<std::string, 2> autoBlendNames;
    float autoBlendDelta = 0.1f;
    bool usePointCache = false;
    BonesOverrideCallback bonesOverrideCallback;
    // The clip the regions' displacement and UV-warp switches were last set for.
    std::weak_ptr<TarvickAnimation> switchesClip;
    const TarvickAnimation* switchesClipObject = nullptr;
    std::unordered_map<const TarvickAnimation*, clipTargets> clipTargetsByClip;
    // This frame's transforms of the bones each region's fast skinning blends (the mesh's
    // most per region apart), its run and the padded copies of short displacements.
    std::vector<tvk::skin::planarDq> regionDqs;
    std::vector<tvk::skin::pointRun> regionRuns;
    std::vector<std::vector<float>> paddedLocal;
    std::vector<std::vector<float>> paddedPost;
};

} // namespace TarvickModule
