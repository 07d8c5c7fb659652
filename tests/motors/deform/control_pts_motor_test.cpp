/*
 * Drives the control points motor on a one-region rig and compares the displacements it writes
 * with values worked out by hand. addPoint ties a control point to five named curves that hold its
 * pose. A step evaluates those curves, weighs the region's points by distance from the control
 * points, and fills local displacements, or post displacements in post-binding mode. Later tests
 * cover evaluation at a frame, saving and reading back, and regions without area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deform_fixture.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "support/report_capture.h"

using deformtest::finite;
using deformtest::rigid;
using glm::vec2;
using tvk::test::regionSet;

namespace {

using controlPtsMotor = deformtest::oneRegionMotor<meshDeformControlPtsMotor>;

// Adds a control point with the curves the editor makes for it ("Pos1X" ... "Scale1Y" for the
// first), keyed at frame 0 to the pose given.
void addPoint(meshDeformControlPtsMotor& motor, vec2 pt, float radius, vec2 pose, float degrees = 0.0f,
              vec2 scale = vec2(1.0f))
{
    // Numbered from the current count, so add every point before removing one: with "Pos2X" left
    // alone in the list, the next point would be number 2 again.
    const std::string n = std::to_string(motor.getControlPts().size() + 1);
    const std::string names[] = {"Pos" + n + "X", "Pos" + n + "Y", "Angle" + n, "Scale" + n + "X",
                                 "Scale" + n + "Y"};
    // Same order as names, since one index walks both arrays. Angles are keyed in degrees, while
    // the evaluated pose holds radians.
    const float values[] = {pose.x, pose.y, degrees, scale.x, scale.y};
    for (int k = 0; k < 5; ++k)
        motor.setInterpolator(names[k], new bezierPathSplineInterpolator(0.0f, values[k]));
    // Passes names, not numbers: the pose is read from the curves when it is evaluated, so tests
    // can still change or remove a curve afterwards.
    motor.addControlPt(meshDeformControlPt(pt, radius), names[0], names[1], names[2], names[3], names[4]);
}

void expectNear(vec2 a, vec2 b, float tolerance, const std::string& what = "")
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

} // namespace

TEST(ControlPtsMotor, EachControlPointCarriesItsNeighbourhoodToItsPose)
{
    // expected is a displacement, not a position: turning (1, 0) by 90 degrees gives (0, 1), so
    // the point moves by (-1, 1). Inside the radius the full transform applies. Outside it the
    // weight falls off steeply: at distance 20 with radius 10 it is 1 / 11^6, where 11 equals 1 +
    // (20 - 10), and the move of 5 shrinks to about 0.000003.
    struct poseCase {
        const char* what;
        vec2 pose;
        float degrees;
        vec2 scale;
        vec2 point;
        vec2 expected;
    } cases[] = {
        {"moved, inside the radius", {5, 0}, 0, {1, 1}, {3, 4}, {5, 0}},
        {"moved, outside the radius", {5, 0}, 0, {1, 1}, {20, 0}, vec2(5, 0) / std::pow(11.0f, 6.0f)},
        {"turned a quarter", {0, 0}, 90, {1, 1}, {1, 0}, {-1, 1}},
        {"scaled in x", {0, 0}, 0, {2, 1}, {1, 1}, {1, 0}},
    };
    for (const poseCase& c : cases) {
        controlPtsMotor m({{0, 0}, c.point, {-1, 7}}, {0, 1, 2});
        addPoint(*m.motor, vec2(0, 0), 10.0f, c.pose, c.degrees, c.scale);
        m.motor->onInstall();
        m.run(1);
        expectNear(m.local()[1], c.expected, 1e-5f, c.what);
        EXPECT_TRUE(m.region().getUseLocalDisplacements());
        EXPECT_FALSE(m.region().getUsePostDisplacements());
    }
}

TEST(ControlPtsMotor, OverlappingRadiiAddTheirFullTransforms)
{
    // The points are at most 4 from either control point, within both radii, so each weight is 1
    // and the moves (1, 0) and (0, 3) add up to (1, 3). Weights normalised to a sum of 1 would
    // give (0.5, 1.5).
    controlPtsMotor m({{0, 0}, {2, 0}, {4, 0}}, {0, 1, 2});
    addPoint(*m.motor, vec2(0, 0), 5.0f, vec2(1, 0));
    addPoint(*m.motor, vec2(4, 0), 5.0f, vec2(4, 3));
    m.motor->onInstall();
    m.run(1);
    for (vec2 d : m.local())
        expectNear(d, vec2(1, 3), 1e-6f);
    EXPECT_EQ(m.motor->getPtWeights()[1], (std::vector<float>{1.0f, 1.0f}));

    // Removing a point keeps the others' pairs of point and pose.
    m.motor->removeControlPt(0);
    m.motor->onInstall();
    m.run(1);
    ASSERT_EQ(m.motor->getPosePts().size(), 1u);
    // If the remaining point (4, 0) were paired with the first pose (1, 0), everything would move
    // by (-3, 0) instead of (0, 3).
    EXPECT_EQ(m.motor->getPosePts()[0].pt_x_string, "Pos2X");
    expectNear(m.local()[0], vec2(0, 3), 1e-6f);
}

TEST(ControlPtsMotor, WithoutControlPointsNothingMoves)
{
    controlPtsMotor m({{0, 0}, {2, 0}, {4, 1}}, {0, 1, 2});
    for (bool post : {false, true}) {
        m.motor->setUsePostBindings(post);
        m.run(2);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_LT(glm::length(post ? m.post()[i] : m.local()[i]), 1e-5f) << post;
    }
}

TEST(ControlPtsMotor, PostBindingsCarryTheDisplacedPointsThroughThePose)
{
    // A 6 x 3 lattice over (0, 0) - (10, 4); the control point at its right end pushes the
    // points there further right, out of every rest triangle.
    controlPtsMotor m(regionSet::gridPts(6, 3, vec2(0, 0), 2.0f), regionSet::gridTris(6, 3));
    // Six lattice points, those with x of 8 or 10, lie within 3 of (10, 2); the furthest are 2.83
    // away. They shift by (3, 0) to x = 11 and 13, past the lattice's edge at 10.
    addPoint(*m.motor, vec2(10, 2), 3.0f, vec2(13, 2));
    // Post-binding mode switched on after a set-up in the other mode: the step sets itself up.
    m.motor->onInstall();
    m.motor->setUsePostBindings(true);
    // Called directly, with no bake start in between. The 6 x 3 points give 18 displaced points,
    // and 5 x 2 cells of two triangles give 20.
    m.motor->runMotor();
    EXPECT_EQ(m.motor->getDisplacedPts().size(), 18u);
    EXPECT_EQ(m.motor->getTriangleIndex().getTriangles().size(), 20u);

    for (float angle : {0.0f, 0.7f}) {
        const vec2 at(2, -5);
        // The end stays 10 from the start, the bone's rest length, so the pose is rigid and
        // rigid() gives the exact target.
        m.poseBone(at, at + 10.0f * vec2(std::cos(angle), std::sin(angle)));
        m.run(1);
        const std::vector<vec2> drawn = m.drawn();
        for (int i = 0; i < 18; ++i) {
            const vec2 r = m.rest(i);
            const vec2 displaced = m.motor->getDisplacedPts()[std::size_t(i)];
            // Points beyond the radius still feel a fading pull, so their displaced place has no
            // simple expected value; the drawn position is checked for all 18.
            if (glm::length(r - vec2(10, 2)) <= 3.0f) expectNear(displaced, r + vec2(3, 0), 1e-5f);
            expectNear(drawn[std::size_t(i)], rigid(displaced, angle, at), 1e-3f, std::to_string(i));
        }
        EXPECT_FALSE(m.region().getUseLocalDisplacements());
        EXPECT_TRUE(m.region().getUsePostDisplacements());
    }
    // The furthest point was bound outside every triangle, to the one of the nearest circle.
    const vec2 far = m.motor->getDisplacedPts()[5];
    EXPECT_GT(far.x, 12.9f);
    const int32_t nearest = m.motor->getTriangleIndex().findNearestTri(far);
    ASSERT_GE(nearest, 0);
    for (vec2 corner : m.motor->getTriangleIndex().getTriangles()[std::size_t(nearest)].points)
        EXPECT_GE(corner.x, 8.0f);
}

TEST(ControlPtsMotor, PoseAtAFrameComesFromTheNamedCurves)
{
    controlPtsMotor m({{0, 0}, {2, 0}, {4, 1}}, {0, 1, 2});
    addPoint(*m.motor, vec2(1, 1), 2.0f, vec2(1, 1));
    static_cast<bezierPathSplineInterpolator*>(m.motor->getInterpolator("Angle1"))->setKey(10.0f, 180.0f);
    static_cast<bezierPathSplineInterpolator*>(m.motor->getInterpolator("Pos1Y"))->setKey(10.0f, 5.0f);
    m.motor->removeInterpolator("Scale1X");
    m.motor->evalPosePtsAtTime(10.0f);
    const meshDeformPosePt& pose = m.motor->getPosePts()[0];
    EXPECT_NEAR(pose.angle, 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(pose.pt_y, 5.0f);
    EXPECT_EQ(pose.scale_x, 1.0f) << "a number without its curve stays";
}

TEST(ControlPtsMotor, SavesPointsPosesAndModeAndRefusesUnpairedLists)
{
    controlPtsMotor m({{0, 0}, {2, 0}, {4, 1}}, {0, 1, 2});
    addPoint(*m.motor, vec2(1, 1), 2.5f, vec2(3, 1));
    addPoint(*m.motor, vec2(4, 0), 0.5f, vec2(4, 0));
    m.motor->setUsePostBindings(true);
    m.run(1);
    const std::vector<vec2> expected = m.post();

    // Deletes the old motor and points m.motor at the one read back, so earlier pointers to the
    // motor are dead.
    const std::string text = m.saveAndRead();
    EXPECT_NE(
        text.find(
            R"("control_points":[{"name":"","type":"meshDeformControlPt","pt":[1.0,1.0],"radius":2.5})"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(R"({"name":"","type":"meshDeformPosePt","pt_x_string":"Pos2X","pt_y_string":"Pos2Y",)"
                        R"("angle_string":"Angle2","scale_x_string":"Scale2X","scale_y_string":"Scale2Y"})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("use_post_bindings":true)"), std::string::npos);
    ASSERT_EQ(m.motor->getControlPts().size(), 2u);
    EXPECT_EQ(m.motor->getPosePts()[1].pt_x, 0.0f) << "the numbers come from the curves";
    m.run(1);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expectNear(m.post()[i], expected[i], 1e-6f);

    // Lists that do not pair up are refused with a message.
    rapidjson::Document doc;
    doc.Parse(R"({"name":"bent","control_points":[{"pt":[0,0],"radius":1},{"pt":[1,0],"radius":1}],)"
              R"("pose_control_points":[{"pt_x_string":"a"}],"use_post_bindings":false})");
    meshDeformControlPtsMotor read;
    tvk::test::captureReports();
    read.readMotorData(doc, doc);
    const std::string said = tvk::test::takeReports();
    EXPECT_TRUE(read.getControlPts().empty());
    EXPECT_TRUE(read.getPosePts().empty());
    EXPECT_NE(said.find("The motor bent has 2 control points and 1 poses"), std::string::npos) << said;
}

TEST(ControlPtsMotor, FlatRegionsAndRegionsWithoutTrianglesGiveNoNaN)
{
    // Neither shape has a triangle with area to bind to, and a division by that zero area would
    // show up as NaN or infinity in the drawn points.
    struct flatCase {
        const char* what;
        std::vector<vec2> pts;
        std::vector<int> tris;
    } cases[] = {
        {"no height", {{0, 4}, {3, 4}, {6, 4}}, {0, 1, 2}},
        {"no triangles", {{0, 0}, {3, 0}, {3, 3}}, {}},
    };
    for (const flatCase& c : cases) {
        controlPtsMotor m(c.pts, c.tris);
        addPoint(*m.motor, vec2(3, 4), 2.0f, vec2(4, 6), 30.0f, vec2(2, 2));
        m.motor->setUsePostBindings(true);
        m.run(2);
        for (vec2 p : m.drawn())
            EXPECT_TRUE(finite(p)) << c.what;
    }
}
