// Writing the runtime files of a character with 100 bones, 20,000 points (20 regions of 1,000,
// each weighted to 10 bones) and one clip of 240 baked frames, in which two regions carry
// local displacements and one a UV warp: the JSON, the flat binary converted from that JSON
// file, and the same flat binary written from the data in memory. The JSON is also written for
// rigs of 50 to 10,000 bones over 20 regions of 10 points, where the bone track is most of the
// file: items are bone-frames, and peak_mb the most memory the process held while writing
// beyond what it held before (the character and its baked clip). The file sizes are reported
// as counters.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <unistd.h>

#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "resident_memory.h"
#include "runtime/flat_binary_export.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"

namespace {

constexpr int kRegions = 20;
constexpr int kBonesPerRegion = 10;
// Frames are numbered from 0, so the frame ranges below end at kFrames - 1, which is 239.
constexpr int kFrames = 240;

// Points carry w = 1. The offsets added to them below have w = 0, so a moved point keeps w = 1.
glm::vec4 pt(float x, float y)
{
    return glm::vec4(x, y, 0.0f, 1.0f);
}

// The regions are built from raw pointers into indices, points and uvs, so these vectors must not
// grow once the constructor has made the regions. The bones are raw pointers too, released by the
// destructor through the root.
struct exportCharacter {
    const int numBones;
    const int regionPts;
    const int numPts;
    std::vector<float> points;
    std::vector<float> uvs;
    std::vector<int> indices;
    std::vector<meshBone*> bones;
    meshRenderBoneComposition composition;
    std::vector<meshBoneExportPacket> packets;
    std::map<std::string, std::vector<uvSwapItem>> swapItems;
    anchorPointHolder anchors;
    std::filesystem::path dir;

    exportCharacter(int boneCount, int pointsPerRegion)
        : numBones(boneCount), regionPts(pointsPerRegion), numPts(kRegions * pointsPerRegion)
    {
        // A tree in which bone b hangs from bone (b - 1) / 3, laid out on a 10 x 10 grid.
        for (int b = 0; b < numBones; ++b) {
            // The row is an integer division: bone 57 starts at (70, 50).
            const glm::vec4 start = pt(float(b % 10) * 10.0f, float(b / 10) * 10.0f);
            // The parent's index is lower than b, so it is already in bones: 1, 2 and 3 hang from
            // 0, and 4, 5 and 6 from 1. Bone 0 needs its own case because bones is still empty
            // then.
            meshBone* parent = b == 0 ? nullptr : bones[(b - 1) / 3];
            auto* bone = new meshBone("bone_" + std::to_string(b), start, start + glm::vec4(5, 0, 0, 0),
                                      parent ? parent->getRestEndMat() : glm::mat4(1.0f));
            // The tag is also the bone's phase in the animation below, so bones do not all move
            // alike.
            bone->setTagId(b);
            if (parent) {
                parent->addChild(bone);
            }
            bones.push_back(bone);
        }
        bones[0]->computeRestParentTransforms();
        composition.setRootBone(bones[0]);
        composition.initBoneMap();

        for (int i = 0; i < numPts; ++i) {
            // Points fill rows of 100, with rows half a unit apart. Point 250 has x = 50 and y =
            // 1, and is stored as (50.123, 1.456) with uv (0.5, 0.01).
            const float x = float(i % 100), y = float(i / 100) * 0.5f;
            points.insert(points.end(), {x + 0.123f, y + 0.456f, 0.0f});
            uvs.insert(uvs.end(), {x / 100.0f, y / 100.0f});
        }
        // A strip of triangles per region; every index is in place before the regions point
        // into the array.
        std::vector<int> regionStart;
        for (int r = 0; r < kRegions; ++r) {
            regionStart.push_back(int(indices.size()));
            // Consecutive triangles share two points, and the bound keeps them inside their
            // region: 1,000 points give 998 triangles, or 2,994 indices.
            for (int i = r * regionPts; i + 2 < (r + 1) * regionPts; ++i) {
                indices.insert(indices.end(), {i, i + 1, i + 2});
            }
        }
        // One extra entry closes the last region, so regionStart[r + 1] exists for every r. The
        // region takes inclusive ends: with 10 points a region, region 1 gets points 10 to 19 and
        // indices 24 to 47.
        regionStart.push_back(int(indices.size()));
        for (int r = 0; r < kRegions; ++r) {
            const int first = r * regionPts;
            auto* region =
                new meshRenderRegion(reinterpret_cast<uint32_t*>(indices.data()), points.data(), uvs.data(),
                                     first, first + regionPts - 1, regionStart[r], regionStart[r + 1] - 1);
            region->setName("region_" + std::to_string(r));
            region->setTagId(r);
            for (int k = 0; k < kBonesPerRegion; ++k) {
                // Neighbouring regions share five bones, and the modulo wraps round the rig: with
                // 100 bones, region 19 uses 95 to 99 and then 0 to 4. A rig of fewer than
                // kBonesPerRegion bones would repeat a name and append to the same weights twice.
                std::vector<float>& w = region->getWeights()["bone_" + std::to_string((5 * r + k) % numBones)];
                for (int i = 0; i < regionPts; ++i) {
                    // Each weight is at most 0.1, so the ten weights of a point never add up to
                    // more than 1.
                    w.push_back(std::fabs(std::sin(float(i + k))) / kBonesPerRegion);
                }
            }
            region->setUseLocalDisplacements(r < 2);
            region->setUseUvWarp(r == 2);
            composition.addRegion(region);
            swapItems[region->getName()] = {uvSwapItem{{0.1f, 0.2f}, {0.3f, 0.4f}, {1, 1}, r}};
        }
        composition.initRegionsMap();
        anchors.setAnchor("clip", {12.5f, 40.25f});

        meshBoneCacheManager boneCache;
        meshDisplacementCacheManager displacementCache;
        meshUVWarpCacheManager uvCache;
        meshOpacityCacheManager opacityCache;
        boneCache.initFrameRange(0, kFrames - 1);
        displacementCache.initFrameRange(0, kFrames - 1);
        uvCache.initFrameRange(0, kFrames - 1);
        opacityCache.initFrameRange(0, kFrames - 1);
        // Each pass poses the live bones and regions first and then stores them in the four
        // caches, so the storeFrame calls have to stay after both loops. t runs from 0 to 239/240,
        // which takes the opacity from 100 down to 70.125.
        for (int f = 0; f < kFrames; ++f) {
            const float t = float(f) / kFrames;
            for (meshBone* bone : bones) {
                const glm::vec4 wobble(std::sin(t * 6.28f + float(bone->getTagId())), std::cos(t * 3.14f), 0,
                                       0);
                // The end point moves twice as far as the start, so a bone changes direction and
                // length as well as place.
                bone->setWorldStartPt(bone->getWorldRestStartPt() + wobble);
                bone->setWorldEndPt(bone->getWorldRestEndPt() + 2.0f * wobble);
            }
            for (meshRenderRegion* region : composition.getRegions()) {
                for (glm::vec2& d : region->getLocalDisplacements()) {
                    d = glm::vec2(std::sin(t * 5.0f), std::cos(t * 7.0f)) * 0.37f;
                }
                region->setUvWarpLocalOffset({t, 0.5f * t});
                region->setOpacity(100.0f - 30.0f * t);
            }
            boneCache.storeFrame(f, composition.getBonesMap());
            displacementCache.storeFrame(f, composition.getRegionsMap());
            uvCache.storeFrame(f, composition.getRegionsMap());
            opacityCache.storeFrame(f, composition.getRegionsMap());
        }
        packets.emplace_back(boneCache, displacementCache, uvCache, opacityCache, "clip", 0, kFrames - 1);

        // The process id and both sizes are in the name, so characters of different sizes in one
        // run do not share a directory, which matters because the destructor removes it whole.
        dir = std::filesystem::temp_directory_path() /
              ("tvk_runtime_bench_" + std::to_string(::getpid()) + "_" + std::to_string(numBones) + "_" +
               std::to_string(regionPts));
        std::filesystem::create_directories(dir);
    }

    ~exportCharacter()
    {
        std::filesystem::remove_all(dir);
        // Every other bone descends from bones[0], so the root is the only one deleted directly,
        // after its children.
        bones[0]->deleteChildren();
        delete bones[0];
    }

    bool write(const std::string& path, bool fullPrecision)
    {
        return writeRuntimeJSON(packets, composition, int(indices.size()), numPts, indices.data(),
                                points.data(), 1.5f, uvs.data(), path, fullPrecision, swapItems, anchors,
                                false, 1);
    }
};

// Builds a character on the first request for its sizes and keeps it until the program exits, so
// repeated calls of a benchmark skip the baking. The reference stays valid as other sizes are
// added, because the map holds pointers.
exportCharacter& character(int bones, int pointsPerRegion)
{
    static std::map<std::pair<int, int>, std::unique_ptr<exportCharacter>> instances;
    // Looking up a new key inserts a null pointer, and the reference lets the assignment below
    // fill that entry in place.
    std::unique_ptr<exportCharacter>& instance = instances[{bones, pointsPerRegion}];
    if (!instance) {
        instance = std::make_unique<exportCharacter>(bones, pointsPerRegion);
    }
    return *instance;
}

void BM_WriteRuntimeJSON(benchmark::State& state)
{
    exportCharacter& c = character(int(state.range(1)), int(state.range(2)));
    const bool fullPrecision = state.range(0) != 0;
    const std::string path = (c.dir / "bench_character_data.json").string();
    // The character has to exist before this point, or building and baking it would count towards
    // the peak.
    resetPeakResident();
    const double before = residentBytes("VmRSS");
    for (auto _ : state) {
        if (!c.write(path, fullPrecision)) {
            state.SkipWithError("the runtime JSON was not written");
        }
    }
    // The peak covers all the iterations together, not one write.
    state.counters["peak_mb"] = (residentBytes("VmHWM") - before) / double(1 << 20);
    state.counters["json_bytes"] = double(getFileSize(path));
    // With 100 bones, one write counts as 24,000 items.
    state.SetItemsProcessed(state.iterations() * c.numBones * kFrames);
}
BENCHMARK(BM_WriteRuntimeJSON)
    ->ArgNames({"full_precision", "bones", "region_points"})
    ->Args({0, 100, 1000})
    ->Args({1, 100, 1000})
    ->Args({0, 50, 10})
    ->Args({0, 200, 10})
    ->Args({0, 1000, 10})
    ->Args({0, 10000, 10})
    ->Unit(benchmark::kMillisecond);

void BM_ConvertJSONToFlatBinary(benchmark::State& state)
{
    exportCharacter& c = character(100, 1000);
    const std::string json = (c.dir / "bench_convert.json").string();
    const std::string bytes = (c.dir / "bench_character_data.bytes").string();
    // The input is written once, outside the timed loop, and a failure returns before std::cout is
    // redirected.
    if (!c.write(json, false)) {
        state.SkipWithError("the runtime JSON was not written");
        return;
    }
    // The converter reports each file it writes; keep the benchmark's table readable.
    std::ostringstream sink;
    std::streambuf* const saved = std::cout.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        if (!convertJSONToFlatBinary(json, bytes)) {
            state.SkipWithError("the flat binary was not written");
        }
        // Drops the text captured in this pass, so that the sink does not grow with the number of
        // iterations.
        sink.str({});
    }
    // std::cout must get its own buffer back before sink is destroyed at the end of the function,
    // or it would keep pointing at a dead one.
    std::cout.rdbuf(saved);
    state.counters["json_bytes"] = double(getFileSize(json));
    state.counters["binary_bytes"] = double(getFileSize(bytes));
}
BENCHMARK(BM_ConvertJSONToFlatBinary)->Unit(benchmark::kMillisecond);

void BM_WriteRuntimeFlatBinary(benchmark::State& state)
{
    exportCharacter& c = character(100, 1000);
    const std::string bytes = (c.dir / "bench_direct.bytes").string();
    std::ostringstream sink;
    std::streambuf* const saved = std::cout.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        // These arguments match those of exportCharacter::write without full precision. Change
        // both together, or the two routes to the binary no longer export the same data.
        if (!writeRuntimeFlatBinary(c.packets, c.composition, int(c.indices.size()), c.numPts, c.indices.data(),
                                    c.points.data(), 1.5f, c.uvs.data(), bytes, false, c.swapItems, c.anchors,
                                    false, 1)) {
            state.SkipWithError("the flat binary was not written");
        }
        sink.str({});
    }
    std::cout.rdbuf(saved);
    state.counters["binary_bytes"] = double(getFileSize(bytes));
}
BENCHMARK(BM_WriteRuntimeFlatBinary)->Unit(benchmark::kMillisecond);

} // namespace
