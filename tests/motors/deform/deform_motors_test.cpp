/*
 * Tests the poly, flap and blink motors, then the descriptors and help texts that present deform
 * motors to the panels. Most motor tests build a oneMotor, key the motor's named curves, prepare a
 * bake and step it through the manager; the step evaluates the curves and writes displacements
 * into the region, which are compared with values computed here. Flap and blink carry state from
 * step to step, and preparing a bake resets it, so repeated bakes must match. The descriptor tests
 * find workers in a registry by type name and by motor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/framework/motor_property_help.h"
#include "support/region_set.h"

using glm::vec2;
using tvk::test::regionSet;

namespace {

// A manager with one motor installed on a region of the given rest points, prepared for a
// bake from frame 0.
template <class Motor> struct oneMotor {
    // Members are destroyed in reverse order, so the regions outlive the manager and its motor.
    regionSet regions;
    meshDeformMotorManager mgr;
    Motor* motor = new Motor();

    // Needs at least three points, as the triangle uses indices 0 to 2. The motor is installed
    // before the default curves are made because the poly motor makes its curves per region point
    // and, without a region, makes none. Tests call prepareForBake themselves before stepping.
    explicit oneMotor(std::vector<vec2> pts)
    {
        regions.add("r", 1, std::move(pts), {0, 1, 2});
        regions.build();
        motor->installOnRegion(&regions[0], nullptr);
        motor->createDefaultInterpolators(0.0f);
        mgr.addMotor(motor);
    }
    // Replaces the default key at frame 0, so with no other keys the value holds for the whole
    // bake. The cast is unchecked: the motor must already have a curve of this name.
    void setCurve(const std::string& name, float value)
    {
        static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name))->setKey(0.0f, value);
    }
    // The region's live list, rewritten by later steps; copy a value to compare it across steps.
    std::vector<vec2>& displacements() { return regions[0].getLocalDisplacements(); }
};

// The lowest y is 2, and the points stand 0, 0, 10 and 5 above it; the flap and blink expectations
// use these heights.
const std::vector<vec2> kQuad{{0, 2}, {6, 2}, {6, 12}, {0, 7}};

} // namespace

// ---------------------------------------------------------------------------------------------
// Poly

TEST(PolyMotor, InstallsZeroCurvesForEveryPoint)
{
    oneMotor<meshDeformPolyMotor> m(kQuad);
    EXPECT_EQ(m.motor->interpolators.size(), 8u);
    for (int i = 0; i < 4; ++i)
        for (bool isX : {true, false}) {
            basicInterpolator* curve = m.motor->getInterpolator(meshDeformPolyMotor::ptCurveName(i, isX));
            ASSERT_NE(curve, nullptr);
            EXPECT_FLOAT_EQ(curve->valueAtStep(0), 0.0f);
        }
    EXPECT_EQ(meshDeformPolyMotor::ptCurveName(12, false), "Point_12_Y");
    m.mgr.prepareForBake(0);
    m.mgr.runStep();
    for (vec2 d : m.displacements())
        EXPECT_EQ(d, vec2(0, 0));
    EXPECT_TRUE(m.regions[0].getUseLocalDisplacements());
}

TEST(PolyMotor, KeyedOffsetMovesOnlyItsPointAtItsFrame)
{
    oneMotor<meshDeformPolyMotor> m(kQuad);
    auto* y2 = static_cast<bezierPathSplineInterpolator*>(m.motor->getInterpolator("Point_2_Y"));
    // With the default 0 at frame 0 these keys make a peak of 5 at frame 4, so evaluating a
    // neighbouring frame would miss it.
    y2->setKey(4.0f, 5.0f);
    y2->setKey(8.0f, 0.0f);
    m.mgr.prepareForBake(0);
    // Five steps for frames 0 to 4: the first step after the start evaluates frame 0 itself.
    for (int frame = 0; frame <= 4; ++frame)
        m.mgr.runStep();
    EXPECT_NEAR(m.displacements()[2].y, 5.0f, 1e-4f);
    for (int i : {0, 1, 3})
        EXPECT_EQ(m.displacements()[i], vec2(0, 0));
    EXPECT_NEAR(m.motor->offsetsAtTime(4.0f)[2].y, 5.0f, 1e-4f);
    EXPECT_NEAR(m.motor->offsetsAtFrame(4.0f)[2].y, 5.0f, 1e-4f);
}

TEST(PolyMotor, MovePointsKeysBothCurvesOfEachPoint)
{
    oneMotor<meshDeformPolyMotor> m(kQuad);
    // Moving adds to the curve's value at the frame: 4 here plus 2 must give 6, while y goes from
    // 0 to -1.
    static_cast<bezierPathSplineInterpolator*>(m.motor->getInterpolator("Point_1_X"))->setKey(10.0f, 4.0f);
    m.motor->removeInterpolator("Point_3_Y"); // point 3 cannot be keyed any more
    m.motor->movePoints({1, 3}, vec2(2, -1), 10.0f);

    const std::vector<vec2> at10 = m.motor->offsetsAtTime(10.0f);
    ASSERT_EQ(at10.size(), 4u);
    EXPECT_NEAR(at10[1].x, 6.0f, 1e-4f);
    EXPECT_NEAR(at10[1].y, -1.0f, 1e-4f);
    // A point lacking one curve is skipped whole, so its x curve gets no key either and it cannot
    // slide along one axis.
    EXPECT_EQ(at10[3], vec2(0, 0));
    auto* x1 = static_cast<bezierPathSplineInterpolator*>(m.motor->getInterpolator("Point_1_X"));
    EXPECT_TRUE(x1->hasKeyAtTime(10.0f));
    EXPECT_FALSE(static_cast<bezierPathSplineInterpolator*>(m.motor->getInterpolator("Point_3_X"))
                     ->hasKeyAtTime(10.0f));
}

TEST(PolyMotor, FollowsPointCountAndIgnoresUnknownCurves)
{
    regionSet regions;
    regions.add("small", 1, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    regions.add("big", 1, kQuad, {0, 1, 2});
    regions.build();
    meshDeformMotorManager mgr;
    auto* motor = new meshDeformPolyMotor();
    mgr.addMotor(motor);
    // Installed on three points, so default curves exist for points 0 to 2. Point_9_X, set below,
    // names a point neither region has, and its 7 must not appear anywhere.
    motor->installOnRegion(&regions[0], nullptr);
    motor->createDefaultInterpolators(0.0f);
    motor->setInterpolator("Point_0_X", new bezierPathSplineInterpolator(0.0f, 2.0f));
    motor->setInterpolator("Point_9_X", new bezierPathSplineInterpolator(0.0f, 7.0f));

    // Rebuilt onto a region with more points: offsets follow, points without curves stay 0.
    motor->setRegion(&regions[1]);
    mgr.prepareForBake(0);
    mgr.runStep();
    const std::vector<vec2>& d = regions[1].getLocalDisplacements();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], vec2(2, 0));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(d[i], vec2(0, 0)) << i;
    EXPECT_EQ(motor->getOffsets().size(), 4u);
}

// Each curve's point is found once per listing of the curves; a curve replaced or the curves
// made afresh between steps are found again.
TEST(PolyMotor, CurvesChangedBetweenStepsAreFollowed)
{
    oneMotor<meshDeformPolyMotor> m(kQuad);
    m.mgr.prepareForBake(0);
    m.setCurve("Point_1_X", 3.0f);
    m.mgr.runStep();
    EXPECT_EQ(m.displacements()[1], vec2(3, 0));

    // Swaps the curve object itself; a motor still holding the previous one would show 3 instead
    // of -2.
    m.motor->setInterpolator("Point_1_X", new bezierPathSplineInterpolator(0.0f, -2.0f));
    m.motor->setInterpolator("Point_3_Y", new bezierPathSplineInterpolator(0.0f, 4.0f));
    // Cleared by hand so that the values checked below must come from the next step and not from
    // the last one.
    std::fill(m.displacements().begin(), m.displacements().end(), vec2(0, 0));
    m.mgr.runStep();
    EXPECT_EQ(m.displacements()[1], vec2(-2, 0));
    EXPECT_EQ(m.displacements()[3], vec2(0, 4));

    // Puts every curve back to zero, which drops the -2 and the 4 set above.
    m.motor->createDefaultInterpolators(0.0f);
    m.setCurve("Point_0_Y", 1.0f);
    std::fill(m.displacements().begin(), m.displacements().end(), vec2(0, 0));
    m.mgr.runStep();
    EXPECT_EQ(m.displacements()[0], vec2(0, 1));
    EXPECT_EQ(m.displacements()[1], vec2(0, 0));
    EXPECT_EQ(m.displacements()[3], vec2(0, 0));
}

TEST(PolyMotor, UnboundMotorAnswersWithoutARegion)
{
    meshDeformPolyMotor motor;
    motor.createDefaultInterpolators(0.0f);
    EXPECT_TRUE(motor.interpolators.empty());
    EXPECT_TRUE(motor.offsetsAtTime(3.0f).empty());
    motor.updateAndRun(); // nothing to displace
    EXPECT_TRUE(motor.getOffsets().empty());
}

// ---------------------------------------------------------------------------------------------
// Flap

TEST(FlapMotor, ScalesAboutTheLowestPointBySineOfTheAngle)
{
    oneMotor<meshDeformFlapMotor> m(kQuad);
    m.mgr.prepareForBake(0);
    EXPECT_FLOAT_EQ(m.motor->getBaseY(), 2.0f);
    m.mgr.runStep();
    // One step brings the angle to 2/24, and 0.5 is added before the sine: sin(0.5833) = 0.5508. A
    // height h above the base becomes h * s, so the point 10 above it moves by 5.508 - 10 = -4.492
    // and the one 5 above it by half that.
    const float s = std::sin(2.0f / 24.0f + 0.5f);
    EXPECT_NEAR(s, 0.5508f, 1e-4f);
    const auto& d = m.displacements();
    EXPECT_EQ(d[0], vec2(0, 0)) << "the lowest point stays";
    EXPECT_EQ(d[1], vec2(0, 0)) << "so do points at its height";
    EXPECT_NEAR(2.0f + 10.0f + d[2].y, 2.0f + 10.0f * s, 1e-4f);
    EXPECT_NEAR(d[3].y, 5.0f * s - 5.0f, 1e-4f);
    for (vec2 v : d)
        EXPECT_EQ(v.x, 0.0f);

    // Every bake starts the angle again, so it repeats the same motion.
    m.mgr.runStep();
    // The second step is the one compared, since its angle builds on the first; an angle left over
    // from the earlier bake would change it.
    const float second = m.displacements()[2].y;
    m.mgr.prepareForBake(0);
    EXPECT_EQ(m.motor->getAngle(), 0.0f);
    m.mgr.runStep();
    m.mgr.runStep();
    EXPECT_FLOAT_EQ(m.displacements()[2].y, second);
}

TEST(FlapMotor, ZeroSpeedHoldsTheScaleOfThePhase)
{
    oneMotor<meshDeformFlapMotor> m(kQuad);
    // With no speed the angle stays 0 and the phase alone enters the sine, so each step gives 10 *
    // sin(1.2) - 10, about -0.68.
    m.setCurve("speed", 0.0f);
    m.setCurve("phase", 1.2f);
    m.mgr.prepareForBake(0);
    for (int step = 0; step < 5; ++step) {
        m.mgr.runStep();
        EXPECT_NEAR(m.displacements()[2].y, 10.0f * std::sin(1.2f) - 10.0f, 1e-4f);
    }
}

// ---------------------------------------------------------------------------------------------
// Blink

namespace {

// Recomputes the draw from the state: bits 16 to 30, reduced to 0 ... 999. For the state 216544011
// the shift gives 3304, so the draw is 304. The unsigned cast keeps the shift well defined when
// the state has wrapped to a negative number.
int drawOf(int32_t state)
{
    return int((uint32_t(state) >> 16) & 0x7FFF) % 1000;
}

} // namespace

TEST(BlinkMotor, DrawsTheKnownSequenceAndBlinksInStepFour)
{
    oneMotor<meshDeformBlinkMotor> m(kQuad);
    m.mgr.prepareForBake(0);
    // One draw per idle step, starting from the state 1000. The first three are not below 50, so
    // no blink starts.
    const int expected[] = {304, 221, 849, 38};
    for (int step = 0; step < 4; ++step) {
        m.mgr.runStep();
        EXPECT_EQ(drawOf(m.motor->getRngState()), expected[step]) << "step " << step + 1;
        if (step < 3) {
            EXPECT_EQ(m.displacements()[2], vec2(0, 0)) << "idle shows the rest shape";
        }
    }
    // Step 4 drew 38 < 50: the blink shows 30 degrees.
    EXPECT_NEAR(m.displacements()[2].y, 10.0f * (std::cos(30.0f * 0.017453292f) + 1.0f) / 2.0f - 10.0f,
                1e-4f);

    // The blink runs through 60 ... 360 and 390, no draws meanwhile, then idles and draws 509.
    const int32_t during = m.motor->getRngState();
    // Twelve more steps of 30 degrees. The last still shows 390, which looks like 30, because the
    // angle returns to 0 only after a value past 360 has been shown; a whole blink takes 13 steps.
    for (int k = 2; k <= 13; ++k) {
        m.mgr.runStep();
        const float shown = 30.0f * float(k);
        // Turns the cosine into a scale of 1 at 0 degrees and 0 at 180, where the top point is
        // displaced by the full -10.
        const float factor = (std::cos(shown * 0.017453292f) + 1.0f) / 2.0f;
        EXPECT_NEAR(m.displacements()[2].y, 10.0f * factor - 10.0f, 1e-3f) << shown;
        EXPECT_EQ(m.motor->getRngState(), during);
        EXPECT_EQ(m.displacements()[0], vec2(0, 0));
        EXPECT_EQ(m.displacements()[2].x, 0.0f);
    }
    EXPECT_EQ(m.motor->getBlinkAngle(), 0.0f);
    m.mgr.runStep();
    EXPECT_EQ(drawOf(m.motor->getRngState()), 509);
}

TEST(BlinkMotor, FrequencyAndPhaseSteerTheDraws)
{
    // The frequency is the limit a draw must stay below to start a blink. The start state 1000
    // draws 304 and 1001 draws 307, so at 50 neither blinks, while 1000 exceeds the largest draw,
    // 999.
    struct blinkCase {
        float frequency;
        float phase;
        int32_t stateAfterFirstStep;
        bool blinksFirstStep;
    } cases[] = {
        {0.0f, 0.0f, 216544011, false},   // 1000 * 214013 + 2531011
        {1000.0f, 0.0f, 216544011, true}, // above every draw
        {50.0f, 0.5f, 216544011, false},  // 1000 + 0.5 truncates to 1000
        {50.0f, 1.0f, 216758024, false},  // 1001 before the draw
        {50.0f, 0.1f, 216544011, false},  // not more than 0.1: not mixed in
    };
    for (const blinkCase& c : cases) {
        oneMotor<meshDeformBlinkMotor> m(kQuad);
        m.setCurve("frequency", c.frequency);
        m.setCurve("phase", c.phase);
        m.mgr.prepareForBake(0);
        m.mgr.runStep();
        EXPECT_EQ(m.motor->getRngState(), c.stateAfterFirstStep) << c.frequency << " " << c.phase;
        EXPECT_EQ(m.motor->getBlinkAngle() > 0.0f, c.blinksFirstStep) << c.frequency << " " << c.phase;
    }
}

TEST(BlinkMotor, WrapsWithoutOverflowAndRepeatsEveryBake)
{
    oneMotor<meshDeformBlinkMotor> m(kQuad);
    m.setCurve("frequency", 20.0f);
    m.mgr.prepareForBake(0);
    std::vector<float> first;
    for (int step = 0; step < 400; ++step) {
        m.mgr.runStep();
        first.push_back(m.displacements()[2].y);
    }
    // The state has wrapped past 32 bits many times; it follows the 64-bit reference.
    int64_t reference = 1000;
    m.mgr.prepareForBake(0);
    int idleSteps = 0;
    for (int step = 0; step < 400; ++step) {
        // Read before the step, which changes it. A step that begins idle draws once and a step
        // within a blink does not, so the reference has to advance in exactly the same cases.
        const bool idle = m.motor->getBlinkAngle() <= 0.0f;
        if (idle) {
            // The mask keeps the reference below 2^32, so the product stays under 10^15 and fits
            // 64 bits. The low 32 bits of a product depend only on the low 32 bits of its factors,
            // so both sequences agree after any number of wraps.
            reference = (reference * 214013 + 2531011) & 0xFFFFFFFF;
            ++idleSteps;
        }
        m.mgr.runStep();
        EXPECT_EQ(uint32_t(m.motor->getRngState()), uint32_t(reference));
        // Exact equality is intended: the same states and curves must give identical floats.
        EXPECT_EQ(m.displacements()[2].y, first[std::size_t(step)]) << "step " << step;
    }
    EXPECT_GT(idleSteps, 100);
    EXPECT_LT(idleSteps, 400) << "some blinks happened";
}

// ---------------------------------------------------------------------------------------------
// Descriptors and help texts

TEST(DeformMotorDescriptors, NameTheMotorsForThePanels)
{
    struct descriptorCase {
        const char* type;
        const char* displayName;
        const char* description;
        const char* motorEdit;
        std::unique_ptr<meshDeformMotor> motor;
    };
    // The registered type name can differ from the class name: meshDeformCageMotor belongs to
    // meshDeformMeanValueMotor.
    descriptorCase cases[] = {
        {"meshDeformFlapMotor", "Flap Motor", "Scales and shrinks the mesh like a flapping wing.", "NO",
         std::make_unique<meshDeformFlapMotor>()},
        {"meshDeformBlinkMotor", "Blink Motor", "Scales the mesh up and down like an eye blink.", "NO",
         std::make_unique<meshDeformBlinkMotor>()},
        {"meshDeformPolyMotor", "Poly Motor", "Deforms the mesh via its polygonal points", "YES",
         std::make_unique<meshDeformPolyMotor>()},
        {"meshDeformCageMotor", "Cage Motor", "Deform the mesh using points on a cage boundary.", "YES",
         std::make_unique<meshDeformMeanValueMotor>()},
        {"meshDeformControlPtsMotor", "Control Points Motor", "Deform the mesh using specified control points.",
         "YES", std::make_unique<meshDeformControlPtsMotor>()},
        {"meshDeformGridMotor", "Grid Motor", "Deforms the mesh via a set of Grid Points", "YES",
         std::make_unique<meshDeformGridMotor>()},
    };
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    for (descriptorCase& c : cases) {
        dataExchangeWorker* worker = dataExchangeWorker::findWorker(registry, c.type);
        ASSERT_NE(worker, nullptr) << c.type;
        EXPECT_EQ(worker->getCategory(), "deformMotor");
        EXPECT_EQ(worker->getDisplayName(), c.displayName);
        EXPECT_EQ(worker->getDescription(), c.description);
        EXPECT_EQ(worker->getAttributes(), (std::map<std::string, std::string>{{"MOTOR_EDIT", c.motorEdit}}));

        c.motor->setName(std::string("named_") + c.type);
        // Finding by motor must give the same worker as finding by type, and it also makes the
        // worker report that motor's name, so the name check has to follow this call.
        EXPECT_EQ(dataExchangeWorker::findWorkerForNode(registry, c.motor.get()), worker);
        EXPECT_EQ(worker->getNodeName(), std::string("named_") + c.type);
        EXPECT_TRUE(worker->getProperties().empty());
        EXPECT_FALSE(worker->setProperty(dataExchangeConstant(2, "speed")));
    }
    // The soft body is edited with a brush and computes nothing while it is edited.
    meshDeformPBDMotor softBody;
    dataExchangeWorker* physics = dataExchangeWorker::findWorkerForNode(registry, &softBody);
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->getDisplayName(), "Physics Motor");
    EXPECT_EQ(physics->getDescription(), "Deform the mesh using soft body physics.");
    EXPECT_EQ(physics->getAttributes(),
              (std::map<std::string, std::string>{{"MOTOR_EDIT", "YES"}, {"MOTOR_EDIT_COMPUTE", "NO"}}));

    // Checks membership in any order, so registering further deform motors does not break the
    // test.
    const auto deformTypes = dataExchangeWorker::getTypeNamesInCategory(registry, "deformMotor");
    for (const char* type : {"meshDeformBlinkMotor", "meshDeformFlapMotor", "meshDeformPolyMotor"})
        EXPECT_NE(std::find(deformTypes.begin(), deformTypes.end(), type), deformTypes.end()) << type;
}

TEST(DeformMotorDescriptors, FlapAndBlinkDocumentTheirCurves)
{
    meshDeformFlapMotor flap;
    meshDeformBlinkMotor blink;
    EXPECT_EQ(getMotorPropertyHelpText("meshDeformFlapMotor", "speed"),
              "Determines how quickly the system flaps.");
    EXPECT_EQ(
        getMotorPropertyHelpHtml("meshDeformBlinkMotor", "frequency"),
        "<h3>meshDeformBlinkMotor: frequency</h3><p>Determines how often the system blinks.<br><b>Valid "
        "Values:</b> Any value, 1 for very few blinks, 100 for more blinks.</p>");
    EXPECT_EQ(getMotorPropertyHelpText("meshDeformBlinkMotor", "phase"),
              "Determines how the blink animation state is started. This is an offset value.");
    // A curve without a help entry gives an empty text, not an error.
    EXPECT_TRUE(getMotorPropertyHelpText("meshDeformPolyMotor", "Point_0_X").empty());
}
