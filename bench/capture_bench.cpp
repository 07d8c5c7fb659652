// Motion capture: reading a BVH file of a full body and posing it at fractional frames, FBX
// motion files of one deep chain loaded and posed, the looping range search over it, and
// marker tracking over the frames of a movie.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture/bvh_player.h"
#include "capture/fbx_player.h"
#include "capture/marker_tracking.h"
#include "capture/mocap_bind.h"

#include <opencv2/imgproc.hpp>

namespace {

// A chain of joints deep, every one turning on three channels, over the frames.
std::string bodyMotion(int joints, int frames)
{
    // The root has six channels and every other joint three, so a frame line holds 3 + 3 x joints
    // numbers: 93 for 30 joints.
    std::string text = "HIERARCHY\nROOT j0\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition "
                       "Zrotation Xrotation Yrotation\n";
    // The brace of each joint stays open, which nests the next joint inside it; the loop after the
    // end site closes all of them, the root's included.
    for (int j = 1; j < joints; ++j)
        text += "JOINT j" + std::to_string(j) + "\n{\nOFFSET 0 5 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    text += "End Site\n{\nOFFSET 0 5 0\n}\n";
    for (int j = 0; j < joints; ++j) text += "}\n";
    text += "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.0333333\n";
    for (int f = 0; f < frames; ++f) {
        text += std::to_string(f * 0.1) + " 0 0";
        // Adding j shifts the wave by one radian from channel to channel, so neighbouring channels
        // differ while all stay within 20 degrees of zero.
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
        // The step of 1.37 lands mostly between stored frames, and the wrap keeps the position
        // below the last one, 999: about 998.73 goes on to 1000.10 and comes back as 1.10.
        frame = std::fmod(frame + 1.37f, 999.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BvhPoseFractional)->Arg(30)->Unit(benchmark::kMicrosecond);

// One chain of skeleton nodes, each keyed turning about z over 48 frames.
std::vector<uint8_t> fbxChain(int joints)
{
    fbx::Scene scene;
    fbx::AnimLayer layer{"Base Layer", {}};
    int parent = -1;
    for (int j = 0; j < joints; ++j) {
        parent = scene.addNode("j" + std::to_string(j), parent);
        // Fetched anew after addNode, since adding a node can move the others in memory. By now
        // parent is the index of the node just added, which is also the one the curve below turns.
        fbx::Node& node = scene.nodes[size_t(parent)];
        node.kind = fbx::NodeKind::Skeleton;
        node.translation = {j ? 1.0 : 0.0, 0.0, 0.0};
        fbx::AnimCurveNode turn{"R", parent, "Lcl Rotation", {}};
        // Index 2 is the z component. It has two keys, at 0 and 2 seconds, ending at j % 7
        // degrees: joint 6 turns to 6, joint 7 stays at 0.
        turn.curves[2] = fbx::AnimCurve{0.0, {0, fbx::secondsToTicks(2.0)}, {0.0f, float(j % 7)}, {4, 4}};
        layer.curveNodes.push_back(turn);
    }
    scene.stacks.push_back({"turn", 0, fbx::secondsToTicks(2.0), {layer}});
    return fbx::writeBinary(fbx::toDocument(scene));
}

void BM_FbxChainLoad(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = fbxChain(int(state.range(0)));
    for (auto _ : state) {
        FBXUtils::FbxPlayer player;
        benchmark::DoNotOptimize(player.loadFromBuffer(bytes));
    }
    // The fit takes the joint count as N, so linear loading would cost 50 times as much at 100,000
    // joints as at 2,000.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FbxChainLoad)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_FbxChainPose(benchmark::State& state)
{
    FBXUtils::FbxPlayer player;
    // A failed load ends the run here, before an empty player could be timed.
    if (!player.loadFromBuffer(fbxChain(int(state.range(0))))) {
        state.SkipWithError(player.getLoadError().c_str());
        return;
    }
    float frame = 0.0f;
    for (auto _ : state) {
        player.evaluateAtFrame(frame);
        frame = std::fmod(frame + 1.37f, 47.0f);
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FbxChainPose)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoopingRangeSearch(benchmark::State& state)
{
    bvh::Bvh player;
    player.loadFromText(bodyMotion(30, int(state.range(0))));
    // The search needs just the motion, so the other two pointers are null. The player is declared
    // first and so outlives the bind that points to it.
    MocapUtil::MocapBind bind(nullptr, nullptr, &player);
    for (auto _ : state) benchmark::DoNotOptimize(bind.computeBestLoopingFrameRange(1, player.getFrameCount(), 60, 5.0f));
}
BENCHMARK(BM_LoopingRangeSearch)->Arg(120)->Arg(240)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Markers over frames of 1280 x 720: a blurred random texture panning by (2, 1) pixels a
// frame; arguments: markers, frames. Counts tracked frames a second.
void BM_MarkerTracking(benchmark::State& state)
{
    const int markers = int(state.range(0)), frames = int(state.range(1));
    // Rows come first, then columns. The last of 300 pictures starts at (598, 299) and ends at
    // (1878, 1019), inside the 1888 x 1028 texture.
    cv::Mat texture(720 + frames + 8, 1280 + 2 * frames + 8, CV_8UC1);
    cv::randu(texture, 0, 256);
    // Smooths the single-pixel noise into soft blobs whose gradients a tracker can follow; the
    // zero size lets OpenCV choose the kernel from the sigma.
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 2.0);
    std::vector<cv::Mat> pictures;
    for (int k = 0; k < frames; ++k) pictures.push_back(texture(cv::Rect(2 * k, k, 1280, 720)).clone());
    detectSample sample;
    detectCorners(sample, pictures.front());
    // Cuts the list and never lengthens it: if 150 corners are found for 200 markers, 150 are
    // tracked, and the counter reports 150.
    sample.reg_points.resize(std::min<std::size_t>(sample.reg_points.size(), std::size_t(markers)));
    for (auto _ : state) {
        motionMatcher matcher(&sample, 0);
        matcher.setStartImage(pictures.front());
        // The start picture is tracked too, against itself, so there is one call for every frame
        // from 0 to frames - 1, the range finished below.
        for (const cv::Mat& picture : pictures) matcher.trackImage(picture, 1);
        matcher.finishTracking(0, frames - 1, true);
        benchmark::DoNotOptimize(matcher.getMarkers().size());
    }
    state.counters["markers"] = double(sample.reg_points.size());
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MarkerTracking)->Args({200, 300})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
