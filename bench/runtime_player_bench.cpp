// The runtime player posing a crowd: 100 characters loaded from one runtime character file,
// each of 50 bones (a root and seven chains of seven) and 1,000 or 5,000 points in ten
// regions, every point weighted to two bones. The characters share the file's mesh (rest
// points, weights and skinning tables), each holding its pose and output. Per iteration every
// character takes one playback step, either of one clip or blending two, which is what a game
// does per drawn frame, on one thread or shared by 2, 4, 6 or 8 (the calling thread included);
// or only its bones are posed (the clip's bone track read at the time and the delta transforms
// worked out), by index into the flat pose as the player does it, or by name onto the bone
// objects as the editor's appliers do. The playback step is also timed as the player made it
// before the crowd shared its mesh (each character with a mesh of its own, the regions' own
// tables, bone indices checked per region and the bones written back every step), and before
// it posed by index (caches applied by name, skinning point by point). A crowd whose
// characters all play one clip object (its four caches read by every thread at once) is
// stepped on 1 to 8 threads as well.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <unistd.h>

#include "foundation/file_util.h"
#include "model/flat_bone_pose.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/skin_regions.h"
#include "platform/dispatch.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "runtime_character_file.h"

namespace {

constexpr int kCharacters = 100;
constexpr int kRegions = 10;
constexpr int kFrames = 60;

// A crowd of characters of regionPts points a region: sharing one mesh, or each loading a
// mesh of its own as every character did before they were shared; each with clips of its
// own, or all playing the first character's clips.
struct crowd {
    std::vector<std::shared_ptr<TarvickModule::Tarvick>> characters;
    std::vector<std::unique_ptr<TarvickModule::TarvickManager>> managers;

    crowd(int regionPts, bool shareMesh, bool shareClips = false)
    {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("tvk_player_bench_" + std::to_string(::getpid()) + ".json"))
                                     .string();
        writeStringToFile(path, runtimebench::characterFile({kRegions, regionPts, kFrames}));
        TarvickJSONData data;
        LoadTarvickJSONData(path, data);
        removeFile(path);
        for (int i = 0; i < kCharacters; ++i) {
            auto character = shareMesh && i > 0 ? std::make_shared<TarvickModule::Tarvick>(characters[0]->GetMesh())
                                                : std::make_shared<TarvickModule::Tarvick>(data);
            auto manager = std::make_unique<TarvickModule::TarvickManager>(character);
            if (shareClips && i > 0) {
                manager->AddAnimation(managers[0]->GetAnimation("walk"));
                manager->AddAnimation(managers[0]->GetAnimation("run"));
            } else {
                manager->MakeAnimation(data, "walk");
                manager->MakeAnimation(data, "run");
            }
            manager->SetActiveAnimationName("walk");
            manager->SetIsPlaying(true);
            // Start the crowd out of step.
            manager->SetRunTime(float(i % kFrames));
            characters.push_back(std::move(character));
            managers.push_back(std::move(manager));
        }
    }

    void setBlending(bool on)
    {
        for (auto& manager : managers) {
            manager->SetBlending(on);
            manager->SetBlendingAnimations("walk", "run");
            manager->SetBlendingFactor(0.5f);
        }
    }

    int pointCount() const { return characters.front()->GetPointCount(); }
};

crowd& sharedCrowd(int regionPts = 500, bool shareMesh = true, bool shareClips = false)
{
    static std::map<std::tuple<int, bool, bool>, std::unique_ptr<crowd>> crowds;
    std::unique_ptr<crowd>& c = crowds[{regionPts, shareMesh, shareClips}];
    if (!c) {
        c = std::make_unique<crowd>(regionPts, shareMesh, shareClips);
    }
    return *c;
}

std::string crowdLabel(const crowd& c, const std::string& how)
{
    return std::to_string(kCharacters) + " characters, 50 bones, " + std::to_string(c.pointCount()) + " points, " +
           how;
}

// Points a region for the crowds of 1,000 and 5,000 points a character.
const std::vector<int64_t> kRegionPoints = {100, 500};

void playCrowd(benchmark::State& state, bool blend, bool shareClips = false)
{
    crowd& c = sharedCrowd(int(state.range(0)), true, shareClips);
    const int threads = int(state.range(1));
    std::vector<TarvickModule::TarvickManager*> managers;
    for (auto& manager : c.managers) {
        managers.push_back(manager.get());
    }
    c.setBlending(blend);
    tvk::dispatch::setParallelLoopThreads(size_t(threads));
    for (auto _ : state) {
        if (threads > 1) {
            TarvickModule::TarvickManager::UpdateAll(managers, 1.0f / 30.0f);
        } else {
            for (TarvickModule::TarvickManager* manager : managers) {
                manager->Update(1.0f / 30.0f);
            }
        }
        benchmark::DoNotOptimize(c.characters.front()->GetRenderPts());
        benchmark::ClobberMemory();
    }
    tvk::dispatch::setParallelLoopThreads(0);
    c.setBlending(false);
    // Items are characters posed: items_per_second is characters a second.
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetLabel(crowdLabel(c, std::to_string(threads) + (threads > 1 ? " threads" : " thread") +
                                     (shareClips ? ", one clip object" : "")));
}

void BM_BonePosing(benchmark::State& state)
{
    crowd& c = sharedCrowd();
    const bool byIndex = state.range(0) != 0;
    std::vector<cacheSlotTargets> targets(c.managers.size());
    // The player holds its clip: finding it by name is no part of posing.
    std::vector<meshBoneCacheManager*> caches;
    for (auto& manager : c.managers) {
        caches.push_back(&manager->GetAnimation("walk")->GetBonesCache());
    }
    float time = 0.0f;
    for (auto _ : state) {
        time = std::fmod(time + 0.37f, float(kFrames - 1));
        for (size_t i = 0; i < c.managers.size(); ++i) {
            meshBoneCacheManager& cache = *caches[i];
            if (byIndex) {
                flatBonePose& pose = c.characters[i]->GetBonePose();
                cache.applyAtTime(targets[i], pose.getNameIndex(), pose.getStarts().data(), pose.getEnds().data(),
                                  time);
                pose.computeDeltas();
                if (state.range(1)) pose.writeWorldPoints();
            } else {
                meshRenderBoneComposition& rig = c.characters[i]->GetRenderComposition();
                cache.applyAtTime(rig.getBonesMap(), time);
                rig.updateAllTransforms(false);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetLabel(std::to_string(kCharacters) + " characters, 50 bones, " +
                   (byIndex ? "by index" : "by name"));
}
BENCHMARK(BM_BonePosing)->Args({1,1})->Args({1,0})->Args({0,0})->Unit(benchmark::kMicrosecond);

void BM_PlayerPlayback(benchmark::State& state)
{
    playCrowd(state, false);
}
BENCHMARK(BM_PlayerPlayback)
    ->ArgNames({"region_points", "threads"})
    ->ArgsProduct({kRegionPoints, {1, 2, 4, 6, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// BM_PlayerPlayback with every character playing the same clip object.
void BM_PlayerPlaybackSharedClip(benchmark::State& state)
{
    playCrowd(state, false, true);
}
BENCHMARK(BM_PlayerPlaybackSharedClip)
    ->ArgNames({"region_points", "threads"})
    ->ArgsProduct({{100}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One character's playback step of one clip as the player made it before its characters
// shared their mesh, from the paths that stay public: the bones posed by index and written
// back to the bone objects, each region's bone indices checked against its fast bones, and
// each region skinned from its own fast table over the character's own rest points.
struct ownCopiesStep {
    // Per region, the pose indices of its fast bones as last found.
    std::vector<std::vector<int32_t>> fastBoneIndices;
    std::vector<tvk::skin::planarDq> regionDqs;
    cacheSlotTargets bones, displacements, uvWarps, opacities;

    void operator()(TarvickModule::Tarvick& character, TarvickModule::TarvickAnimation& clip, float* out,
                    float time)
    {
        flatBonePose& pose = character.GetBonePose();
        clip.GetBonesCache().applyAtTime(bones, pose.getNameIndex(), pose.getStarts().data(), pose.getEnds().data(),
                                         time);
        pose.writeWorldPoints();
        const std::vector<meshRenderRegion*>& regions = character.GetRenderComposition().getRegions();
        const cacheNameIndex& regionIndex = character.GetRegionIndex();
        clip.GetDisplacementCache().applyAtTime(displacements, regionIndex, regions, time);
        clip.GetUVWarpCache().applyAtTime(uvWarps, regionIndex, regions, time);
        clip.GetOpacityCache().applyAtTime(opacities, regionIndex, regions, time);
        pose.computeDeltas();
        const std::vector<tvk::skin::planarDq>& deltas = pose.getDeltas();
        fastBoneIndices.resize(regions.size());
        for (size_t r = 0; r < regions.size(); ++r) {
            std::vector<int32_t>& indices = fastBoneIndices[r];
            const std::vector<meshBone*>& fast = regions[r]->getFastBones();
            bool current = indices.size() == fast.size();
            for (size_t k = 0; current && k < fast.size(); ++k) {
                current = indices[k] >= 0 && pose.bone(indices[k]) == fast[k];
            }
            if (!current) {
                indices.clear();
                for (meshBone* bone : fast) {
                    indices.push_back(pose.indexOf(bone));
                }
            }
            regionDqs.resize(indices.size());
            for (size_t k = 0; k < indices.size(); ++k) {
                regionDqs[k] = indices[k] >= 0 ? deltas[size_t(indices[k])] : tvk::skin::planarDq{0, 1, 0, 0};
            }
            regions[r]->prepareFastPose(true, true, true, regionDqs.data());
        }
        tvk::skin::poseRegions(regions, out);
    }
};

// BM_PlayerPlayback on one thread, each character with a mesh of its own and stepped by
// ownCopiesStep: the "before" of sharing the mesh in the same run. Its points are checked
// against the player's first.
void BM_PlayerPlaybackOwnCopies(benchmark::State& state)
{
    crowd& c = sharedCrowd(int(state.range(0)), false);
    c.setBlending(false);
    std::vector<std::shared_ptr<TarvickModule::TarvickAnimation>> clips;
    std::vector<ownCopiesStep> steps(c.managers.size());
    for (auto& manager : c.managers) {
        clips.push_back(manager->GetAnimation("walk"));
    }
    {
        TarvickModule::Tarvick& character = *c.characters.front();
        const size_t size = 3 * size_t(character.GetPointCount());
        std::vector<float> player(size), composed(size);
        const float time = 17.25f;
        c.managers.front()->PoseTarvick("walk", player.data(), time);
        steps.front()(character, *clips.front(), composed.data(), time);
        if (player != composed) {
            state.SkipWithError("the step with own copies differs from the player's");
            return;
        }
        // Every character's regions get their weights and tables on their first step.
        for (size_t i = 0; i < c.managers.size(); ++i) {
            steps[i](*c.characters[i], *clips[i], c.characters[i]->GetRenderPts(), c.managers[i]->GetRunTime());
        }
    }
    for (auto _ : state) {
        for (size_t i = 0; i < c.managers.size(); ++i) {
            TarvickModule::TarvickManager& manager = *c.managers[i];
            const TarvickModule::TarvickAnimation& clip = *clips[i];
            float time = manager.GetRunTime() + 1.0f / 30.0f;
            if (time > clip.GetEndTime()) time = clip.GetStartTime();
            manager.SetRunTime(time);
            steps[i](*c.characters[i], *clips[i], c.characters[i]->GetRenderPts(), time);
        }
        benchmark::DoNotOptimize(c.characters.front()->GetRenderPts());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetLabel(crowdLabel(c, "own copies, 1 thread"));
}
BENCHMARK(BM_PlayerPlaybackOwnCopies)
    ->ArgName("region_points")
    ->ArgsProduct({kRegionPoints})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One character's playback step as the player made it before it posed by index and skinned
// with the vector kernels, composed from the paths kept beside the new ones as their
// reference: the clip's caches applied by name onto the composition's bone and region
// objects, every bone's transforms worked out on its object, each region skinned point by
// point (then its UV warp run, as that skinning did).
void stepPointByPoint(TarvickModule::Tarvick& character, TarvickModule::TarvickAnimation& clip, float* out,
                      float time)
{
    meshRenderBoneComposition& rig = character.GetRenderComposition();
    const auto& regionsMap = rig.getRegionsMap();
    clip.GetBonesCache().applyAtTime(rig.getBonesMap(), time);
    clip.GetDisplacementCache().applyAtTime(regionsMap, time);
    clip.GetUVWarpCache().applyAtTime(regionsMap, time);
    clip.GetOpacityCache().applyAtTime(regionsMap, time);
    rig.updateAllTransforms(false);
    for (meshRenderRegion* region : rig.getRegions()) {
        region->poseFastFinalPtsScalar(out + 3 * size_t(region->getStartPtIndex()), true, true);
        if (region->getUseUvWarp()) region->runUvWarp();
    }
}

// The step of BM_PlayerPlayback one clip on one thread, through stepPointByPoint: the
// "before" of the playback step in the same run. Its points are checked against the player's
// first.
void BM_PlayerPlaybackPointByPoint(benchmark::State& state)
{
    crowd& c = sharedCrowd();
    c.setBlending(false);
    std::vector<std::shared_ptr<TarvickModule::TarvickAnimation>> clips;
    for (auto& manager : c.managers) {
        clips.push_back(manager->GetAnimation("walk"));
    }
    {
        TarvickModule::Tarvick& character = *c.characters.front();
        const size_t size = 3 * size_t(character.GetPointCount());
        std::vector<float> player(size), composed(size);
        const float time = 17.25f;
        c.managers.front()->PoseTarvick("walk", player.data(), time);
        stepPointByPoint(character, *clips.front(), composed.data(), time);
        float worst = 0.0f;
        for (size_t k = 0; k < size; ++k) {
            worst = std::max(worst, std::abs(player[k] - composed[k]));
        }
        if (worst > 1e-3f) {
            state.SkipWithError(("the composed step differs from the player's by " + std::to_string(worst)).c_str());
            return;
        }
    }
    for (auto _ : state) {
        for (size_t i = 0; i < c.managers.size(); ++i) {
            TarvickModule::TarvickManager& manager = *c.managers[i];
            const TarvickModule::TarvickAnimation& clip = *clips[i];
            float time = manager.GetRunTime() + 1.0f / 30.0f;
            if (time > clip.GetEndTime()) time = clip.GetStartTime();
            manager.SetRunTime(time);
            stepPointByPoint(*c.characters[i], *clips[i], c.characters[i]->GetRenderPts(), time);
        }
        benchmark::DoNotOptimize(c.characters.front()->GetRenderPts());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetLabel(crowdLabel(c, "point by point, 1 thread"));
}
BENCHMARK(BM_PlayerPlaybackPointByPoint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayerTwoClipBlend(benchmark::State& state)
{
    playCrowd(state, true);
}
BENCHMARK(BM_PlayerTwoClipBlend)
    ->ArgNames({"region_points", "threads"})
    ->ArgsProduct({{500}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
