// The runtime player posing a crowd: 100 characters loaded from one runtime character file,
// each of 50 bones (a root and seven chains of seven) and 5,000 points in ten regions, every
// point weighted to two bones. Per iteration every character takes one playback step, either
// of one clip or blending two, which is what a game does per drawn frame, on one thread or
// on all of them; or only its bones are posed (the clip's bone track read at the time and
// the delta transforms worked out), by index into the flat pose as the player does it, or by
// name onto the bone objects as the editor's appliers do. The playback step is also timed as
// the player made it before (caches applied by name, skinning point by point).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <unistd.h>

#include "foundation/file_util.h"
#include "model/flat_bone_pose.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "runtime_character_file.h"

namespace {

constexpr int kCharacters = 100;
constexpr int kRegions = 10;
constexpr int kRegionPts = 500;
constexpr int kFrames = 60;

struct crowd {
    std::vector<std::shared_ptr<TarvickModule::Tarvick>> characters;
    std::vector<std::unique_ptr<TarvickModule::TarvickManager>> managers;

    crowd()
    {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("tvk_player_bench_" + std::to_string(::getpid()) + ".json"))
                                     .string();
        writeStringToFile(path, runtimebench::characterFile({kRegions, kRegionPts, kFrames}));
        TarvickJSONData data;
        LoadTarvickJSONData(path, data);
        removeFile(path);
        for (int i = 0; i < kCharacters; ++i) {
            auto character = std::make_shared<TarvickModule::Tarvick>(data);
            auto manager = std::make_unique<TarvickModule::TarvickManager>(character);
            manager->MakeAnimation(data, "walk");
            manager->MakeAnimation(data, "run");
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
};

crowd& sharedCrowd()
{
    static crowd c;
    return c;
}

void playCrowd(benchmark::State& state, bool blend)
{
    crowd& c = sharedCrowd();
    const bool allThreads = state.range(0) != 0;
    std::vector<TarvickModule::TarvickManager*> managers;
    for (auto& manager : c.managers) {
        managers.push_back(manager.get());
    }
    c.setBlending(blend);
    for (auto _ : state) {
        if (allThreads) {
            TarvickModule::TarvickManager::UpdateAll(managers, 1.0f / 30.0f);
        } else {
            for (TarvickModule::TarvickManager* manager : managers) {
                manager->Update(1.0f / 30.0f);
            }
        }
        benchmark::DoNotOptimize(c.characters.front()->GetRenderPts());
        benchmark::ClobberMemory();
    }
    c.setBlending(false);
    // Items are characters posed: items_per_second is characters a second.
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetLabel(std::to_string(kCharacters) + " characters, 50 bones, 5000 points, " +
                   (allThreads ? "all threads" : "one thread"));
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
BENCHMARK(BM_PlayerPlayback)->ArgName("all_threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    state.SetLabel(std::to_string(kCharacters) + " characters, 50 bones, 5000 points, point by point, one thread");
}
BENCHMARK(BM_PlayerPlaybackPointByPoint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayerTwoClipBlend(benchmark::State& state)
{
    playCrowd(state, true);
}
BENCHMARK(BM_PlayerTwoClipBlend)->ArgName("all_threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
