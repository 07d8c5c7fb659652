// A bake on a character posed for it alone, as the clip composer bakes a clip: the same
// animation as the canvas's own bake, with the clip's motors bound back to the canvas's
// character afterwards.
#include "app/rig_canvas_fixture.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_region.h"
#include "motors/animation_cache_bake.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "state/pose_cache_bakes.h"

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

class PoseCacheBakes : public tvk::test::rigCanvasProject {};

TEST_F(PoseCacheBakes, ATemporaryPoseBakesTheCanvasAnimationAndGivesTheMotorsBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    renderPoseMeshEntity* own = character();
    const auto [first, last] = engine_state::getGlobalTimeRange();
    ASSERT_LT(first + 10, last);
    meshOpacityMotorManager* opacity = engine_state::getGlobalOpacityMotorManager();
    ASSERT_TRUE(opacity && !opacity->getMotors().empty());
    const auto ownRegions = own->getRenderCompositions().front()->getRegions();
    const auto regionIsOwn = [&](const meshRenderRegion* region) {
        return std::find(ownRegions.begin(), ownRegions.end(), region) != ownRegions.end();
    };
    meshAnimCaptureManager* captures = engine_state::getAnimCaptureManager();
    meshBone* replayRoot = captures ? captures->getRigRoot() : nullptr;

    meshBoneCacheManager bones;
    meshDisplacementCacheManager displacements;
    meshUVWarpCacheManager uvWarps;
    meshOpacityCacheManager opacities;
    // A canvas bake must not run under this one.
    meshBoneUtil::cancelCacheBakes();
    AppSideUtil::bakeCachesWithTemporaryPose(own, first, last, &bones, &displacements, &uvWarps, &opacities);

    ASSERT_EQ(bones.getFrameCaches().size(), own->getBoneCacheManager()->getFrameCaches().size());
    for (const auto& [name, bone] : own->getRenderCompositions().front()->getBonesMap())
        for (int frame : {first, (first + last) / 2, last}) {
            const auto mine = bones.interpolateBoneAtTime(name, float(frame));
            const auto canvasOwn = own->getBoneCacheManager()->interpolateBoneAtTime(name, float(frame));
            EXPECT_NEAR(glm::distance(mine.second, canvasOwn.second), 0.0f, 1e-3f) << name << " at " << frame;
        }
    for (const meshOpacityMotor* motor : opacity->getMotors())
        EXPECT_TRUE(regionIsOwn(motor->getRegion())) << motor->getName() << " points into the temporary character";
    if (captures) {
        EXPECT_EQ(captures->getRigRoot(), replayRoot);
    }
    // The canvas goes on drawing its character.
    drawFrame();
}

} // namespace
