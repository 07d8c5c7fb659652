#include "runtime/tarvick_animation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"

namespace TarvickModule {

namespace {

using rapidjson::Value;

template <typename T> T lerp(const T& from, const T& to, float t)
{
    return t * to + (1.0f - t) * from;
}

// Element-wise interpolation over the key frame's list; where the earlier frame has no
// counterpart the key frame's value stands.
std::vector<glm::vec2> lerpList(const std::vector<glm::vec2>& from, const std::vector<glm::vec2>& to, float t)
{
    std::vector<glm::vec2> out(to.size());
    for (size_t i = 0; i < to.size(); ++i) {
        out[i] = i < from.size() ? lerp(from[i], to[i], t) : to[i];
    }
    return out;
}

// Fills the frames strictly between key frames `prev` and `key` with entries interpolated
// position by position (the writer lists bones and regions in the same order every frame).
// An entry without a counterpart in the earlier frame is copied from the key frame.
template <typename Entry, typename Blend>
void fillGap(std::vector<std::vector<Entry>>& table, int start, int prev, int key, Blend blend)
{
    const int span = key - prev;
    if (span <= 1) {
        return;
    }
    const std::vector<Entry>& from = table[size_t(prev - start)];
    const std::vector<Entry>& to = table[size_t(key - start)];
    for (int i = 1; i < span; ++i) {
        const float t = float(i) / float(span);
        std::vector<Entry> entries;
        entries.reserve(to.size());
        for (size_t j = 0; j < to.size(); ++j) {
            entries.push_back(blend(j < from.size() ? from[j] : to[j], to[j], t));
        }
        table[size_t(prev + i - start)] = std::move(entries);
    }
}

// Reads a track into a cache's frame table, frame members in file order: each member of a
// frame object becomes one entry, named after its key and filled by fill(entry, object, at).
// Frames outside the clip's range are skipped (every track is stored over the bone track's
// frames). With a blend, the frames between two key frames are filled in.
template <typename Entry, typename Fill, typename Blend = std::nullptr_t>
void readTrack(const Value& track, const jsonPath& trackAt, int start, int end,
               std::vector<std::vector<Entry>>& table, Fill&& fill, Blend&& blend = nullptr)
{
    requireObject(track, trackAt);
    int prev = start;
    for (const auto& item : track.GetObject()) {
        const jsonPath frameAt = trackAt.member(keyOf(item.name));
        const int frame = readFrameKey(item.name, frameAt);
        if (frame < start || frame > end) {
            continue;
        }
        const Value& frameValue = requireObject(item.value, frameAt);
        std::vector<Entry> entries;
        entries.reserve(frameValue.MemberCount());
        for (const auto& member : frameValue.GetObject()) {
            const jsonPath at = frameAt.member(keyOf(member.name));
            const Value& memberValue = requireObject(member.value, at);
            fill(entries.emplace_back(std::string(keyOf(member.name))), memberValue, at);
        }
        table[size_t(frame - start)] = std::move(entries);
        if constexpr (!std::is_same_v<std::decay_t<Blend>, std::nullptr_t>) {
            fillGap(table, start, prev, frame, blend);
        }
        prev = frame;
    }
}

} // namespace

TarvickAnimation::TarvickAnimation(const TarvickJSONData& data, const std::string& clipName, int64_t frameBudget)
    : name(clipName)
{
    const jsonPath top;
    if (!data.parsed) {
        loadFail(top, "the file was not parsed");
    }
    const jsonPath animationAt = top.member("animation");
    const jsonPath clipAt = animationAt.member(clipName);
    const Value& animation = requireMember(data.document, "animation", top);
    const Value& clip = requireObject(requireMember(animation, clipName.c_str(), animationAt), clipAt);
    const jsonPath bonesAt = clipAt.member("bones");
    const Value& bonesTrack = requireObject(requireMember(clip, "bones", clipAt), bonesAt);

    int start = 0;
    int end = 0;
    bool first = true;
    for (const auto& item : bonesTrack.GetObject()) {
        const int frame = readFrameKey(item.name, bonesAt.member(keyOf(item.name)));
        start = first ? frame : std::min(start, frame);
        end = first ? frame : std::max(end, frame);
        first = false;
    }
    if (int64_t(end) - int64_t(start) + 1 > std::min(frameBudget, kMaxFrames)) {
        loadFail(bonesAt, "frames " + std::to_string(start) + " to " + std::to_string(end) +
                              " are more than a clip can hold");
    }
    startTime = float(start);
    endTime = float(end);
    bonesCache.initFrameRange(start, end);
    displacementCache.initFrameRange(start, end);
    uvWarpCache.initFrameRange(start, end);
    opacityCache.initFrameRange(start, end);

    // Bones.
    readTrack(
        bonesTrack, bonesAt, start, end, bonesCache.getFrameCaches(),
        [](meshBoneCache& entry, const Value& bone, const jsonPath& at) {
            entry.worldStartPt = glm::vec4(readMember(bone, "start_pt", at, readVec2), 0.0f, 1.0f);
            entry.worldEndPt = glm::vec4(readMember(bone, "end_pt", at, readVec2), 0.0f, 1.0f);
        },
        [](const meshBoneCache& from, const meshBoneCache& to, float t) {
            meshBoneCache entry(to.name);
            entry.worldStartPt = lerp(from.worldStartPt, to.worldStartPt, t);
            entry.worldEndPt = lerp(from.worldEndPt, to.worldEndPt, t);
            return entry;
        });
    bonesCache.markAllFramesReady();

    // Displacements. Each list of a skipped frame is interpolated on its own: a region may
    // carry local and post displacements at once.
    readTrack(
        requireMember(clip, "meshes", clipAt), clipAt.member("meshes"), start, end,
        displacementCache.getFrameCaches(),
        [](meshDisplacementCache& entry, const Value& region, const jsonPath& at) {
            if (readMember(region, "use_local_displacements", at, readBool)) {
                entry.localDisplacements = readMember(region, "local_displacements", at, readVec2Pairs);
            }
            if (readMember(region, "use_post_displacements", at, readBool)) {
                entry.postDisplacements = readMember(region, "post_displacements", at, readVec2Pairs);
            }
        },
        [](const meshDisplacementCache& from, const meshDisplacementCache& to, float t) {
            meshDisplacementCache entry(to.name);
            entry.localDisplacements = lerpList(from.localDisplacements, to.localDisplacements, t);
            entry.postDisplacements = lerpList(from.postDisplacements, to.postDisplacements, t);
            return entry;
        });
    displacementCache.markAllFramesReady();

    // UV warps: written for every frame, so nothing is filled in.
    readTrack(requireMember(clip, "uv_swaps", clipAt), clipAt.member("uv_swaps"), start, end,
              uvWarpCache.getFrameCaches(),
              [](meshUVWarpCache& entry, const Value& region, const jsonPath& at) {
                  entry.enabled = readMember(region, "enabled", at, readBool);
                  if (entry.enabled) {
                      entry.setUvWarpLocalOffset(readMember(region, "local_offset", at, readVec2));
                      entry.setUvWarpGlobalOffset(readMember(region, "global_offset", at, readVec2));
                      entry.setUvWarpScale(readMember(region, "scale", at, readVec2));
                  }
              });
    uvWarpCache.markAllFramesReady();

    // Opacities: without the track no frame is ready, and posing leaves opacities alone.
    if (const Value* opacities = findMember(clip, "mesh_opacities")) {
        readTrack(
            *opacities, clipAt.member("mesh_opacities"), start, end, opacityCache.getFrameCaches(),
            [](meshOpacityCache& entry, const Value& region, const jsonPath& at) {
                entry.opacity = readMember(region, "opacity", at, readFloat);
            },
            [](const meshOpacityCache& from, const meshOpacityCache& to, float t) {
                meshOpacityCache entry(to.name);
                entry.opacity = lerp(from.opacity, to.opacity, t);
                return entry;
            });
        opacityCache.markAllFramesReady();
    }
}

void TarvickAnimation::ClearCachePts()
{
    cachePts.clear();
    cachePts.shrink_to_fit();
}

int TarvickAnimation::GetIndexByTime(int frame) const
{
    if (cachePts.empty()) {
        return 0;
    }
    const int64_t index = int64_t(frame) - int64_t(startTime);
    return int(std::clamp<int64_t>(index, 0, int64_t(cachePts.size()) - 1));
}

void TarvickAnimation::PoseFromCachePts(float* target, int pointCount, float time) const
{
    if (pointCount <= 0 || cachePts.empty() || !std::isfinite(time)) {
        return;
    }
    // Clamping the time first keeps the float-to-int conversion defined for far-off times;
    // it picks the same two arrays as clamping their indices.
    const float last = startTime + float(cachePts.size() - 1);
    const float t = std::clamp(time, startTime, std::max(startTime, last));
    const float f = std::floor(t);
    const float w = t - f;
    const std::vector<float>& floorPts = cachePts[size_t(GetIndexByTime(int(f)))];
    const std::vector<float>& ceilPts = cachePts[size_t(GetIndexByTime(int(std::ceil(t))))];
    const size_t count = std::min({size_t(3) * size_t(pointCount), floorPts.size(), ceilPts.size()});
    for (size_t k = 0; k < count; ++k) {
        target[k] = ceilPts[k] * w + floorPts[k] * (1.0f - w);
    }
}

} // namespace TarvickModule
