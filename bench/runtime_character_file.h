/*
 * Builds the whole character as JSON text in memory, without touching the disk. characterFile lays
 * out the points and their weights first, then streams the mesh, the skeleton and the two clips
 * through one writer, calling writeClip for each clip, which takes its poses from posedBones. One
 * bone numbering ties the parts together: 0 is the root and 1 + chain * kChainBones + bone a chain
 * bone. The weights, the skeleton ids and the order of posedBones all follow it, and boneName
 * turns it into the key, so a change to the numbering has to be made in all of them.
 */
#pragma once

// A runtime character file for the benchmarks of the player and of the exports that read it
// back: a root bone with seven chains of seven bones, regions of points laid along the chains
// (each point weighted to two bones), and two clips over the same frames, "walk" keeping every
// frame and "run" only every fifth (filled in when it loads).
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace runtimebench {

constexpr int kChains = 7;
constexpr int kChainBones = 7;
constexpr float kBoneLength = 10.0f;

// regionPts counts the points of one region, not of the mesh. It should be at least 3, as a region
// gets regionPts - 2 triangles and its index range is computed from that.
struct characterShape {
    int regions;
    int regionPts;
    int frames;
};

using jsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

inline void writePair(jsonWriter& w, const char* key, glm::vec2 v)
{
    w.Key(key);
    w.StartArray();
    w.Double(v.x);
    w.Double(v.y);
    w.EndArray();
}

inline void writeKey(jsonWriter& w, const std::string& key)
{
    w.Key(key.c_str(), rapidjson::SizeType(key.size()));
}

inline std::string chainBoneName(int chain, int bone)
{
    return "c" + std::to_string(chain) + "_" + std::to_string(bone);
}

// Spreads the chains evenly over a full turn in radians: chain 0 points along x, chain 1 is at
// about 0.898, or 51 degrees.
inline float chainAngle(int chain)
{
    return 6.2831853f * float(chain) / kChains;
}

// World start and end of every bone at a frame: each chain bone turns a little further than
// its parent, swinging with the frame; clip 1 swings faster and wider.
inline std::vector<std::pair<glm::vec2, glm::vec2>> posedBones(int clip, int frame)
{
    std::vector<std::pair<glm::vec2, glm::vec2>> bones;
    const glm::vec2 rootShift(2.0f * std::sin(0.1f * frame), 0.0f);
    bones.emplace_back(rootShift, rootShift + glm::vec2(kBoneLength, 0.0f));
    for (int c = 0; c < kChains; ++c) {
        // Each chain starts at the root's shifted end, so the whole figure moves sideways with the
        // root.
        glm::vec2 start = bones[0].second;
        float angle = chainAngle(c);
        for (int k = 0; k < kChainBones; ++k) {
            // The angle adds up along the chain, so a bone inherits its parent's turns. Clip 0
            // swings by up to 0.1 per bone at rate 0.2, clip 1 by 0.2 at rate 0.3; k + c shifts
            // the phase so that bones do not move in step.
            angle += (0.1f + 0.1f * clip) * std::sin((0.2f + 0.1f * clip) * frame + k + c);
            const glm::vec2 end = start + kBoneLength * glm::vec2(std::cos(angle), std::sin(angle));
            bones.emplace_back(start, end);
            start = end;
        }
    }
    return bones;
}

inline std::string boneName(int index)
{
    // Undoes the bone numbering: index 10 gives chain 9 / 7 = 1 and bone 9 % 7 = 2, so "c1_2".
    return index == 0 ? std::string("root")
                      : chainBoneName((index - 1) / kChainBones, (index - 1) % kChainBones);
}

// Writes the tracks into an object the caller has already opened and closes afterwards. Frame keys
// keep their real numbers, so a gapStep above 1 leaves gaps between them.
inline void writeClip(jsonWriter& w, const characterShape& shape, int clip, int gapStep)
{
    // writeRegion takes no arguments, so all regions and frames of a track get the same values.
    auto eachFrame = [&](const char* track, int step, auto&& writeRegion) {
        w.Key(track);
        w.StartObject();
        // Steps through the frames but always ends on the last one, so a clip keeps its full
        // length: 48 frames at step 5 give 0, 5, ... 45, 47. From the last frame the step goes
        // past the end and stops the loop.
        for (int f = 0; f < shape.frames; f = f + step < shape.frames || f == shape.frames - 1 ? f + step : shape.frames - 1) {
            writeKey(w, std::to_string(f));
            w.StartObject();
            for (int r = 0; r < shape.regions; ++r) {
                writeKey(w, "region" + std::to_string(r));
                w.StartObject();
                writeRegion();
                w.EndObject();
            }
            w.EndObject();
        }
        w.EndObject();
    };

    w.Key("bones");
    w.StartObject();
    for (int f = 0; f < shape.frames; f = f + gapStep < shape.frames || f == shape.frames - 1 ? f + gapStep : shape.frames - 1) {
        writeKey(w, std::to_string(f));
        w.StartObject();
        // The position in this list is the bone index that boneName expects.
        const auto bones = posedBones(clip, f);
        for (size_t b = 0; b < bones.size(); ++b) {
            writeKey(w, boneName(int(b)));
            w.StartObject();
            writePair(w, "start_pt", bones[b].first);
            writePair(w, "end_pt", bones[b].second);
            w.EndObject();
        }
        w.EndObject();
    }
    w.EndObject();
    eachFrame("meshes", gapStep, [&] {
        w.Key("use_dq");
        w.Bool(true);
        w.Key("use_local_displacements");
        w.Bool(false);
        w.Key("use_post_displacements");
        w.Bool(false);
    });
    // Written at step 1 whatever gapStep is, so this track has no gaps even in "run".
    eachFrame("uv_swaps", 1, [&] {
        writePair(w, "local_offset", glm::vec2(0.0f));
        writePair(w, "global_offset", glm::vec2(0.0f));
        writePair(w, "scale", glm::vec2(0.0f));
        w.Key("enabled");
        w.Bool(false);
    });
    eachFrame("mesh_opacities", gapStep, [&] {
        w.Key("opacity");
        w.Double(100.0);
    });
}

inline std::string characterFile(const characterShape& shape)
{
    rapidjson::StringBuffer text;
    jsonWriter w(text);
    w.StartObject();

    // Points lie along the rest pose of one chain each (straight from the root's end at the
    // chain's angle), a little off its line.
    const int numPts = shape.regions * shape.regionPts;
    std::vector<glm::vec2> pts;
    // For each point, two pairs of bone index and weight.
    std::vector<std::vector<std::pair<int, float>>> weights(numPts);
    for (int r = 0; r < shape.regions; ++r) {
        // Regions beyond the seventh share chains again: region 7 lies on chain 0.
        const int chain = r % kChains;
        for (int i = 0; i < shape.regionPts; ++i) {
            // The 0.01 keeps the distance below the chain's length of 70, so bone stays within 0
            // to 6. With 100 points, point 50 is at 34.995, on bone 3.
            const float along = (kChainBones * kBoneLength - 0.01f) * float(i) / shape.regionPts;
            const int bone = int(along / kBoneLength);
            const glm::vec2 dir(std::cos(chainAngle(chain)), std::sin(chainAngle(chain)));
            // Alternating sides make the points zigzag, so three consecutive points span a
            // triangle. The 0.1 * r keeps regions on the same chain from coinciding.
            const float side = (i % 2 ? 1.5f : -1.5f) + 0.1f * r;
            pts.push_back(glm::vec2(kBoneLength, 0.0f) + along * dir + side * glm::vec2(-dir.y, dir.x));
            // The second bone is the next one down the chain; the last bone has none, so it takes
            // the one before: bone 6 pairs with 5. The two weights sum to 1.
            const int other = bone + 1 < kChainBones ? bone + 1 : bone - 1;
            weights[r * shape.regionPts + i] = {{1 + chain * kChainBones + bone, 0.7f},
                                           {1 + chain * kChainBones + other, 0.3f}};
        }
    }

    w.Key("mesh");
    w.StartObject();
    w.Key("points");
    w.StartArray();
    for (const glm::vec2& p : pts) {
        w.Double(p.x);
        w.Double(p.y);
    }
    w.EndArray();
    w.Key("uvs");
    w.StartArray();
    for (int i = 0; i < numPts; ++i) {
        w.Double(float(i % shape.regionPts) / shape.regionPts);
        // The inner division is an integer one and yields the region number, so each region has
        // its own v: region 2 of 4 is at 0.5.
        w.Double(float(i / shape.regionPts) / shape.regions);
    }
    w.EndArray();
    w.Key("indices");
    w.StartArray();
    for (int r = 0; r < shape.regions; ++r) {
        // A strip of overlapping triples: 10 points make 8 triangles. The indices count over the
        // whole mesh, not from the region's first point.
        for (int i = 0; i + 2 < shape.regionPts; ++i) {
            for (int k = 0; k < 3; ++k) {
                w.Int(r * shape.regionPts + i + k);
            }
        }
    }
    w.EndArray();
    w.Key("regions");
    w.StartObject();
    for (int r = 0; r < shape.regions; ++r) {
        // Both ranges are inclusive at the end. With 10 points per region, region 1 has points 10
        // to 19 and, after the 8 triangles of region 0, indices 24 to 47.
        const int trianglesBefore = r * (shape.regionPts - 2);
        writeKey(w, "region" + std::to_string(r));
        w.StartObject();
        w.Key("start_pt_index");
        w.Int(r * shape.regionPts);
        w.Key("end_pt_index");
        w.Int((r + 1) * shape.regionPts - 1);
        w.Key("start_index");
        w.Int(3 * trianglesBefore);
        w.Key("end_index");
        w.Int(3 * (trianglesBefore + shape.regionPts - 2) - 1);
        w.Key("id");
        w.Int(r);
        w.Key("weights");
        w.StartObject();
        const int chain = r % kChains;
        // Lists just the bones of the region's own chain, each with one weight per point, zero
        // where the point is not bound to that bone.
        for (int k = 0; k < kChainBones; ++k) {
            const int boneIndex = 1 + chain * kChainBones + k;
            writeKey(w, boneName(boneIndex));
            w.StartArray();
            for (int i = 0; i < shape.regionPts; ++i) {
                float weight = 0.0f;
                for (const auto& [b, value] : weights[r * shape.regionPts + i]) {
                    weight += b == boneIndex ? value : 0.0f;
                }
                w.Double(weight);
            }
            w.EndArray();
        }
        w.EndObject();
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();

    // The rest skeleton: each chain leaves the root's end at its own angle, then runs straight.
    w.Key("skeleton");
    w.StartObject();
    for (int b = 0; b < 1 + kChains * kChainBones; ++b) {
        writeKey(w, boneName(b));
        w.StartObject();
        w.Key("name");
        w.String(boneName(b));
        w.Key("id");
        w.Int(b);
        w.Key("restParentMat");
        w.StartArray();
        // Entries 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this is the identity.
        for (int k = 0; k < 16; ++k) {
            w.Double(k % 5 == 0 ? 1.0 : 0.0);
        }
        w.EndArray();
        // The turn is relative to the parent, so the first bone of a chain alone carries the
        // chain's angle: bone 8 gets chainAngle(1), bone 9 gets 0.
        const float turn =
            b == 0 ? 0.0f : ((b - 1) % kChainBones == 0 ? chainAngle((b - 1) / kChainBones) : 0.0f);
        const glm::vec2 end = kBoneLength * glm::vec2(std::cos(turn), std::sin(turn));
        w.Key("localRestStartPt");
        w.StartArray();
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f}) {
            w.Double(v);
        }
        w.EndArray();
        w.Key("localRestEndPt");
        w.StartArray();
        for (float v : {end.x, end.y, 0.0f, 1.0f}) {
            w.Double(v);
        }
        w.EndArray();
        w.Key("children");
        w.StartArray();
        // The root lists the first bone of each chain: 1, 8, 15 and so on to 43. Other bones list
        // the next index, except a chain's last, such as 7, whose array stays empty; otherwise it
        // would run on into the next chain.
        if (b == 0) {
            for (int c = 0; c < kChains; ++c) {
                w.Int(1 + c * kChainBones);
            }
        } else if ((b - 1) % kChainBones + 1 < kChainBones) {
            w.Int(b + 1);
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndObject();

    // "walk" keeps every frame; "run" only every fifth, filled in when it loads.
    w.Key("animation");
    w.StartObject();
    w.Key("walk");
    w.StartObject();
    writeClip(w, shape, 0, 1);
    w.EndObject();
    w.Key("run");
    w.StartObject();
    writeClip(w, shape, 1, 5);
    w.EndObject();
    w.EndObject();
    w.EndObject();
    // Copies the text out, since the buffer is local and goes away on return.
    return std::string(text.GetString(), text.GetSize());
}

} // namespace runtimebench
