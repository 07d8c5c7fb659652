/*
 * Pins the behaviour of a position curve keyed by whole frames: how it is evaluated, how its keys
 * are inserted, retimed and transformed, and how its manager names, numbers and saves it. Knots
 * added through addKnot bring two handle keys per segment, at a quarter and three quarters of its
 * frames, so the tests compare the full time list to see that the knot, handle, handle, knot
 * layout survives an edit. setPoint places bare keys without handles. Edits within a test build on
 * one another, so an expectation depends on the calls above it.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "motors/scene/mesh_path_motor.h"
#include "section_text.h"
#include "support/report_capture.h"

using glm::vec2;

namespace {

// A path built from knots only, through addKnot.
void addKnots(meshPathMotor& path, const std::vector<std::pair<int, vec2>>& knots)
{
    // A failed ASSERT_TRUE leaves this helper but not the test that called it, so the caller's
    // checks still run on the shorter path. Knots go in as listed, not sorted by frame.
    for (const auto& [t, p] : knots)
        ASSERT_TRUE(path.addKnot(t, p)) << t;
}

} // namespace

TEST(PathMotor, PositionAtAFrame)
{
    meshPathMotor path;
    EXPECT_EQ(path.getPosAtTime(5, path.getTimes()), vec2(0, 0));
    path.setPoint(3, vec2(4, 5));
    EXPECT_EQ(path.getPosAtTime(-100, path.getTimes()), vec2(4, 5)) << "one key answers everywhere";

    meshPathMotor line;
    addKnots(line, {{0, vec2(0, 0)}, {24, vec2(24, 48)}});
    const std::vector<int> times = line.getTimes();
    EXPECT_EQ(times, (std::vector<int>{0, 6, 18, 24}));
    // Frames outside the keys are held at the end positions, not extrapolated.
    EXPECT_EQ(line.getPosAtTime(-10, times), vec2(0, 0));
    EXPECT_EQ(line.getPosAtTime(99, times), vec2(24, 48));
    // Halfway, u = 0.5: x = (0 + 3*6 + 3*18 + 24) / 8 = 12, and y is twice that.
    EXPECT_EQ(line.getPosAtTime(12, times), vec2(12, 24));
    // A handle frame is evaluated on its segment: u = 0.25 of the cubic over 0, 6, 18, 24.
    EXPECT_EQ(line.getPosAtTime(6, times), vec2(5.4375f, 10.875f));
    const vec2 half = line.getPosAtTimeFloat(12.5f, times);
    // A fractional time is a linear blend of the two whole frames around it, not the cubic
    // evaluated at 12.5.
    const vec2 blend = 0.5f * (line.getPosAtTime(12, times) + line.getPosAtTime(13, times));
    EXPECT_NEAR(half.x, blend.x, 1e-5f);
    EXPECT_NEAR(half.y, blend.y, 1e-5f);
}

TEST(PathMotor, AddingAndRemovingKnotsKeepsTheLayout)
{
    meshPathMotor path;
    addKnots(path, {{10, vec2(0, 0)}, {30, vec2(20, 0)}});
    addKnots(path, {{0, vec2(-10, 0)}});
    EXPECT_EQ(path.getTimes(), (std::vector<int>{0, 2, 7, 10, 15, 25, 30})) << "handles at trunc 2.5 and 7.5";

    meshPathMotor split;
    // Frame 10 lands inside the segment 0 to 20, so that segment's handles at 5 and 15 give way to
    // a pair on either side of the new knot.
    addKnots(split, {{0, vec2(0, 0)}, {20, vec2(20, 0)}, {10, vec2(10, 10)}});
    EXPECT_EQ(split.getTimes(), (std::vector<int>{0, 2, 7, 10, 12, 17, 20}));
    // The handle's frame is truncated to 2 but its position is not: it stays at the exact quarter
    // of the way from (0, 0) to (10, 10).
    EXPECT_EQ(*split.findPointAtTime(2), vec2(2.5f, 2.5f));
    EXPECT_EQ(split.getKnotTimes(), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(split.findKnotAtTime(7), nullptr);
    EXPECT_NE(split.findPointAtTime(7), nullptr);

    addKnots(split, {{10, vec2(1, 1)}});
    EXPECT_EQ(split.getTimes().size(), 7u) << "a knot's own frame only moves it";
    EXPECT_EQ(*split.findKnotAtTime(10), vec2(1, 1));

    // The argument is a knot index, not a frame or a key index. Dropping the middle knot joins its
    // two segments, and the handles are laid out afresh on the straight line from 0 to 20.
    split.removeKnot(1);
    EXPECT_EQ(split.getTimes(), (std::vector<int>{0, 5, 15, 20}));
    EXPECT_EQ(*split.findPointAtTime(5), vec2(5, 0));
    // An end knot takes the handles of its segment with it, so no handle is left without a knot on
    // both sides.
    split.removeKnot(0);
    EXPECT_EQ(split.getTimes(), (std::vector<int>{20}));
    split.removeKnot(0);
    EXPECT_EQ(split.getTimes(), (std::vector<int>{20})) << "a single knot stays";

    // Handles of a segment under 4 frames would land on a knot.
    meshPathMotor tight;
    addKnots(tight, {{0, vec2(0, 0)}});
    EXPECT_FALSE(tight.addKnot(3, vec2(1, 1)));
    EXPECT_EQ(tight.getTimes(), (std::vector<int>{0}));
}

TEST(PathMotor, AddButtonAndRetimingRules)
{
    meshPathMotor path;
    EXPECT_TRUE(path.canAddKnotAt(0));
    addKnots(path, {{10, vec2(0, 0)}, {30, vec2(10, 0)}});
    // A new knot needs at least 5 frames to the knots around it: 14 is 4 from knot 10 and refused,
    // 15 is accepted. Frame 10 passes because it is a knot's own frame, where adding just moves
    // the knot.
    const std::vector<std::pair<int, bool>> canAdd{{14, false}, {15, true}, {25, true},
                                                   {26, false}, {5, true},  {6, false},
                                                   {34, false}, {35, true}, {10, true}};
    for (const auto& [t, ok] : canAdd)
        EXPECT_EQ(path.canAddKnotAt(t), ok) << t;

    meshPathMotor three;
    addKnots(three, {{0, vec2(0, 0)}, {10, vec2(10, 0)}, {5, vec2(5, 5)}});
    // The range runs from the previous knot + 5 to the next knot - 5, here 5 to 5, which counts as
    // no range.
    EXPECT_EQ(three.getShiftRange(1), std::make_pair(-1, -1)) << "5 is not below 5";
    meshPathMotor roomy;
    addKnots(roomy, {{0, vec2(0, 0)}, {11, vec2(10, 0)}, {5, vec2(5, 5)}});
    // The first and last knots lack a neighbour on one side and get the pairs (0, 0) and (1, 1),
    // which are markers and not frames: both knots are moved well outside them below. Index 3 is
    // past the last knot and gives (-1, -1).
    EXPECT_EQ(roomy.getShiftRange(0), std::make_pair(0, 0));
    EXPECT_EQ(roomy.getShiftRange(2), std::make_pair(1, 1));
    EXPECT_EQ(roomy.getShiftRange(1), std::make_pair(5, 6));
    EXPECT_EQ(roomy.getShiftRange(3), std::make_pair(-1, -1));
    EXPECT_FALSE(roomy.shiftKnotTime(1, 7));
    EXPECT_TRUE(roomy.shiftKnotTime(1, 6));
    // Handles follow the moved knot: 0 to 6 gives 1.5 and 4.5, 6 to 11 gives 7.25 and 9.75, each
    // truncated.
    EXPECT_EQ(roomy.getTimes(), (std::vector<int>{0, 1, 4, 6, 7, 9, 11}));
    EXPECT_EQ(*roomy.findKnotAtTime(6), vec2(5, 5)) << "positions move with their keys";

    // The first knot may not pass its neighbour: its keys would overwrite others.
    EXPECT_FALSE(roomy.shiftKnotTime(0, 8));
    EXPECT_TRUE(roomy.shiftKnotTime(0, -4));
    // Truncation goes towards zero, also below frame 0: -4 + 2.5 = -1.5 becomes -1, not -2.
    EXPECT_EQ(roomy.getTimes(), (std::vector<int>{-4, -1, 3, 6, 7, 9, 11}));
    EXPECT_TRUE(roomy.shiftKnotTime(2, 20));
    EXPECT_EQ(roomy.getTimes().back(), 20);
}

TEST(PathMotor, KeyMovesAndTransforms)
{
    meshPathMotor path;
    path.setPoint(0, vec2(0, 0));
    path.setPoint(5, vec2(1, 0));
    path.setPoint(9, vec2(2, 0));
    // The moves apply as one step. Done one after the other, the first would overwrite the key at
    // 5 before it had moved.
    path.remapKeyTimes({{0, 5}, {5, 0}});
    EXPECT_EQ(*path.findPointAtTime(0), vec2(1, 0)) << "keys trade places";
    EXPECT_FALSE(path.moveKeyTime(3, 4));
    EXPECT_TRUE(path.moveKeyTime(5, 8));
    EXPECT_EQ(path.findPointAtTime(5), nullptr);
    // The result says that a key exists at the source frame, not that it moved: the key at 9 lies
    // between 8 and 12, so it stays at 8.
    EXPECT_TRUE(path.moveKeyTime(8, 12)) << "reported, though the next key bars the move";
    EXPECT_NE(path.findPointAtTime(8), nullptr);
    EXPECT_EQ(path.getNeighbourTimes(8), std::make_pair(0, 9));
    // Both bounds are exclusive; just the key at 8 goes.
    path.removeKeysBetween(0, 9);
    EXPECT_EQ(path.getTimes(), (std::vector<int>{0, 9}));

    path.translatePoints(1, 1);
    // The points are now (2, 1) and (3, 1). Scaling and rotation below work about this centroid,
    // so 3 becomes 2.5 + 2 * 0.5 = 3.5, and half a turn swaps 1.5 and 3.5.
    EXPECT_EQ(path.getCentroid(), vec2(2.5f, 1.0f));
    path.scalePoints(2, 1);
    EXPECT_EQ(*path.findPointAtTime(9), vec2(3.5f, 1.0f));
    path.rotatePoints(3.14159265f);
    EXPECT_NEAR(path.findPointAtTime(9)->x, 1.5f, 1e-5f);
    EXPECT_NEAR(path.findPointAtTime(0)->x, 3.5f, 1e-5f);
}

TEST(PathMotorManager, NamesIdsAndOwnership)
{
    meshPathMotorManager mgr;
    auto* first = new meshPathMotor();
    mgr.addMotor(first);
    EXPECT_EQ(first->getName(), "path_1");
    EXPECT_EQ(first->getId(), 1);
    auto* second = new meshPathMotor();
    mgr.addMotor(second);
    second->setId(7);
    first->setPoint(4, vec2(1, 2));
    meshPathMotor* copy = mgr.duplicateMotor(*first);
    EXPECT_EQ(copy->getName(), "path_3");
    // A new id is one above the highest in use, 7 + 1, whereas a new name takes the lowest free
    // number, as path_2 shows once it is removed.
    EXPECT_EQ(copy->getId(), 8);
    EXPECT_EQ(copy->getPoints(), first->getPoints());
    EXPECT_EQ(mgr.findMotorById(7), second);
    EXPECT_EQ(mgr.findMotorByName("path_3"), copy);
    mgr.removeMotor("path_2");
    EXPECT_EQ(mgr.getMotors().size(), 2u);
    EXPECT_EQ(mgr.makeUniqueName(), "path_2");
}

TEST(PathMotorManagerJson, RoundTripNumbersPathsInFileOrder)
{
    meshPathMotorManager mgr;
    auto* path = new meshPathMotor();
    mgr.addMotor(path);
    addKnots(*path, {{0, vec2(0.1f, 0.2f)}, {8, vec2(3, 4)}});
    const std::string text = scenetest::sectionText(mgr);
    // rfind with position 0 can match at the start alone, so this checks a prefix.
    EXPECT_EQ(text.rfind(R"({"name":"pathManager","type":"meshPathMotorManager","motors":{"path_1":{"name":)"
                         R"("path_1","type":"meshPathMotor","pts":[)",
                         0),
              0u);
    EXPECT_NE(text.find(R"("times":[0,2,6,8]}}})"), std::string::npos);

    meshPathMotorManager back;
    auto* stale = new meshPathMotor();
    back.addMotor(stale);
    // The high id shows that a read discards the old motors and restarts the numbering: continuing
    // from it would give 41.
    stale->setId(40);
    scenetest::roundTrip(mgr, back);
    ASSERT_EQ(back.getMotors().size(), 1u);
    EXPECT_EQ(back.getMotors()[0]->getId(), 1);
    EXPECT_EQ(back.getMotors()[0]->getPoints(), path->getPoints());

    rapidjson::Document bad;
    // Eight numbers make four points against three times. The motor is still created, but with no
    // points instead of a partial path.
    scenetest::parseSection(R"({"motors":{"p":{"name":"p","pts":[1,2,3,4,5,6,7,8],"times":[1,2,3]}}})", bad);
    tvk::test::captureReports();
    back.dataReadBack(bad, bad);
    EXPECT_NE(tvk::test::takeReports().find(
                  "meshPathMotor::dataReadBack() - ERROR! read_pts.size() == read_times.size()"),
              std::string::npos);
    ASSERT_EQ(back.getMotors().size(), 1u);
    EXPECT_TRUE(back.getMotors()[0]->getPoints().empty());
}
