// Motion capture: reading a BVH file of a full body and posing it at fractional frames, and
// the looping range search over it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "capture/bvh_player.h"
#include "capture/mocap_bind.h"

namespace {

// A chain of joints deep, every one turning on three channels, over the frames.
std::string bodyMotion(int joints, int frames)
{
    std::string text = "HIERARCHY\nROOT j0\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition "
                       "Zrotation Xrotation Yrotation\n";
    for (int j = 1; j < joints; ++j)
        text += "JOINT j" + std::to_string(j) + "\n{\nOFFSET 0 5 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    text += "End Site\n{\nOFFSET 0 5 0\n}\n";
    for (int j = 0; j < joints; ++j) text += "}\n";
    text += "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.0333333\n";
    for (int f = 0; f < frames; ++f) {
        text += std::to_string(f * 0.1) + " 0 0";
        for (int j = 0; j < joints * 3; ++j) text += " " + std::to_string(20.0 * std::sin(0.1 * f + j));
        text += "\n";
    }
    return text;
}

void BM_BvhRead(benchmark::State& state)
{
    const std::string text = bodyMotion(int(state.range(0)), 1000);
    for (auto _ : state) {
        bvh::Bvh player;
        benchmark::DoNotOptimize(player.loadFromText(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BvhRead)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_BvhPoseFractional(benchmark::State& state)
{
    bvh::Bvh player;
    player.loadFromText(bodyMotion(int(state.range(0)), 1000));
    float frame = 0.0f;
    for (auto _ : state) {
        player.evaluateAtFrame(frame);
        frame = std::fmod(frame + 1.37f, 999.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BvhPoseFractional)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_LoopingRangeSearch(benchmark::State& state)
{
    bvh::Bvh player;
    player.loadFromText(bodyMotion(30, int(state.range(0))));
    MocapUtil::MocapBind bind(nullptr, nullptr, &player);
    for (auto _ : state) benchmark::DoNotOptimize(bind.computeBestLoopingFrameRange(1, player.getFrameCount(), 60, 5.0f));
}
BENCHMARK(BM_LoopingRangeSearch)->Arg(120)->Arg(240)->Unit(benchmark::kMillisecond);

} // namespace
