#pragma once

// The clip compositor's data and computations: every clip of the project baked once into a
// source clip (its bone cache and copies of its FK curves), a list of blend nodes folded into
// one composed bone cache (clips joined end to end or cross-faded over a window of frames),
// and that cache baked into the FK motors of a new clip.
//
// Compositions work on world-space bone points only and never run motors. The source bake and
// the bake into a clip switch the project's live clip and edit its managers: main thread only,
// with the canvases stopped. The composition functions touch nothing but their arguments.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/mesh_cache_managers.h"
#include "runtime/mesh_bone_export_packet.h"

class bezierPathSplineInterpolator;
class meshBonesMotorManager;
class meshRenderBoneComposition;
class posedCharacterMesh;

namespace AnimCompose {

// The key curves of one FK motor. Copies are deep.
struct fkCurveSet {
    fkCurveSet();
    fkCurveSet(const bezierPathSplineInterpolator& angleCurve, const bezierPathSplineInterpolator& xCurve,
               const bezierPathSplineInterpolator& yCurve, std::string bone);
    fkCurveSet(const fkCurveSet& other);
    fkCurveSet& operator=(const fkCurveSet& other);
    fkCurveSet(fkCurveSet&&) noexcept;
    fkCurveSet& operator=(fkCurveSet&&) noexcept;
    ~fkCurveSet();

    // "angle", "posX" or "posY"; null for another name.
    bezierPathSplineInterpolator* curveNamed(const std::string& curveName) const;

    std::unique_ptr<bezierPathSplineInterpolator> angle, posX, posY;
    // The motor's first bone.
    std::string boneName;
};

// One project clip as the source bake left it.
struct dataClip {
    // The clip's four caches, its name and its first and last frame; only the bone cache and
    // the frames are read here.
    std::unique_ptr<meshBoneExportPacket> packet;
    std::string name;
    // One per FK motor of the clip, in the order of its bone motor list.
    std::vector<fkCurveSet> fkCurves;
};

// One entry of a composition.
struct blendNode {
    // The source clip's bone cache, over the clip's own frames.
    meshBoneCacheManager cache;
    // The window, in this clip's frames, over which it cross-fades into the next node.
    int blendStart = 0;
    int blendEnd = 0;
    // Where the node begins and ends in the composition (assignCompositionRanges).
    int compStart = 0;
    int compEnd = 0;
    std::string clipName;
    std::vector<fkCurveSet> fkCurves;
};

using progressCallback = std::function<void(const std::string&)>;

// Bakes the project's clips one at a time, in the project's order, so a window can draw its
// progress between them. The clip active at the start is live again at the end, whichever way
// the bake ends; its unsaved edits are kept.
class sourceClipBake {
public:
    sourceClipBake();
    ~sourceClipBake();
    sourceClipBake(const sourceClipBake&) = delete;
    sourceClipBake& operator=(const sourceClipBake&) = delete;

    // Bakes the next clip; false once every clip is done (the active clip is then restored).
    bool step(const progressCallback& progress);
    // The source clips so far; taken out once done.
    std::vector<dataClip> takeClips() { return std::move(clips); }
    bool isDone() const { return next >= names.size(); }

private:
    void restoreActiveClip();

    std::vector<std::string> names;
    std::string activeClip;
    size_t next = 0;
    bool restored = false;
    std::vector<dataClip> clips;
};

// Every clip at once; done is called after the active clip is back.
std::vector<dataClip> bakeSourceClips(const std::function<void()>& done, const progressCallback& progress);

// The node of a source clip with the default window: its last ten frames and the last one.
blendNode makeBlendNode(const dataClip& clip);
const dataClip* findDataClip(const std::string& name, const std::vector<dataClip>& clips);

// compStart and compEnd from a running sum of the nodes' (end - start).
void assignCompositionRanges(std::vector<blendNode>& nodes);
// The nodes folded in order, joined (noBlend) or each cross-faded into the next over its window;
// empty with fewer than two nodes or a window that does not fit. For an empty result, why (when
// given) gets what the user can change: which window does not fit, against what, and the frame
// that would.
meshBoneCacheManager composeBlendNodes(const std::vector<blendNode>& nodes, bool noBlend,
                                       std::string* why = nullptr);
// a's frames before s, then a faded into b over s..e (frames of a), then the rest of b; the result
// starts at frame 0. Empty when the window does not lie in a, is longer than b, or ends before
// it starts.
meshBoneCacheManager blendBoneCaches(meshBoneCacheManager& a, meshBoneCacheManager& b, int s, int e);
// a's frames then b's, from frame 0.
meshBoneCacheManager concatBoneCaches(meshBoneCacheManager& a, meshBoneCacheManager& b);
// The bone names of the cache's first frame, in stored order.
std::vector<std::string> collectBoneNames(const meshBoneCacheManager& cache);
// One frame of the named bones at the time (zeros for a bone the frame lacks).
std::vector<meshBoneCache> sampleBoneFrame(const std::vector<std::string>& names, meshBoneCacheManager& cache,
                                           float time);
// The number of frames a cache holds.
int frameCount(const meshBoneCacheManager& cache);

// Whether the composition holds every frame of every node, joined as they are: only such a
// composition can keep the source clips' FK knots (a blended one is shorter).
bool joinsWholeClips(const meshBoneCacheManager& cache, const std::vector<blendNode>& nodes);

// The composed cache keyed into FK (or free FK) motors on every bone of the posed rig, added to
// manager (the new clip's, live and empty) at the detail (1 to 100). With preserveFK the knots of
// the source clips' FK motors then replace the sampled keys of the same bones over the stretch
// each source clip covers. False, changing nothing, when preserveFK is set and the nodes do not
// add up to the composition's frames (a blended composition).
bool bakeCompositionIntoClip(meshRenderBoneComposition& posed, meshBoneCacheManager& cache,
                             meshBonesMotorManager& manager, bool useFreeFK, int startFrame, float detail,
                             const std::vector<blendNode>& nodes, bool preserveFK);

} // namespace AnimCompose
