/*
 * Checks moving, scaling and pasting of curve keys picked by knot records, which name a motor, a
 * curve and a time. Each test keys the curves, runs one edit, then reads back the key times, the
 * number of undo states and, for refusals, the captured report. An edit is applied to all the
 * selected knots or to none, and an applied retiming adds one undo state however many curves it
 * touches. The time range and the knot clipboard are global, so the fixture sets them up before
 * each test.
 */
#include "state/knot_editing.h"

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace engine_state = tvk::engine_state;
using engine_state::knotRecord;

namespace {

// Two motors, "m1" and "m2", each with one curve "angle" keyed at the given frames (value =
// frame / 10).
class KnotRetiming : public testing::Test {
protected:
    void SetUp() override
    {
        engine_state::setGlobalTimeRange(0, 100);
        engine_state::clearKnotClipboard();
    }
    void TearDown() override { engine_state::clearKnotClipboard(); }

    // The first frame creates the curve, whose constructor already makes a key, and the rest are
    // added to it. Calling this again puts a fresh curve under "angle", which lets a test return
    // to known keys.
    void key(interpolatorManager& motor, std::initializer_list<float> frames)
    {
        bezierPathSplineInterpolator* curve = nullptr;
        for (float f : frames) {
            if (!curve)
                curve = new bezierPathSplineInterpolator(f, f / 10.0f);
            else
                curve->setKey(f, f / 10.0f);
        }
        curve->rebuildCurve();
        motor.setInterpolator("angle", curve);
    }
    // Key times are read through the key indices because the point list is not made of keys alone.
    // The cast relies on key() having installed the curve.
    std::vector<float> keyTimes(interpolatorManager& motor)
    {
        auto* curve = static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("angle"));
        std::vector<float> times;
        for (int index : curve->getKeyPointIndices())
            times.push_back(curve->getPoints()[size_t(index)].x);
        return times;
    }
    // The time has to match an existing key of the curve for a retiming to find it; the value
    // follows the same frame / 10 rule as key().
    static knotRecord knot(const char* motor, float time)
    {
        knotRecord record;
        record.motorName = motor;
        record.curveName = "angle";
        record.time = time;
        record.value = time / 10.0f;
        return record;
    }
    // The undo list is not emptied between tests, so they compare against a count taken just
    // before the edit.
    size_t undoCount() { return engine_state::getUndoStates()[2].size(); }

    interpolatorManager m1, m2;
    std::vector<engine_state::namedMotor> motors{{"m1", &m1}, {"m2", &m2}};
};

} // namespace

TEST_F(KnotRetiming, AShiftStopsShortOfTheNeighbouringKeys)
{
    key(m1, {0, 10, 20, 30});
    struct row {
        int frames;
        bool moved;
        std::vector<float> keys;
    };
    // The next key is at 20: 20 itself is not strictly below it.
    for (const row& r : {row{10, false, {0, 10, 20, 30}}, row{-10, false, {0, 10, 20, 30}}, row{9, true, {0, 19, 20, 30}}}) {
        // Each row starts from the same keys, since an accepted shift changes them. Moving 10 by
        // -10 would land on the key at 0, which is refused just as landing on 20 is.
        key(m1, {0, 10, 20, 30});
        const size_t undos = undoCount();
        tvk::test::captureReports();
        EXPECT_EQ(engine_state::retimeGlobalKnots(r.frames, motors, {knot("m1", 10)}), r.moved) << r.frames;
        const std::string printed = tvk::test::takeReports();
        EXPECT_EQ(keyTimes(m1), r.keys) << r.frames;
        EXPECT_EQ(undoCount(), undos + (r.moved ? 1 : 0)) << r.frames;
        EXPECT_EQ(printed.find("Exceeded the global time boundaries") != std::string::npos, !r.moved) << printed;
    }
    // With nothing selected there is nothing to move, and the call returns false.
    EXPECT_FALSE(engine_state::retimeGlobalKnots(3, motors, {}));
}

TEST_F(KnotRetiming, AShiftAcrossCurvesIsRefusedAsAWhole)
{
    key(m1, {0, 10, 20, 30});
    key(m2, {0, 20, 25});
    const size_t undos = undoCount();
    tvk::test::captureReports();
    // m1's key fits at 16; m2's would pass its next key at 25.
    EXPECT_FALSE(engine_state::retimeGlobalKnots(6, motors, {knot("m1", 10), knot("m2", 20)}));
    const std::string printed = tvk::test::takeReports();
    EXPECT_NE(printed.find("while the current value is: 26"), std::string::npos) << printed;
    EXPECT_EQ(keyTimes(m1), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(undoCount(), undos);

    // Now both fit: 14 is below 20 and 24 below 25. The two curves move under a single undo state.
    EXPECT_TRUE(engine_state::retimeGlobalKnots(4, motors, {knot("m1", 10), knot("m2", 20)}));
    EXPECT_EQ(keyTimes(m1), (std::vector<float>{0, 14, 20, 30}));
    EXPECT_EQ(keyTimes(m2), (std::vector<float>{0, 24, 25}));
    EXPECT_EQ(undoCount(), undos + 1);
}

TEST_F(KnotRetiming, ScalingIsHeldBetweenATenthAndAHundredfold)
{
    struct row {
        float scale;
        bool fromEnd, done;
        std::vector<float> keys;
        const char* refusedAt;
    };
    // The anchor is the first selected knot, or the last with fromEnd. Scaling by 2 from 10 takes
    // 20 to 10 + 10 * 2 = 30; by 1.5 from the end takes 10 to 20 - 10 * 1.5 = 5. A factor of 0.05
    // is raised to 0.1, giving 11, and 250 is lowered to 100, giving 1010, which is refused.
    // Doubling from the end would put 10 on the key at 0.
    for (const row& r : {row{2.0f, false, true, {0, 10, 30, 40}, nullptr},
                         row{0.05f, false, true, {0, 10, 11, 40}, nullptr},
                         row{250.0f, false, false, {0, 10, 20, 40}, "current value is: 1010"},
                         row{1.5f, true, true, {0, 5, 20, 40}, nullptr},
                         row{2.0f, true, false, {0, 10, 20, 40}, "current value is: 0"}}) {
        key(m1, {0, 10, 20, 40});
        tvk::test::captureReports();
        EXPECT_EQ(engine_state::retimeGlobalKnots(motors, {knot("m1", 10), knot("m1", 20)}, r.fromEnd, r.scale), r.done)
            << r.scale;
        const std::string printed = tvk::test::takeReports();
        EXPECT_EQ(keyTimes(m1), r.keys) << r.scale << (r.fromEnd ? " from the end" : "");
        if (r.refusedAt) {
            EXPECT_NE(printed.find(r.refusedAt), std::string::npos) << printed;
        }
    }
}

TEST_F(KnotRetiming, PasteLandsTheEarliestKnotOnTheFrame)
{
    key(m2, {0, 100});
    engine_state::setKnotClipboard({knot("m2", 40), knot("m2", 45)});
    const size_t undos = undoCount();
    // The whole clipboard shifts by 5 - 40 = -35, so 45 lands on 10 and the spacing is kept.
    engine_state::pasteKnotsAtTime(5, motors, {}, true);
    EXPECT_EQ(keyTimes(m2), (std::vector<float>{0, 5, 10, 100}));
    EXPECT_EQ(undoCount(), undos + 1);
    // Past the range's end it lands on the end; one selected knot takes a one-curve clipboard.
    key(m1, {0, 30});
    // Only the earliest knot is held to the range: it lands on 100 and the second follows at 105.
    // The knots were copied from m2 but go to m1, the selected knot's curve. With the last
    // argument false, no undo state is added.
    engine_state::pasteKnotsAtTime(500, motors, {knot("m1", 30)}, false);
    EXPECT_EQ(keyTimes(m1), (std::vector<float>{0, 30, 100, 105}));
    EXPECT_EQ(keyTimes(m2), (std::vector<float>{0, 5, 10, 100}));
    EXPECT_EQ(undoCount(), undos + 1);
    engine_state::clearKnotClipboard();
    engine_state::pasteKnotsAtTime(50, motors, {}, true);
    EXPECT_EQ(undoCount(), undos + 1) << "an empty clipboard pastes nothing";
}
