// Evaluating keyed curves for one frame: the work every motor does per baked frame.
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCurves = 10000;
constexpr int kKeys = 12;
constexpr int kFrameSpan = 24;
constexpr int kLastFrame = (kKeys - 1) * kFrameSpan;

// A curve of eased keys 24 frames apart with random values, as the motors' curves look.
std::unique_ptr<bezierPathSplineInterpolator> makeCurve(std::mt19937& rng)
{
    std::uniform_real_distribution<float> value(-90.0f, 90.0f);
    auto curve = std::make_unique<bezierPathSplineInterpolator>(0.0f, value(rng));
    for (int k = 1; k < kKeys; ++k) {
        curve->addKey(float(k * kFrameSpan), value(rng));
        curve->makeSegmentEased(k * 3, true);
    }
    curve->rebuildCurve();
    return curve;
}

void BM_EvaluateKeyedCurves(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::vector<std::unique_ptr<bezierPathSplineInterpolator>> curves;
    for (int i = 0; i < kCurves; ++i) {
        curves.push_back(makeCurve(rng));
    }
    float frame = 0.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (auto& curve : curves) {
            sum += curve->valueAtStep(frame);
        }
        benchmark::DoNotOptimize(sum);
        // Walk through the range (with fractional frames) so lookups do not repeat.
        frame += 1.37f;
        if (frame > float(kLastFrame)) {
            frame -= float(kLastFrame);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_EvaluateKeyedCurves)->Unit(benchmark::kMicrosecond);

// The same number of curves stepped the way motors step them: 1,000 curve sets of ten
// curves, each with a callback copying the value out.
void BM_StepCurveSets(benchmark::State& state)
{
    constexpr int kSets = 1000;
    constexpr int kPerSet = kCurves / kSets;
    std::mt19937 rng(11);
    std::vector<std::unique_ptr<interpolatorManager>> sets;
    std::vector<float> fields(kCurves, 0.0f);
    for (int s = 0; s < kSets; ++s) {
        auto set = std::make_unique<interpolatorManager>();
        for (int c = 0; c < kPerSet; ++c) {
            const std::string name = "curve" + std::to_string(c);
            set->setInterpolator(name, makeCurve(rng).release());
            float* field = &fields[size_t(s * kPerSet + c)];
            set->updateCallbacks[name] = [field](basicInterpolator* curve) { *field = curve->value; };
        }
        set->resetAllToTime(0.0f);
        sets.push_back(std::move(set));
    }
    int frame = 0;
    for (auto _ : state) {
        for (auto& set : sets) {
            set->updateInterpolators();
        }
        benchmark::DoNotOptimize(fields.data());
        if (++frame > kLastFrame) {
            state.PauseTiming();
            for (auto& set : sets) {
                set->resetAllToTime(0.0f);
            }
            frame = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_StepCurveSets)->Unit(benchmark::kMicrosecond);

} // namespace
