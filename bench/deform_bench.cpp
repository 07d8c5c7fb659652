// Steps the deform motors of 200 regions of 2,000 points each through the manager: the
// parallel pass on the global queue against the same motors stepped one after the other.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_render_region.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "platform/dispatch.h"

#include "lattice_regions.h"

namespace {

constexpr int kRegions = 200;
constexpr int kCols = 50;
constexpr int kRows = 40; // 2,000 points per region

// The regions over shared buffers and a manager with one motor per region: poly, flap and
// blink in turn, with curves keyed over a 48-frame loop so that every step evaluates them.
struct deformScene {
    latticeRegions lattice{kRegions, kCols, kRows, 50.0f};
    std::vector<std::unique_ptr<meshRenderRegion>>& regions = lattice.regions;
    meshDeformMotorManager mgr;

    deformScene()
    {
        const int perRegion = kCols * kRows;
        for (int r = 0; r < kRegions; ++r) {
            meshDeformMotor* motor = nullptr;
            switch (r % 3) {
            case 0: {
                auto* poly = new meshDeformPolyMotor();
                poly->installOnRegion(regions[r].get(), nullptr);
                poly->createDefaultInterpolators(0.0f);
                for (int i = 0; i < perRegion; i += 7) {
                    auto* curve = static_cast<bezierPathSplineInterpolator*>(poly->getPointCurves(i).second);
                    curve->setKey(24.0f, 3.0f);
                    curve->setKey(48.0f, 0.0f);
                }
                motor = poly;
                break;
            }
            case 1:
                motor = new meshDeformFlapMotor();
                motor->installOnRegion(regions[r].get(), nullptr);
                motor->createDefaultInterpolators(0.0f);
                break;
            default:
                motor = new meshDeformBlinkMotor();
                motor->installOnRegion(regions[r].get(), nullptr);
                motor->createDefaultInterpolators(0.0f);
                break;
            }
            motor->setName(mgr.makeUniqueMotorName());
            mgr.addMotor(motor);
        }
    }

    void restart()
    {
        mgr.setTime(0.0f);
        mgr.prepareForBake(0.0f);
    }

    // The same work as the parallel pass, one motor after the other on this thread.
    void serialStep()
    {
        for (meshDeformMotor* motor : mgr.getParallelMotors()) {
            motor->getRegion()->clearLocalDisplacements();
            motor->updateAndRun();
        }
    }
};

deformScene& scene()
{
    static deformScene s;
    return s;
}

constexpr int kFrames = 48;

void BM_DeformStepSerial(benchmark::State& state)
{
    deformScene& s = scene();
    for (auto _ : state) {
        s.restart();
        for (int f = 0; f < kFrames; ++f)
            s.serialStep();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DeformStepParallel(benchmark::State& state)
{
    deformScene& s = scene();
    for (auto _ : state) {
        s.restart();
        for (int f = 0; f < kFrames; ++f)
            s.mgr.runStep();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["workers"] = double(tvk::dispatch::globalQueue().workerCount());
}

// Both passes over the same frames in every iteration; reports serial time / parallel time.
void BM_DeformParallelSpeedup(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    deformScene& s = scene();
    double serial = 0.0, parallel = 0.0;
    for (auto _ : state) {
        s.restart();
        auto t0 = clock::now();
        for (int f = 0; f < kFrames; ++f)
            s.serialStep();
        auto t1 = clock::now();
        s.restart();
        for (int f = 0; f < kFrames; ++f)
            s.mgr.runStep();
        auto t2 = clock::now();
        serial += std::chrono::duration<double>(t1 - t0).count();
        parallel += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["speedup"] = serial / parallel;
    state.counters["workers"] = double(tvk::dispatch::globalQueue().workerCount());
}

} // namespace

BENCHMARK(BM_DeformStepSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeformStepParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeformParallelSpeedup)->Unit(benchmark::kMillisecond)->UseRealTime();
