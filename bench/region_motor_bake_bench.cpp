// Bakes a clip of 48 frames over one region of 20,000 points (a 200 x 100 lattice) bent by one
// region motor of each kind, the region weighted to a bone that an FK motor swings, so the
// motors that carry points through the skinned pose follow it. Reports the frames baked per
// second and the time per point and frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_region.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"

#include "keyed_curve.h"
#include "lattice_regions.h"

namespace {

constexpr int kCols = 200;
constexpr int kRows = 100;
constexpr int kFrames = 48;

// The order of these values matters: they index kKindNames, and the registration runs from cage to
// controlPtsPost. A new kind needs its label at the same position and a case in both switches of
// regionBakeScene.
enum motorKind { cage, xformNormal, xformFast, softBody, grid, controlPts, controlPtsPost };
const char* const kKindNames[] = {"cage", "transform normal", "transform fast",           "soft body",
                                  "grid", "control points",   "control points post-bound"};

// The cast is unchecked, so the motor must already hold an interpolator of that name, and it must
// be a bezierPathSplineInterpolator. Keys therefore come after the interpolators are set.
void keyAt(meshDeformMotor& motor, const std::string& name, float frame, float value)
{
    static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name))->setKey(frame, value);
}

// Four control points along the middle, each pushed up and turned over the clip.
void addControlPoints(meshDeformControlPtsMotor& motor)
{
    for (int k = 0; k < 4; ++k) {
        const glm::vec2 at(40.0f + 40.0f * float(k), 50.0f);
        const std::string n = std::to_string(k + 1);
        // names and values run in parallel, so in the keys set below index 1 is the height and
        // index 2 the angle.
        const std::string names[] = {"Pos" + n + "X", "Pos" + n + "Y", "Angle" + n, "Scale" + n + "X",
                                     "Scale" + n + "Y"};
        const float values[] = {at.x, at.y, 0.0f, 1.0f, 1.0f};
        for (int c = 0; c < 5; ++c)
            motor.setInterpolator(names[c], new bezierPathSplineInterpolator(0.0f, values[c]));
        motor.addControlPt(meshDeformControlPt(at, 15.0f), names[0], names[1], names[2], names[3], names[4]);
        // The height goes from 50 to 60 at frame 24. The angle's key at 48 lies one past the last
        // baked frame, 47.
        keyAt(motor, names[1], 24.0f, at.y + 10.0f);
        keyAt(motor, names[2], 48.0f, 20.0f);
    }
}

// Members initialise in declaration order: region refers into lattice, and the two maps are filled
// from root and region, so lattice, region and root have to stay ahead of what uses them.
struct regionBakeScene {
    latticeRegions lattice{1, kCols, kRows, 0.0f};
    meshRenderRegion& region = *lattice.regions[0];
    meshBone* root = new meshBone("root", glm::vec4(0, 50, 0, 1), glm::vec4(200, 50, 0, 1), glm::mat4(1.0f));
    meshBoneUtil::bakeBonesMap bonesMap{{"root", root}};
    meshBoneUtil::bakeRegionsMap regionsMap{{region.getName(), &region}};
    meshBonesMotorManager boneMotors;
    meshDeformMotorManager deformMotors;
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;

    explicit regionBakeScene(motorKind kind)
    {
        root->setTagId(0);
        root->computeRestParentTransforms();
        root->resetToRest();
        root->computeParentTransforms();
        // One weight for each of the 20,000 points, all 1, so the whole region follows the root
        // bone in full.
        region.getWeights()["root"] = std::vector<float>(std::size_t(kCols) * kRows, 1.0f);

        auto* fk = new meshFKMotor();
        fk->setName("swing");
        fk->setBoneChain({root});
        // The swing peaks at 15 at frame 24 and heads back to 0; posX and posY stay at 0, so the
        // angle alone moves the bone.
        fk->setInterpolator("angle", keyed({{0, 0}, {24, 15}, {48, 0}}));
        fk->setInterpolator("posX", new bezierPathSplineInterpolator(0.0f, 0.0f));
        fk->setInterpolator("posY", new bezierPathSplineInterpolator(0.0f, 0.0f));
        boneMotors.addMotor(fk);

        // The motor is set up in two switches because installing it and creating its interpolators
        // is common to all kinds and has to sit between construction and keying.
        meshDeformMotor* motor = nullptr;
        switch (kind) {
        case cage:
            motor = new meshDeformMeanValueMotor();
            break;
        case xformNormal:
        case xformFast:
            motor = new meshDeformXformMotor();
            break;
        case softBody:
            motor = new meshDeformPBDMotor();
            break;
        case grid:
            motor = new meshDeformGridMotor();
            break;
        case controlPts:
        case controlPtsPost:
            motor = new meshDeformControlPtsMotor();
            break;
        }
        // This comes before the second switch, which reads the rest cage and looks up
        // interpolators such as "Point2Y" and "scaleX" that are not set by hand here.
        motor->installOnRegion(&region, &bonesMap);
        motor->createDefaultInterpolators(0.0f);
        switch (kind) {
        case cage: {
            // The key is an offset from the cage point's own rest height, so the point rises by 20
            // and is back at rest at frame 48.
            const float top = static_cast<meshDeformMeanValueMotor*>(motor)->getRestCage()[2].y;
            keyAt(*motor, "Point2Y", 24.0f, top + 20.0f);
            keyAt(*motor, "Point2Y", 48.0f, top);
            break;
        }
        case xformNormal:
        case xformFast:
            static_cast<meshDeformXformMotor*>(motor)->setDeformType(
                kind == xformFast ? meshDeformXformMotor::fastDeformType
                                  : meshDeformXformMotor::normalDeformType);
            keyAt(*motor, "scaleX", 24.0f, 1.5f);
            keyAt(*motor, "translateY", 48.0f, 10.0f);
            break;
        case softBody:
            // Constrains the last kCols point indices, 99 * 200 + x, which is 19,800 to 19,999.
            for (int x = 0; x < kCols; ++x)
                static_cast<meshDeformPBDMotor*>(motor)->addConstrainedPoint((kRows - 1) * kCols + x);
            break;
        case grid: {
            auto* lattice = static_cast<meshDeformGridMotor*>(motor);
            // The grid has to exist before moveGridPts, since the point index is taken from it:
            // the middle column, row 4, moved up by 15 at frame 24.
            lattice->initGridFromRegion(8, true, 0.0f);
            lattice->moveGridPts({lattice->getGrid()->getPtIndex(lattice->getGridResX() / 2, 4)},
                                 glm::vec2(0.0f, 15.0f), 24.0f);
            break;
        }
        case controlPts:
        case controlPtsPost: {
            auto* points = static_cast<meshDeformControlPtsMotor*>(motor);
            addControlPoints(*points);
            points->setUsePostBindings(kind == controlPtsPost);
            break;
        }
        }
        motor->setName(deformMotors.makeUniqueMotorName());
        deformMotors.addMotor(motor);
    }
    // root is created with a plain new in the member initialiser, and the scene frees it here.
    ~regionBakeScene() { delete root; }

    void bake()
    {
        // The end frame is inclusive, so 0 to kFrames - 1 bakes 48 frames. The caches are members,
        // so repeated bakes reuse the same cache objects.
        meshBoneUtil::computeAnimationCaches(0, kFrames - 1, &boneCache, &boneMotors, &displacementCache,
                                             &uvWarpCache, &opacityCache, &deformMotors, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, root, bonesMap, regionsMap);
    }
};

void BM_BakeRegionUnderMotor(benchmark::State& state)
{
    const auto kind = motorKind(state.range(0));
    state.SetLabel(kKindNames[kind]);
    // Built outside the timed loop, so setting up the rig and motor does not count towards the
    // bake.
    regionBakeScene scene(kind);
    for (auto _ : state)
        scene.bake();
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    // The inverted rate turns points per second into seconds per point: one bake covers 48 *
    // 20,000 = 960,000 point frames, so a bake of 96 ms reports 1e-7 s.
    state.counters["s/point/frame"] =
        benchmark::Counter(double(kFrames) * kCols * kRows,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// Runs the kinds 0 to 6 one after the other; with real time, both rates are taken over wall-clock
// time.
BENCHMARK(BM_BakeRegionUnderMotor)
    ->DenseRange(cage, controlPtsPost)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
