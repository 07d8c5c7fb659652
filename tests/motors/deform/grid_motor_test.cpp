/*
 * Tests the grid motor, which lays a lattice of control points over a region and bends the
 * region's points with it. Every lattice point has an x and a y curve holding positions, not
 * offsets, so fresh curves reproduce the rest lattice and move nothing. The tests key those curves
 * directly or through moveGridPts, run a bake and read the local displacements. Others cover the
 * choice of resolution, saving, and lattices that are flat, absent or short of curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deform_fixture.h"
#include "motors/deform/mesh_deform_grid_motor.h"

using deformtest::finite;
using deformtest::keyCurve;
using glm::vec2;
using tvk::test::regionSet;

namespace {

using gridMotor = deformtest::oneRegionMotor<meshDeformGridMotor>;

// A 9 x 5 lattice of region points over (0, 0) - (80, 40), with a 5 x 3 lattice of control
// points laid over it: lattice point (i, j) has the flat index i * 3 + j.
struct wideGridRegion : gridMotor {
    // The base installs the motor while it has no lattice, which yields no curves; buildGrid then
    // lays the lattice and brings 2 * 5 * 3 = 30 of them. Its points are 20 apart, those of the
    // region 10.
    wideGridRegion() : gridMotor(regionSet::gridPts(9, 5, vec2(0, 0), 10.0f), regionSet::gridTris(9, 5))
    {
        motor->buildGrid(5, 3, true, 0.0f);
    }
};

void expectNear(vec2 a, vec2 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

} // namespace

TEST(GridMotor, KeepsTheRegionsAspectWithAtLeastThreePointsEachWay)
{
    // rows is the count asked for in y, and x follows the region's proportions: 200 x 100 with 8
    // rows gives 16 columns, while 100 x 300 gives 8 / 3 = 2.67 and ends at 3. Asking for 2 rows
    // also ends at 3.
    struct sizeCase {
        vec2 size;
        int rows;
        int expectX;
        int expectY;
    } cases[] = {
        {{200, 100}, 8, 16, 8},
        {{100, 300}, 8, 3, 8},
        {{50, 50}, 2, 3, 3},
        {{90, 0}, 8, 3, 8}, // a line has no aspect to keep
    };
    for (const sizeCase& c : cases) {
        gridMotor m({{0, 0}, {c.size.x, 0}, c.size, {0, c.size.y}}, {0, 1, 2, 0, 2, 3});
        EXPECT_TRUE(m.motor->interpolators.empty()) << "no lattice, no curves before one is laid";
        m.motor->initGridFromRegion(c.rows, true, 4.0f);
        EXPECT_EQ(m.motor->getGridResX(), c.expectX) << c.size.x << " x " << c.size.y;
        EXPECT_EQ(m.motor->getGridResY(), c.expectY) << c.size.x << " x " << c.size.y;
        EXPECT_EQ(m.motor->interpolators.size(), std::size_t(2 * c.expectX * c.expectY));
    }
}

TEST(GridMotor, FreshCurvesHoldTheRestLatticeAndMoveNothing)
{
    wideGridRegion m;
    ASSERT_EQ(m.motor->getGridResX(), 5);
    const std::vector<vec2>& rest = *m.motor->getRestGridPts();
    EXPECT_EQ(meshDeformGridMotor::getPtCurveName(0, 2, true), "Point_0_2_X");
    const auto [x, y] = m.motor->getPtCurves(4, 1);
    ASSERT_TRUE(x && y);
    EXPECT_FLOAT_EQ(x->valueAt(0.0f), rest[std::size_t(4 * 3 + 1)].x);
    EXPECT_FLOAT_EQ(y->valueAt(0.0f), rest[std::size_t(4 * 3 + 1)].y);
    m.run(3);
    for (vec2 d : m.local())
        EXPECT_LT(glm::length(d), 1e-3f);
    EXPECT_TRUE(m.region().getUseLocalDisplacements());
    EXPECT_FALSE(m.region().getUsePostDisplacements());
}

TEST(GridMotor, AKeyedLatticePointBendsOnlyItsCells)
{
    wideGridRegion m;
    // Lattice point (2, 2): the top middle, near the rest point (40, 40).
    const vec2 restPt = (*m.motor->getRestGridPts())[std::size_t(2 * 3 + 2)];
    // The curve holds the height itself, so the shift of 8 is added to the rest y.
    keyCurve(*m.motor, "Point_2_2_Y", 0.0f, restPt.y + 8.0f);
    m.run(1);
    expectNear(m.motor->getGridPtsAtTime(0.0f)->at(std::size_t(2 * 3 + 2)), restPt + vec2(0, 8));
    // Region points are numbered along x first, so row 4, column 4 is index 40. The control
    // lattice is numbered along y first, hence 2 * 3 + 2 above.
    const int topMiddle = 4 * 9 + 4;
    EXPECT_GT(m.local()[std::size_t(topMiddle)].y, 6.0f);
    for (int i = 0; i < 9 * 5; ++i) {
        const vec2 r = m.rest(i);
        // The two cells under the moved point span x 20 .. 60 and the upper half.
        const bool inItsCells = r.x > 19.0f && r.x < 61.0f && r.y > 19.0f;
        if (!inItsCells) EXPECT_LT(glm::length(m.local()[std::size_t(i)]), 1e-3f) << i;
        // No region point may rise further than the 8 its lattice point was moved.
        EXPECT_LE(m.local()[std::size_t(i)].y, 8.0f + 1e-4f);
    }
}

TEST(GridMotor, MovingLatticePointsKeysTheirCurvesAtTheFrame)
{
    wideGridRegion m;
    keyCurve(*m.motor, "Point_1_0_X", 10.0f, 30.0f);
    const float before = m.motor->getPtCurve(1, 0, true)->valueAtStep(5.0f);
    // Index 3 is point (1, 0) and 14 is (4, 2), the last of the 15; 99 and -1 lie outside the
    // lattice and must be skipped.
    m.motor->moveGridPts({1 * 3 + 0, 14, 99, -1}, vec2(2, -1), 5.0f);
    bezierPathSplineInterpolator* cx = m.motor->getPtCurve(1, 0, true);
    EXPECT_EQ(cx->getKeyCount(), 3);
    EXPECT_TRUE(cx->hasKeyAtTime(5.0f));
    EXPECT_FLOAT_EQ(cx->valueAtStep(5.0f), before + 2.0f);
    const vec2 rest14 = (*m.motor->getRestGridPts())[14];
    expectNear(m.motor->getGridPtsAtTime(5.0f)->at(14), rest14 + vec2(2, -1));
}

TEST(GridMotor, SavedResolutionAndCurvesDriveTheRebuiltLattice)
{
    wideGridRegion m;
    const vec2 corner = (*m.motor->getRestGridPts())[std::size_t(4 * 3 + 2)];
    keyCurve(*m.motor, "Point_4_2_X", 0.0f, corner.x + 6.0f);
    m.run(1);
    const std::vector<vec2> expected = m.local();

    const std::string text = m.saveAndRead();
    EXPECT_NE(text.find("\"type\":\"meshDeformGridMotor\""), std::string::npos);
    EXPECT_NE(text.find("\"grid_res_x\":5"), std::string::npos);
    EXPECT_NE(text.find("\"grid_res_y\":3"), std::string::npos);
    EXPECT_EQ(m.motor->getGrid(), nullptr) << "built when the bake sets the motor up";
    EXPECT_EQ(m.motor->interpolators.size(), 30u);
    m.run(1);
    ASSERT_NE(m.motor->getGrid(), nullptr);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(glm::length(m.local()[i] - expected[i]), 1e-5f) << i;
    // Index 44 is the rest point (80, 40). Its lattice corner moved by 6, and it must follow by
    // more than half of that.
    EXPECT_GT(m.local()[8 * 1 + 4 * 9].x, 3.0f) << "the top right corner follows its lattice point";
}

TEST(GridMotor, ALatticePointWithoutItsCurveStaysWhereItIs)
{
    wideGridRegion m;
    keyCurve(*m.motor, "Point_2_1_Y", 0.0f, 50.0f);
    // As after reading a project that lacks some point curves.
    m.motor->removeInterpolator("Point_2_1_X");
    m.motor->removeInterpolator("Point_3_1_Y");
    const vec2 rest = (*m.motor->getRestGridPts())[std::size_t(3 * 3 + 1)];
    expectNear(m.motor->getGridPtsAtTime(0.0f)->at(std::size_t(3 * 3 + 1)), rest);
    EXPECT_EQ(m.motor->getPtCurves(2, 1).first, nullptr);
    // Point (2, 1) has lost its x curve, so its y must not be keyed either: 50 stays instead of
    // becoming 55.
    m.motor->moveGridPts({2 * 3 + 1}, vec2(5, 5), 0.0f);
    EXPECT_FLOAT_EQ(m.motor->getPtCurve(2, 1, false)->valueAt(0.0f), 50.0f)
        << "a point is keyed whole or not";
    m.run(2);
    for (vec2 d : m.local())
        EXPECT_TRUE(finite(d));
}

TEST(GridMotor, ARegionWithoutHeightBendsWithoutNaN)
{
    // All points lie on y = 5, so a division by the region's height would give NaN or infinity.
    // The lattice becomes 3 x 8, which is why the curves keyed below exist.
    gridMotor m({{0, 5}, {10, 5}, {20, 5}, {30, 5}}, {0, 1, 2, 1, 2, 3});
    m.motor->initGridFromRegion(8, true, 0.0f);
    keyCurve(*m.motor, "Point_1_3_Y", 0.0f, 9.0f);
    keyCurve(*m.motor, "Point_2_0_X", 0.0f, 14.0f);
    m.run(2);
    for (vec2 d : m.local())
        EXPECT_TRUE(finite(d));
}

TEST(GridMotor, WithoutALatticeTheMotorOnlySetsTheFlags)
{
    gridMotor m({{0, 0}, {10, 0}, {10, 10}}, {0, 1, 2});
    EXPECT_EQ(m.motor->getGridPtsAtTime(0.0f), nullptr);
    EXPECT_EQ(m.motor->getRestGridPts(), nullptr);
    EXPECT_EQ(m.motor->getPtCurves(0, 0).first, nullptr);
    m.motor->moveGridPts({0}, vec2(1, 1), 0.0f);
    // Switched on beforehand so that the step has to clear it.
    m.region().setUsePostDisplacements(true);
    m.run(1);
    for (vec2 d : m.local())
        EXPECT_EQ(d, vec2(0, 0));
    EXPECT_TRUE(m.region().getUseLocalDisplacements());
    EXPECT_FALSE(m.region().getUsePostDisplacements());
}
