/*
 * Checks the jump from the current frame to a neighbouring key frame, and the collecting of those
 * frames from the curves of several interpolator managers.
 */
#include "state/key_frame_navigation.h"

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"

#include <gtest/gtest.h>

using tvk::engine_state::collectKnotFrames;
using tvk::engine_state::jumpKeyFrame;

TEST(KeyFrameNavigation, JumpsToTheNextOrPreviousKeyFrame)
{
    struct row {
        std::vector<int32_t> frames;
        int32_t current;
        bool forward;
        int32_t expected;
    };
    // The jump goes to the nearest frame strictly beyond the current one: from 20 backward over
    // {10, 20} it gives 10. With no frame on that side, or no frames at all, the current frame
    // comes back.
    const row rows[] = {
        {{10, 20}, 15, true, 20},   {{10, 20}, 15, false, 10}, {{10, 20}, 20, true, 20},
        {{10, 20}, 20, false, 10},  {{10, 20}, 10, true, 20},  {{10, 20}, 10, false, 10},
        {{}, 15, true, 15},         {{}, 15, false, 15},       {{7}, 15, false, 7},
        {{0, 6, 12}, 6, false, 0},  {{0, 6, 12}, 7, true, 12}, {{0, 6, 12}, 12, false, 6},
    };
    for (const row& r : rows)
        EXPECT_EQ(jumpKeyFrame(r.frames, r.current, r.forward), r.expected)
            << r.current << (r.forward ? " forward" : " backward") << " over " << r.frames.size() << " frames";
}

TEST(KeyFrameNavigation, KnotFramesAreTheRoundedKeyTimesOfEveryCurveOnce)
{
    interpolatorManager first, second;
    auto* a = new bezierPathSplineInterpolator(0.0f, 1.0f);
    a->setKey(6.4f, 2.0f);
    a->setKey(12.0f, 3.0f);
    first.setInterpolator("angle", a);
    auto* b = new bezierPathSplineInterpolator(5.6f, 0.0f);
    b->setKey(20.5f, 1.0f);
    second.setInterpolator("posX", b);
    // The point given to the constructor is a key as well. 6.4 and 5.6 both round to 6, which is
    // listed once, 20.5 rounds up to 21, and the result is ascending across both managers.
    EXPECT_EQ(collectKnotFrames({&first, &second}), (std::vector<int32_t>{0, 6, 12, 21}));
    EXPECT_TRUE(collectKnotFrames({}).empty());
}
