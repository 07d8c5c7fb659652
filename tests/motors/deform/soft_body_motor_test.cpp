/*
 * Runs the soft body motor on a small lattice region and checks what reaches its solver and what
 * comes back as point displacements. Curves are keyed and glue or force fields set first; a run
 * then steps the frames, and the results are read from the solver, the body and the region's post
 * displacements. Those displacements are measured from the skinned pose, so a body at rest gives
 * zeros even when the bone has moved. Saving, loading and bad input are checked through the
 * reported messages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "deform_fixture.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/framework/force_field_source.h"
#include "motors/framework/motor_property_help.h"
#include "scene/position_based_body.h"
#include "support/report_capture.h"

using deformtest::finite;
using deformtest::keyCurve;
using glm::vec2;
using tvk::test::regionSet;

namespace {

using softBody = deformtest::oneRegionMotor<meshDeformPBDMotor>;

// A 5 x 5 lattice over (0, 0) - (8, 8).
softBody square()
{
    return softBody(regionSet::gridPts(5, 5, vec2(0, 0), 2.0f), regionSet::gridTris(5, 5));
}

// A steady wind of the fields listed by id 3.
class steadyWind : public forceFieldSource {
public:
    // The position is ignored and an empty id list gives zero, so any push comes from the motor
    // having listed id 3.
    vec2 sumForceAt(const vec2&, const std::vector<int>& ids) const override
    {
        vec2 sum(0.0f);
        for (int id : ids)
            if (id == 3) sum += vec2(50, 0);
        return sum;
    }
};

} // namespace

TEST(SoftBodyMotor, CurvesSetTheSolverWithDampingBetweenOneAndAHundred)
{
    struct dampingCase {
        float curve;
        float factor;
    } cases[] = {{1.0f, 0.99f}, {0.5f, 0.99f}, {40.0f, 0.6f}, {100.0f, 0.0f}, {250.0f, 0.0f}};
    // The factor is 1 - curve / 100 with the curve held to 1..100: 40 gives 0.6, 0.5 counts as 1
    // and gives 0.99, and 250 counts as 100 and gives 0.
    for (const dampingCase& c : cases) {
        softBody m = square();
        EXPECT_EQ(m.motor->interpolators.size(), 3u);
        EXPECT_FLOAT_EQ(m.motor->getInterpolator("stiffness")->valueAt(0.0f), 2000.0f);
        keyCurve(*m.motor, "damping", 0.0f, c.curve);
        // The solver is read after a run, since stepping is what hands it the curve values.
        m.run(1);
        EXPECT_NEAR(m.motor->getSolver().damping, c.factor, 1e-6f) << c.curve;
        EXPECT_EQ(m.motor->getSolver().gravity, vec2(0, -20));
        EXPECT_FLOAT_EQ(m.motor->getStiffness(), 2000.0f);
    }
    EXPECT_TRUE(meshDeformPBDMotor().isPhysicsMotor());
    // Help texts are looked up under this name, while saved files carry the type
    // "meshDeformSoftBodyMotor"; the two strings are not interchangeable.
    EXPECT_EQ(meshDeformPBDMotor().getTypeName(), "meshDeformPhysicsMotor");
    EXPECT_EQ(getMotorPropertyHelpText("meshDeformPhysicsMotor", "gravity"),
              "Determines how much gravity is affecting the system.");
}

TEST(SoftBodyMotor, WithoutGravityOrForcesTheBodyRestsOnTheSkinnedPose)
{
    softBody m = square();
    keyCurve(*m.motor, "gravity", 0.0f, 0.0f);
    m.run(10);
    ASSERT_NE(m.motor->getBody(), nullptr);
    for (vec2 d : m.post())
        EXPECT_LT(glm::length(d), 1e-4f);
    // The result goes in after skinning, as post displacements, and the local ones stay switched
    // off.
    EXPECT_FALSE(m.region().getUseLocalDisplacements());
    EXPECT_TRUE(m.region().getUsePostDisplacements());
}

TEST(SoftBodyMotor, GluedPointsHoldTheBodyOnTheBonesWhileFreeOnesFall)
{
    std::vector<vec2> fallen;
    for (bool glued : {false, true}) {
        softBody m = square();
        if (glued)
            for (int top : {20, 21, 22, 23, 24})
                m.motor->addConstrainedPoint(top);
        m.poseBone(vec2(3, 1), vec2(13, 1)); // the skeleton moves the whole region
        // These 24 frames make one second.
        m.run(24);
        fallen = m.post();
        if (!glued) {
            for (vec2 d : fallen)
                EXPECT_LT(d.y, -5.0f) << "a second of gravity 20";
            continue;
        }
        // The body's shape matching pulls on glued points too, so they give a little.
        for (int top : {20, 21, 22, 23, 24})
            EXPECT_LT(glm::length(fallen[std::size_t(top)]), 0.5f) << top;
        // Each bottom point is compared with the glued one in its own column, so the difference
        // measures stretching and not a shared drift.
        for (int bottom : {0, 2, 4})
            EXPECT_LT(fallen[std::size_t(bottom)].y, fallen[std::size_t(bottom + 20)].y - 0.2f) << "it sags";
        for (vec2 p : m.drawn())
            EXPECT_TRUE(finite(p));

        // Each bake starts again from the skinned pose of its first frame.
        m.run(24);
        for (std::size_t i = 0; i < fallen.size(); ++i)
            EXPECT_EQ(m.post()[i], fallen[i]) << i;
    }
}

TEST(SoftBodyMotor, TheListedForceFieldsPushTheParticles)
{
    softBody m = square();
    steadyWind wind;
    m.mgr.setForceFieldManager(&wind);
    // With gravity off, the wind is the only outside force left.
    keyCurve(*m.motor, "gravity", 0.0f, 0.0f);
    m.run(4);
    for (vec2 d : m.post())
        EXPECT_LT(glm::length(d), 1e-4f) << "no field listed";
    // The manager alone is not enough; the motor takes part only in the fields whose ids it lists.
    m.motor->addForceFieldId(3);
    m.run(4);
    for (vec2 d : m.post())
        EXPECT_GT(d.x, 0.1f);
}

TEST(SoftBodyMotor, GlueOutsideTheRegionIsDroppedPointByPointWithAMessage)
{
    softBody m = square();
    // Valid indices are 0 to 24, so -1 and 25 are refused while 3 and 7 on either side of them
    // survive.
    for (int index : {-1, 3, 25, 7})
        m.motor->addConstrainedPoint(index);
    // Capture starts before the run because that is when the glue is checked and the messages
    // appear.
    tvk::test::captureReports();
    m.run(1);
    const std::string said = tvk::test::takeReports();
    EXPECT_EQ(m.motor->getConstrainedPoints(), (std::vector<int32_t>{3, 7}));
    EXPECT_NE(said.find("The glued point -1 is not one of the 25 points of region r"), std::string::npos)
        << said;
    EXPECT_NE(said.find("The glued point 25 is not"), std::string::npos) << said;

    m.motor->removeConstrainedPoint(3);
    // Point 12 was not glued, and removing it changes nothing.
    m.motor->removeConstrainedPoint(12);
    EXPECT_EQ(m.motor->getConstrainedPoints(), (std::vector<int32_t>{7}));
}

TEST(SoftBodyMotor, SavesResolutionAndGlueAndReportsAMissingResolution)
{
    softBody m = square();
    m.motor->setDeformableResolution(5);
    // The points are added as 12, 4 and come back as 4, 12: they are kept in ascending order.
    m.motor->addConstrainedPoint(12);
    m.motor->addConstrainedPoint(4);
    const std::string text = m.saveAndRead();
    EXPECT_NE(text.find("\"type\":\"meshDeformSoftBodyMotor\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"deformable_resolution\":5"), std::string::npos) << text;
    EXPECT_NE(text.find("\"constrained_indices\":[4,12]"), std::string::npos) << text;
    EXPECT_EQ(m.motor->getDeformableResolution(), 5);
    EXPECT_EQ(m.motor->getConstrainedPoints(), (std::vector<int32_t>{4, 12}));
    m.run(2);
    EXPECT_NE(m.motor->getBody(), nullptr);

    // A body needs shape-matching regions: a file without them is told and gets the default.
    for (const char* json :
         {R"({"name":"soft","constrained_indices":[1]})", R"({"name":"soft","deformable_resolution":0})"}) {
        rapidjson::Document doc;
        doc.Parse(json);
        meshDeformPBDMotor read;
        tvk::test::captureReports();
        read.readMotorData(doc, doc);
        const std::string said = tvk::test::takeReports();
        EXPECT_NE(said.find("ERROR! The soft body soft has no \"deformable_resolution\""), std::string::npos)
            << said;
        EXPECT_EQ(read.getDeformableResolution(), meshDeformPBDMotor::defaultResolution) << json;
    }
}

TEST(SoftBodyMotor, ARegionWithoutWholeTrianglesGetsNeitherGlueNorBody)
{
    // Four indices do not form whole triangles. The four points still become particles and are
    // simulated, but no body is made and the glue on point 0 has no effect.
    softBody m({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {0, 1, 2, 0});
    m.motor->addConstrainedPoint(0);
    m.run(3);
    EXPECT_EQ(m.motor->getBody(), nullptr);
    EXPECT_EQ(m.motor->getSolver().getParticles().size(), 4u);
    EXPECT_TRUE(m.motor->getSolver().getParticles()[0].pos.y < 0.0f) << "it falls, unglued";
}
