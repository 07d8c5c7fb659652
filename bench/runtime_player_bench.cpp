// The runtime player posing a crowd: 100 characters loaded from one runtime character file,
// each of 50 bones (a root and seven chains of seven) and 5,000 points in ten regions, every
// point weighted to two bones. Per iteration every character takes one playback step, either
// of one clip or blending two, which is what a game does per drawn frame, on one thread or
// on all of them; or only its bones are posed (the clip's bone track read at the time and
// the delta transforms worked out), by index into the flat pose as the player does it, or by
// name onto the bone objects as the editor's appliers do.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include "foundation/file_util.h"
#include "model/flat_bone_pose.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"

namespace {

constexpr int kCharacters = 100;
constexpr int kChains = 7;
constexpr int kChainBones = 7;
constexpr int kRegions = 10;
constexpr int kRegionPts = 500;
constexpr float kBoneLength = 10.0f;
constexpr int kFrames = 60;

using jsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writePair(jsonWriter& w, const char* key, glm::vec2 v)
{
    w.Key(key);
    w.StartArray();
    w.Double(v.x);
    w.Double(v.y);
    w.EndArray();
}

void writeKey(jsonWriter& w, const std::string& key)
{
    w.Key(key.c_str(), rapidjson::SizeType(key.size()));
}

std::string chainBoneName(int chain, int bone)
{
    return "c" + std::to_string(chain) + "_" + std::to_string(bone);
}

float chainAngle(int chain)
{
    return 6.2831853f * float(chain) / kChains;
}

// World start and end of every bone at a frame: each chain bone turns a little further than
// its parent, swinging with the frame; clip 1 swings faster and wider.
std::vector<std::pair<glm::vec2, glm::vec2>> posedBones(int clip, int frame)
{
    std::vector<std::pair<glm::vec2, glm::vec2>> bones;
    const glm::vec2 rootShift(2.0f * std::sin(0.1f * frame), 0.0f);
    bones.emplace_back(rootShift, rootShift + glm::vec2(kBoneLength, 0.0f));
    for (int c = 0; c < kChains; ++c) {
        glm::vec2 start = bones[0].second;
        float angle = chainAngle(c);
        for (int k = 0; k < kChainBones; ++k) {
            angle += (0.1f + 0.1f * clip) * std::sin((0.2f + 0.1f * clip) * frame + k + c);
            const glm::vec2 end = start + kBoneLength * glm::vec2(std::cos(angle), std::sin(angle));
            bones.emplace_back(start, end);
            start = end;
        }
    }
    return bones;
}

std::string boneName(int index)
{
    return index == 0 ? std::string("root")
                      : chainBoneName((index - 1) / kChainBones, (index - 1) % kChainBones);
}

void writeClip(jsonWriter& w, int clip, int gapStep)
{
    auto eachFrame = [&](const char* track, int step, auto&& writeRegion) {
        w.Key(track);
        w.StartObject();
        for (int f = 0; f < kFrames; f = f + step < kFrames || f == kFrames - 1 ? f + step : kFrames - 1) {
            writeKey(w, std::to_string(f));
            w.StartObject();
            for (int r = 0; r < kRegions; ++r) {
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
    for (int f = 0; f < kFrames; f = f + gapStep < kFrames || f == kFrames - 1 ? f + gapStep : kFrames - 1) {
        writeKey(w, std::to_string(f));
        w.StartObject();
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

std::string characterFile()
{
    rapidjson::StringBuffer text;
    jsonWriter w(text);
    w.StartObject();

    // Points lie along the rest pose of one chain each (straight from the root's end at the
    // chain's angle), a little off its line.
    const int numPts = kRegions * kRegionPts;
    std::vector<glm::vec2> pts;
    std::vector<std::vector<std::pair<int, float>>> weights(numPts);
    for (int r = 0; r < kRegions; ++r) {
        const int chain = r % kChains;
        for (int i = 0; i < kRegionPts; ++i) {
            const float along = (kChainBones * kBoneLength - 0.01f) * float(i) / kRegionPts;
            const int bone = int(along / kBoneLength);
            const glm::vec2 dir(std::cos(chainAngle(chain)), std::sin(chainAngle(chain)));
            const float side = (i % 2 ? 1.5f : -1.5f) + 0.1f * r;
            pts.push_back(glm::vec2(kBoneLength, 0.0f) + along * dir + side * glm::vec2(-dir.y, dir.x));
            const int other = bone + 1 < kChainBones ? bone + 1 : bone - 1;
            weights[r * kRegionPts + i] = {{1 + chain * kChainBones + bone, 0.7f},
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
        w.Double(float(i % kRegionPts) / kRegionPts);
        w.Double(float(i / kRegionPts) / kRegions);
    }
    w.EndArray();
    w.Key("indices");
    w.StartArray();
    for (int r = 0; r < kRegions; ++r) {
        for (int i = 0; i + 2 < kRegionPts; ++i) {
            for (int k = 0; k < 3; ++k) {
                w.Int(r * kRegionPts + i + k);
            }
        }
    }
    w.EndArray();
    w.Key("regions");
    w.StartObject();
    for (int r = 0; r < kRegions; ++r) {
        const int trianglesBefore = r * (kRegionPts - 2);
        writeKey(w, "region" + std::to_string(r));
        w.StartObject();
        w.Key("start_pt_index");
        w.Int(r * kRegionPts);
        w.Key("end_pt_index");
        w.Int((r + 1) * kRegionPts - 1);
        w.Key("start_index");
        w.Int(3 * trianglesBefore);
        w.Key("end_index");
        w.Int(3 * (trianglesBefore + kRegionPts - 2) - 1);
        w.Key("id");
        w.Int(r);
        w.Key("weights");
        w.StartObject();
        const int chain = r % kChains;
        for (int k = 0; k < kChainBones; ++k) {
            const int boneIndex = 1 + chain * kChainBones + k;
            writeKey(w, boneName(boneIndex));
            w.StartArray();
            for (int i = 0; i < kRegionPts; ++i) {
                float weight = 0.0f;
                for (const auto& [b, value] : weights[r * kRegionPts + i]) {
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
        for (int k = 0; k < 16; ++k) {
            w.Double(k % 5 == 0 ? 1.0 : 0.0);
        }
        w.EndArray();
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
    writeClip(w, 0, 1);
    w.EndObject();
    w.Key("run");
    w.StartObject();
    writeClip(w, 1, 5);
    w.EndObject();
    w.EndObject();
    w.EndObject();
    return std::string(text.GetString(), text.GetSize());
}

struct crowd {
    std::vector<std::shared_ptr<TarvickModule::Tarvick>> characters;
    std::vector<std::unique_ptr<TarvickModule::TarvickManager>> managers;

    crowd()
    {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("tvk_player_bench_" + std::to_string(::getpid()) + ".json"))
                                     .string();
        writeStringToFile(path, characterFile());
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
    float time = 0.0f;
    for (auto _ : state) {
        time = std::fmod(time + 0.37f, float(kFrames - 1));
        for (size_t i = 0; i < c.managers.size(); ++i) {
            meshBoneCacheManager& cache = c.managers[i]->GetAnimation("walk")->GetBonesCache();
            if (byIndex) {
                flatBonePose& pose = c.characters[i]->GetBonePose();
                pose.prefetchWorldPoints();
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

void BM_PlayerTwoClipBlend(benchmark::State& state)
{
    playCrowd(state, true);
}
BENCHMARK(BM_PlayerTwoClipBlend)->ArgName("all_threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
