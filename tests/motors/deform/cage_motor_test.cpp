/*
 * Bends a region with a cage of sixteen points around it, where each point has one curve for x and
 * one for y. The rest cage is laid around the region's rest box at set-up; a run reads the curves
 * at the current frame and turns the cage's change from rest into local displacements of the
 * vertices. Most tests key a few curves, run some frames and read those displacements. The curves
 * hold positions, not offsets, which matters once the region or the motor is replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "deform_fixture.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"

using deformtest::finite;
using deformtest::keyCurve;
using glm::vec2;
using tvk::test::regionSet;

namespace {

using cageMotor = deformtest::oneRegionMotor<meshDeformMeanValueMotor>;

// An 11 x 6 lattice over (0, 0) - (100, 50).
cageMotor wideRegion()
{
    // Eleven columns and six rows at spacing 10 make ten and five steps, hence 100 by 50.
    return cageMotor(regionSet::gridPts(11, 6, vec2(0, 0), 10.0f), regionSet::gridTris(11, 6));
}

} // namespace

TEST(CageMotor, LaysSixteenPointsAroundTheRestBoxAndKeysThemAtInstallation)
{
    // Installation is done by hand here, so that the first keys can be put at frame 7.
    cageMotor m(regionSet::gridPts(11, 6, vec2(0, 0), 10.0f), regionSet::gridTris(11, 6), false);
    m.motor->installOnRegion(&m.region(), &m.bones);
    m.motor->createDefaultInterpolators(7.0f);

    const std::vector<vec2>& cage = m.motor->getRestCage();
    ASSERT_EQ(cage.size(), 16u);
    // The margin is 2.5% of each side: 2.5 on a width of 100 and 1.25 on a height of 50. Corners
    // sit at every fourth index, counter-clockwise from the upper right, so 14 is halfway up the
    // right side.
    EXPECT_EQ(cage[0], vec2(102.5f, 51.25f));
    EXPECT_EQ(cage[4], vec2(-2.5f, 51.25f));
    EXPECT_EQ(cage[8], vec2(-2.5f, -1.25f));
    EXPECT_EQ(cage[12], vec2(102.5f, -1.25f));
    EXPECT_EQ(cage[14], vec2(102.5f, 25.0f));
    EXPECT_EQ(meshDeformMeanValueMotor::pointCurveName(7, false), "Point7Y");

    EXPECT_EQ(m.motor->interpolators.size(), 32u);
    for (int i = 0; i < 16; ++i) {
        const auto [x, y] = m.motor->getPointCurves(i);
        auto* xKeys = dynamic_cast<bezierPathSplineInterpolator*>(x);
        auto* yKeys = dynamic_cast<bezierPathSplineInterpolator*>(y);
        ASSERT_TRUE(xKeys && yKeys) << i;
        EXPECT_EQ(xKeys->getKeyCount(), 1);
        EXPECT_TRUE(xKeys->hasKeyAtTime(7.0f));
        EXPECT_FLOAT_EQ(xKeys->valueAtStep(7.0f), cage[i].x);
        EXPECT_FLOAT_EQ(yKeys->valueAtStep(7.0f), cage[i].y);
    }

    m.run(3);
    // The keys equal the rest cage, so the region must not move.
    for (vec2 d : m.local())
        EXPECT_LT(glm::length(d), 1e-4f);
    EXPECT_TRUE(m.region().getUseLocalDisplacements());
    EXPECT_FALSE(m.region().getUsePostDisplacements());
}

TEST(CageMotor, RaisingATopPointBendsTheTopOfTheRegion)
{
    cageMotor m = wideRegion();
    keyCurve(*m.motor, "Point2Y", 0.0f, 51.25f + 10.0f); // the top middle
    m.run(1);
    EXPECT_EQ(m.motor->cageAtTime(0.0f)[2].y, 61.25f);

    // Vertices are counted row by row from the bottom, eleven to a row: row 5, column 5 is vertex
    // 60, and 5 * 11 is the top left corner.
    const int topMiddle = 5 * 11 + 5;
    const int bottomMiddle = 5;
    EXPECT_GT(m.local()[topMiddle].y, 5.0f);
    EXPECT_LT(std::abs(m.local()[bottomMiddle].y), 1.0f);
    EXPECT_GT(m.local()[topMiddle].y, m.local()[5 * 11].y) << "the middle rises more than a corner";
    // Only one cage point moved, by 10, so a vertex moves by its weight for that point times 10. A
    // length above 10 would mean a weight greater than 1.
    for (vec2 d : m.local())
        EXPECT_LE(glm::length(d), 10.0f + 1e-4f);
}

TEST(CageMotor, ClearingTheCageLeavesOneRestKeyPerCurve)
{
    cageMotor m = wideRegion();
    keyCurve(*m.motor, "Point3X", 10.0f, 40.0f);
    keyCurve(*m.motor, "Point9Y", 20.0f, -30.0f);
    // The keys at frames 10 and 20 have to go along with those from the installation, leaving only
    // the new ones at frame 4.
    m.motor->resetToRestCage(4.0f);
    for (int i = 0; i < 16; ++i) {
        const auto [x, y] = m.motor->getPointCurves(i);
        for (auto* curve : {x, y}) {
            auto* keys = static_cast<bezierPathSplineInterpolator*>(curve);
            EXPECT_EQ(keys->getKeyCount(), 1) << i;
            EXPECT_TRUE(keys->hasKeyAtTime(4.0f)) << i;
        }
    }
    // Long enough to come to frame 10, where a leftover key of Point3X would show.
    m.run(12);
    for (vec2 d : m.local())
        EXPECT_LT(glm::length(d), 1e-4f);
}

TEST(CageMotor, RegionsWithoutWidthOrHeightBendWithoutNaN)
{
    // These boxes have no area, and in the last case all vertices coincide, so lengths and areas
    // the weights might be divided by become zero.
    struct flatCase {
        const char* what;
        std::vector<vec2> pts;
    } cases[] = {
        {"no width", {{5, 0}, {5, 3}, {5, 6}, {5, 9}}},
        {"no height", {{0, 4}, {3, 4}, {6, 4}, {9, 4}}},
        {"one point", {{2, 2}, {2, 2}, {2, 2}}},
    };
    for (const flatCase& c : cases) {
        // Each case has at least three points, so the single triangle 0, 1, 2 fits them all.
        cageMotor m(c.pts, {0, 1, 2});
        // Cage points are moved too, because an unmoved cage could hide bad weights behind zero
        // displacements.
        const std::pair<const char*, float> keys[] = {
            {"Point2Y", 12.0f}, {"Point6X", -3.0f}, {"Point14X", 20.0f}};
        for (const auto& [name, value] : keys)
            keyCurve(*m.motor, name, 0.0f, value);
        m.run(2);
        for (const auto& coords : m.motor->getCageCoords())
            for (float w : coords)
                EXPECT_TRUE(std::isfinite(w)) << c.what;
        for (vec2 d : m.local())
            EXPECT_TRUE(finite(d)) << c.what;
    }
}

TEST(CageMotor, ANewRestShapeGetsANewCageWhileTheCurvesKeepTheirPositions)
{
    cageMotor m = wideRegion();
    keyCurve(*m.motor, "Point0X", 0.0f, 150.0f);
    // The same curves over a region half the size: the cage is laid afresh around it.
    regionSet small;
    // Six by three points cover 50 by 20, so the same 2.5% margin puts the upper right cage point
    // at (51.25, 20.5).
    small.add("small", 8, regionSet::gridPts(6, 3, vec2(0, 0), 10.0f), regionSet::gridTris(6, 3));
    small.build();
    m.motor->setRegion(&small[0]);
    // Starting again after setRegion is what lays the new cage; the curves are not rewritten by
    // it.
    m.start();
    EXPECT_EQ(m.motor->getRestCage()[0], vec2(51.25f, 20.5f));
    m.mgr.runStep();
    EXPECT_EQ(m.motor->cageAtTime(0.0f)[0].x, 150.0f);
    // Vertex 17 is the last of the 18, at (50, 20). The curves not keyed here also keep the
    // positions of the wider cage, so the whole region is stretched, not just this corner.
    EXPECT_GT(small[0].getLocalDisplacements()[17].x, 10.0f) << "the top right corner follows the far point";
}

TEST(CageMotor, SavedCurvesBendTheRestoredCageAlike)
{
    cageMotor m = wideRegion();
    keyCurve(*m.motor, "Point6X", 0.0f, -20.0f);
    keyCurve(*m.motor, "Point13Y", 0.0f, 3.0f);
    m.run(1);
    const std::vector<vec2> expected = m.local();

    // From here on m.motor is the restored motor, so the displacements to compare with had to be
    // copied before.
    const std::string text = m.saveAndRead();
    EXPECT_NE(text.find("\"type\":\"meshDeformMeanValueMotor\""), std::string::npos);
    // The name written to the file and the one the motor reports differ, and both are pinned down
    // here.
    EXPECT_EQ(m.motor->getTypeName(), "meshDeformCageMotor");
    EXPECT_EQ(m.motor->interpolators.size(), 32u);
    EXPECT_TRUE(m.motor->getRestCage().empty()) << "laid when the bake sets the motor up";
    m.run(1);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(glm::length(m.local()[i] - expected[i]), 1e-5f) << i;
}
