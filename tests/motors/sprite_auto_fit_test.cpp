// Fitting swapped sprites: the transform's scale keys at each image key in the range follow the
// image's size against the one shown at the current frame.
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/sprite_auto_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SpriteAutoFit, EachImageKeyInTheRangeKeysTheScaleByTheImageSizeOverTheShownOne)
{
    // Image 1 measures 0.2 by 0.1 and image 2 measures 0.4 by 0.1, so the plain ratio at frame 12
    // is (2, 1). With relative set, both parts are divided by the ratio on the chosen axis: axis 0
    // divides by 2 and gives (1, 0.5), axis 1 divides by 1 and leaves (2, 1).
    const struct {
        bool relative;
        int axis;
        glm::vec2 atTwelve;
    } cases[] = {{false, 0, {2.0f, 1.0f}}, {true, 0, {1.0f, 0.5f}}, {true, 1, {2.0f, 1.0f}}};
    for (const auto& c : cases) {
        meshUVMotorManager images;
        images.setImage(1, {0.0f, 0.0f}, {0.2f, 0.1f});
        images.setImage(2, {0.5f, 0.5f}, {0.9f, 0.6f});
        meshUVSwapMotor swaps;
        swaps.setImageKey(0, 1);
        swaps.setImageKey(12, 2);
        swaps.setImageKey(30, 2); // outside the range
        meshDeformXformMotor transform;
        transform.createDefaultInterpolators(0.0f);
        ASSERT_TRUE(AppSideUtil::autoFitSpriteSwaps(c.relative, c.axis, 0.0f, 0.0f, 20.0f, transform, images, swaps));
        EXPECT_NEAR(transform.getScaleAt(12.0f).x, c.atTwelve.x, 1e-5f) << c.relative << c.axis;
        EXPECT_NEAR(transform.getScaleAt(12.0f).y, c.atTwelve.y, 1e-5f) << c.relative << c.axis;
        EXPECT_NEAR(transform.getScaleAt(0.0f).x, 1.0f, 1e-5f);
        auto* scaleX = dynamic_cast<bezierPathSplineInterpolator*>(transform.getInterpolator("scaleX"));
        // The range ends at frame 20, so a third key here would mean that the swap at frame 30 had
        // been fitted as well.
        EXPECT_EQ(scaleX->getKeyCount(), 2) << "frames 0 and 12 only";
    }
}

TEST(SpriteAutoFit, NoImageAtTheCurrentFrameChangesNothingAndFlatImagesAreLeftAlone)
{
    meshUVMotorManager images;
    images.setImage(1, {0.0f, 0.0f}, {0.2f, 0.0f}); // no height
    images.setImage(2, {0.0f, 0.0f}, {0.4f, 0.0f});
    meshUVSwapMotor swaps;
    swaps.setImageKey(5, 1);
    swaps.setImageKey(8, 2);
    meshDeformXformMotor transform;
    transform.createDefaultInterpolators(0.0f);
    EXPECT_FALSE(AppSideUtil::autoFitSpriteSwaps(false, 0, 0.0f, 0.0f, 20.0f, transform, images, swaps))
        << "frame 0 shows no image";
    // Frame 5 shows image 1, so the call goes ahead. The width has a ratio of 0.4 / 0.2 = 2, but
    // the heights would give 0 / 0, a NaN that spreads through whatever is computed from the keys;
    // the y scale must therefore stay at exactly 1.
    EXPECT_TRUE(AppSideUtil::autoFitSpriteSwaps(false, 0, 5.0f, 0.0f, 20.0f, transform, images, swaps));
    for (float frame : {5.0f, 8.0f}) {
        EXPECT_TRUE(std::isfinite(transform.getScaleAt(frame).x));
        EXPECT_EQ(transform.getScaleAt(frame).y, 1.0f);
    }
}

TEST(SpriteAutoFit, TheSimpleTransformOffersItAsItsOnlyEditOption)
{
    meshDeformXformMotor transform;
    dataExchangeWorker* worker = dataExchangeWorker::findWorkerForNode(dataExchangeWorker::getRegistry(), &transform);
    // The lines below go through this pointer, so a missing worker has to end the test here.
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->getEditOptions(), std::vector<std::string>{"Auto Fit Sprite Swaps"});
    worker->runEditOption("auto fit sprite swaps"); // other letter case: nothing, not even a window
}

} // namespace
