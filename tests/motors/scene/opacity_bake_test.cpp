/*
 * Runs the animation cache bake with just an opacity manager and checks the values that reach the
 * opacity cache. One quad region gets two opacity keys, and the bake is repeated over two frame
 * ranges with a fresh cache each time. Reading the cache at the keyed frames must return the keyed
 * values exactly.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/mesh_cache_managers.h"
#include "model/mesh_render_region.h"
#include "motors/animation_cache_bake.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"

// The real bake drives an opacity manager: the keyed values must land in the opacity cache at
// the frames they were keyed at, whatever frame the range starts on.
TEST(SceneManagersInTheBake, KeyedOpacityLandsOnItsFramesInTheCache)
{
    std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3};
    std::vector<float> rest{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::vector<float> uvs{0, 0, 1, 0, 1, 1, 0, 1};
    meshRenderRegion region(indices.data(), rest.data(), uvs.data(), 0, 3, 0, 5);
    region.setName("quad");
    region.setTagId(3);
    // The key matches the region's own name.
    const meshBoneUtil::bakeRegionsMap regions{{"quad", &region}};

    meshOpacityMotorManager manager;
    meshOpacityMotor* motor = manager.addMotorForRegion(&region);
    ASSERT_NE(motor, nullptr);
    auto* opacity = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("opacity"));
    opacity->setKey(4.0f, 20.0f);
    opacity->setKey(9.0f, 80.0f);
    opacity->rebuildCurve();

    // The second range starts on the first key and ends on the last, so a cache that forgot to
    // subtract its start frame would answer with the wrong entry.
    for (const auto& [start, end] : std::vector<std::pair<int, int>>{{0, 12}, {4, 9}}) {
        SCOPED_TRACE(start);
        meshOpacityCacheManager cache;
        meshBoneUtil::computeAnimationCaches(start, end, nullptr, nullptr, nullptr, nullptr, &cache, nullptr,
                                             nullptr, nullptr, &manager, nullptr, nullptr, nullptr, {},
                                             regions);
        float alpha = 0.0f;
        cache.getOpacityAtTime(&region, alpha, 4.0f);
        EXPECT_FLOAT_EQ(alpha, 20.0f);
        cache.getOpacityAtTime(&region, alpha, 9.0f);
        EXPECT_FLOAT_EQ(alpha, 80.0f);
    }
}
