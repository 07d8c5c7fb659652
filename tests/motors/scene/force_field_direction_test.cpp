/*
 * Checks a force field that fills a square grid of velocities from its curves and answers force
 * queries by sampling that grid around its position. Building the field draws two seeds per cell,
 * and each step turns the curve values, the seeds and the manager's time into one force per cell.
 * A query outside the radius gives zero, and the falloff curve weakens the force towards the rim.
 * Tests reset the manager before stepping it, since the reset builds the grid that the step fills.
 * The manager sums fields by id, and saved fields must come back with the ids they were stored
 * under.
 */
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/force_field_direction_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "scene/fluid_solver.h"
#include "section_text.h"
#include "support/report_capture.h"

using glm::vec2;

namespace {

// Cells per side as stored: 100 inner cells plus a ring one cell wide on each side.
constexpr int kStored = 102;

// The curve values of a new installed field, changed where a case says.
std::map<std::string, float> installedValues(std::map<std::string, float> changes = {})
{
    std::map<std::string, float> values{{"posX", 0},    {"posY", 0},   {"angle", 0},   {"angleDelta", 30},
                                        {"turbulence", 1}, {"scale", 0.5f}, {"freq", 10}, {"radius", 20},
                                        {"falloff", 0}, {"scaleFreq", 10}};
    // Assigning by name replaces a default or adds a curve that the defaults lack.
    for (const auto& [name, value] : changes)
        values[name] = value;
    return values;
}

// A field of the manager with constant curves, stepped once at the manager's time.
forceFieldDirectionMotor* addField(forceFieldMotorManager& mgr, const std::map<std::string, float>& values)
{
    // Only adds the field with its curves. The grid does not exist until the caller resets the
    // manager, and until then the field's force is zero.
    auto* field = new forceFieldDirectionMotor();
    field->setName(mgr.makeUniqueName());
    for (const auto& [name, value] : values)
        field->setInterpolator(name, new bezierPathSplineInterpolator(0.0f, value));
    EXPECT_TRUE(mgr.addMotor(field));
    return field;
}

// Cells are stored row by row, so (37, 64) is found at 64 x 102 + 37 = 6565.
vec2 cell(const forceFieldMotor& field, int x, int y)
{
    return field.getFieldGrid()->velocity[std::size_t(y * kStored + x)];
}

} // namespace

TEST(ForceFieldDirection, SeedsRepeatEveryBuildWithoutReseedingTheProgramsGenerator)
{
    // The seeds are the C library generator's draws after seeding it with 100, two per cell.
    std::srand(100);
    std::vector<float> expectedAngle, expectedScale;
    // The angle seed is drawn before the scale seed in each cell, and swapping the two would mix
    // up the lists. A draw ending in 742 becomes 7.42, so the seeds run from 0 to 9.99.
    for (int k = 0; k < kStored * kStored; ++k) {
        expectedAngle.push_back(float(std::rand() % 1000) / 100.0f);
        expectedScale.push_back(float(std::rand() % 1000) / 100.0f);
    }

    // Notes the first draw after seeding with 7, then seeds the same way again. If building the
    // field called srand or rand, the next draw would differ from the noted one.
    std::srand(7);
    const int untouched = std::rand();
    std::srand(7);
    forceFieldDirectionMotor field;
    field.buildField();
    EXPECT_EQ(std::rand(), untouched) << "building draws from a generator of its own";
    EXPECT_EQ(field.getFieldGrid()->getCellCount(), kStored * kStored);
    EXPECT_EQ(field.getAngleSeeds(), expectedAngle);
    EXPECT_EQ(field.getScaleSeeds(), expectedScale);
}

TEST(ForceFieldDirection, CurvesFillTheGridCellByCellFoldingTheRingOntoTheEdge)
{
    forceFieldMotorManager mgr;
    mgr.setStep(0.5f);
    forceFieldDirectionMotor* field =
        addField(mgr, installedValues({{"angle", 20}, {"angleDelta", 30}, {"turbulence", 3}, {"scale", 0.5f},
                                       {"freq", 10}, {"scaleFreq", 20}}));
    mgr.resetAllToTime(0.0f);
    // The time is set after the reset, which goes to time 0, and before the step, so that the step
    // fills the grid for time 2.
    mgr.setTime(2.0f);
    mgr.runStep();
    // The curves are scaled before use: turbulence by 1/10, scale by 200, and both frequencies by
    // 1/100.
    EXPECT_FLOAT_EQ(field->getTurbulence(), 0.3f);
    EXPECT_FLOAT_EQ(field->getScale(), 100.0f);
    EXPECT_FLOAT_EQ(field->getFreq(), 0.1f);
    EXPECT_FLOAT_EQ(field->getScaleFreq(), 0.2f);

    // Manager time over step: 2 / 0.5 frames. The seeds are indexed x-major, the cells y-major.
    const float c = 4.0f;
    // Recomputes the force of one cell before folding. The angle swings up to 30 degrees around
    // 20, so it stays between -10 and 50, and the strength lies between 0 and 100. The factor
    // 0.017453292 turns degrees into radians.
    const auto contribution = [&](int i, int j) {
        const std::size_t k = std::size_t(i * kStored + j);
        const float g = float(i + j) * 0.3f;
        const float theta = 20.0f + 30.0f * std::sin((field->getAngleSeeds()[k] + c) * 0.1f + g);
        const float s = std::fabs(std::sin((c + field->getScaleSeeds()[k]) * 0.2f + g)) * 100.0f;
        return s * vec2(std::cos(theta * 0.017453292f), std::sin(theta * 0.017453292f));
    };
    // Folding adds the ring's forces to the nearest inner cell. Cell (37, 64) has no ring
    // neighbour and keeps its own force, (100, 50) also takes that of (101, 50), and the corner
    // (1, 1) takes those of three ring cells.
    const struct {
        int x, y;
        vec2 expected;
    } cases[] = {
        {37, 64, contribution(37, 64)},
        {100, 50, contribution(100, 50) + contribution(101, 50)},
        {1, 1, contribution(0, 0) + contribution(0, 1) + contribution(1, 0) + contribution(1, 1)},
    };
    for (const auto& k : cases) {
        const vec2 got = cell(*field, k.x, k.y);
        EXPECT_NEAR(got.x, k.expected.x, 1e-3f) << k.x << ", " << k.y;
        EXPECT_NEAR(got.y, k.expected.y, 1e-3f) << k.x << ", " << k.y;
    }
    EXPECT_EQ(cell(*field, 0, 40), vec2(0.0f)) << "the ring itself stays empty";

    // The same values at the same time give the same field after a rebuild.
    const std::vector<vec2> before = field->getFieldGrid()->velocity;
    mgr.resetAllToTime(0.0f);
    mgr.setTime(2.0f);
    mgr.runStep();
    // The comparison is exact: the rebuild has to draw the same seeds, and the folding has to
    // start from fresh cells, or the sums would differ.
    EXPECT_EQ(field->getFieldGrid()->velocity, before);
}

TEST(ForceFieldDirection, WithoutVariationEveryForcePointsAlongTheAngle)
{
    forceFieldMotorManager mgr;
    // With no angle variation each force points to 90 degrees, straight along positive y. The
    // strength is an absolute value, so it cannot flip the direction.
    forceFieldDirectionMotor* field = addField(mgr, installedValues({{"angle", 90}, {"angleDelta", 0}}));
    mgr.resetAllToTime(0.0f);
    mgr.runStep();
    int pushing = 0;
    for (const vec2& v : field->getFieldGrid()->velocity) {
        if (v == vec2(0.0f)) continue;
        ++pushing;
        EXPECT_NEAR(v.x / glm::length(v), 0.0f, 1e-5f);
        EXPECT_GT(v.y, 0.0f);
    }
    // Of the 102 x 102 = 10404 cells, the 404 on the ring are empty and were skipped above.
    EXPECT_EQ(pushing, 100 * 100);
}

TEST(ForceFieldDirection, ForceIsTheGridSampleInsideTheRadiusFadingTowardsTheRim)
{
    forceFieldMotorManager mgr;
    forceFieldDirectionMotor* field = addField(mgr, installedValues({{"posX", 3}, {"posY", -1}, {"radius", 5}}));
    EXPECT_EQ(field->getForceAt(vec2(3, -1)), vec2(0.0f)) << "no grid before the first build";
    mgr.resetAllToTime(0.0f);
    mgr.runStep();
    // The reference is used again after the steps below, so it relies on a step refilling this
    // grid and not replacing it.
    const fluidSolver::Solver& grid = *field->getFieldGrid();

    // Normalised position: offset / (2 radius) + 0.5.
    const vec2 inside(5, -1);
    const vec2 atInside = grid.getVelocityAt(vec2(0.7f, 0.5f));
    EXPECT_EQ(field->getForceAt(inside), atInside);
    // The offset from the centre is (3, 4), whose length is exactly the radius of 5. The rim
    // counts as inside, while x = 6.01 falls just outside.
    const vec2 rim(6, 3);
    const vec2 atRim = grid.getVelocityAt(vec2(0.8f, 0.9f));
    // Without this check, a zero sample would make the rim look the same as a point outside.
    ASSERT_NE(atRim, vec2(0.0f));
    EXPECT_EQ(field->getForceAt(rim), atRim);
    EXPECT_EQ(field->getForceAt(vec2(6.01f, 3)), vec2(0.0f));

    // Inside, e = 0.4: the force fades once falloff x e^2 passes 1.
    const struct {
        float falloff;
        vec2 point;
        vec2 sampledAt;
        float divisor;
    } fades[] = {
        {4.0f, rim, vec2(0.8f, 0.9f), 4.0f},
        {4.0f, inside, vec2(0.7f, 0.5f), 1.0f},
        {25.0f, inside, vec2(0.7f, 0.5f), 4.0f},
        {0.5f, rim, vec2(0.8f, 0.9f), 1.0f},
    };
    for (const auto& f : fades) {
        field->setInterpolator("falloff", new bezierPathSplineInterpolator(0.0f, f.falloff));
        // A new curve takes effect once the motor is stepped. The expected sample is read after
        // that, from the grid as the step left it.
        mgr.runOneMotor(field);
        const vec2 expected = grid.getVelocityAt(f.sampledAt) / f.divisor;
        EXPECT_NEAR(glm::distance(field->getForceAt(f.point), expected), 0.0f, 1e-4f) << "falloff " << f.falloff;
    }

    // The query is at the field's own centre, where the distance is 0. A plain distance test would
    // let a radius of 0 through, and the normalised position would then divide by zero.
    for (const float radius : {0.0f, -2.0f}) {
        field->setInterpolator("radius", new bezierPathSplineInterpolator(0.0f, radius));
        mgr.runOneMotor(field);
        EXPECT_EQ(field->getForceAt(vec2(3, -1)), vec2(0.0f)) << "radius " << radius;
    }
}

TEST(ForceFieldDirection, ManagerSumsRealFieldsByTheirIds)
{
    forceFieldMotorManager mgr;
    forceFieldDirectionMotor* first = addField(mgr, installedValues());
    forceFieldDirectionMotor* second = addField(mgr, installedValues({{"angle", 200}, {"posX", 5}}));
    EXPECT_EQ(first->getUniqueId(), 1);
    EXPECT_EQ(second->getUniqueId(), 2);
    mgr.resetAllToTime(0.0f);
    mgr.runStep();
    // The point lies within the radius of 20 of both fields, which stand at (0, 0) and (5, 0).
    const vec2 p(2, 3);
    ASSERT_GT(glm::length(second->getForceAt(p)), 1.0f);
    // An id listed twice counts twice, and an id that no field has, such as 9, adds nothing.
    EXPECT_EQ(mgr.sumForceAt(p, {2, 2}), 2.0f * second->getForceAt(p));
    EXPECT_EQ(mgr.sumForceAt(p, {1, 2, 9}), first->getForceAt(p) + second->getForceAt(p));
    EXPECT_EQ(mgr.sumForceAt(p, {9}), vec2(0.0f));
}

TEST(ForceFieldDirectionJson, SavedFieldsReadBackAsFieldsWithTheirIdsAndCurves)
{
    forceFieldMotorManager mgr;
    mgr.setName("walk");
    addField(mgr, installedValues({{"angle", 45}}));
    addField(mgr, installedValues({{"radius", 7}}));
    // Differs from the 2 that addMotor gave, so a reader that numbered the fields afresh would be
    // noticed.
    mgr.getMotors()[1]->setUniqueId(9);

    // Another kind, saved by a later version, sits between them.
    rapidjson::Document doc;
    scenetest::parseSection(scenetest::sectionText(mgr), doc);
    rapidjson::Value later(rapidjson::kObjectType);
    later.AddMember("name", "force_motor_7", doc.GetAllocator());
    later.AddMember("type", "forceFieldVortexMotor", doc.GetAllocator());
    later.AddMember("unique_id", 12, doc.GetAllocator());
    // AddMember moves the value into the document and leaves later null, so it cannot be used
    // after this.
    doc["motors"].AddMember("force_motor_7", later, doc.GetAllocator());

    forceFieldMotorManager back;
    tvk::test::captureReports();
    back.dataReadBack(doc, doc);
    EXPECT_NE(tvk::test::takeReports().find("forceFieldVortexMotor"), std::string::npos);
    ASSERT_EQ(back.getMotors().size(), 2u) << "every field is read, not only the first";
    forceFieldMotor* first = back.getMotors()[0];
    forceFieldMotor* second = back.getMotors()[1];
    EXPECT_EQ(first->getName(), "force_motor_0");
    EXPECT_EQ(first->getUniqueId(), 1);
    EXPECT_EQ(first->getTypeName(), "forceFieldDirectionMotor");
    EXPECT_EQ(second->getUniqueId(), 9) << "the file's id, which motors list";
    EXPECT_EQ(second->getManager(), &back);
    EXPECT_EQ(back.findMotorById(9), second);
    EXPECT_EQ(back.nextFreeId(), 13) << "the kept field's id stays taken";

    // The getters hold the values of the last step, so the curves just read show up only after a
    // reset and a step.
    back.resetAllToTime(0.0f);
    back.runStep();
    EXPECT_FLOAT_EQ(static_cast<forceFieldDirectionMotor*>(first)->getAngle(), 45.0f);
    EXPECT_FLOAT_EQ(second->getRadius(), 7.0f);

    // Saving again writes the fields and the kept one as they were read.
    rapidjson::Document again;
    scenetest::parseSection(scenetest::sectionText(back), again);
    // RapidJSON compares objects member by member regardless of their order, so this checks the
    // content and not the sequence of the fields.
    EXPECT_EQ(again["motors"], doc["motors"]);
}
