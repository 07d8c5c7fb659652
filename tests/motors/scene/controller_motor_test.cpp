/*
 * Checks how a controller turns its handle position into one weight per shape point and blends the
 * poses stored on those points. The shared clip holds a bone motor, a deform motor and a
 * controller manager linked to both. A pose captures the curve values of the listed motors, and a
 * controller step installs the blend as an override, which the motors' update callbacks receive in
 * place of the curve's own value. A step therefore has to run before the motor's curve update. The
 * JSON tests reload controllers whose motor ids are written as motor names, and also feed in
 * damaged data.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "section_text.h"
#include "support/report_capture.h"

using glm::vec2;

namespace {

// A fatal ASSERT in a helper returns from the helper alone, so the calling test runs on after a
// size mismatch. The size check comes first because the loop indexes got by the length of want.
void expectWeights(const std::vector<float>& got, const std::vector<float>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " weight " << i;
}

// Places the handle at (x, y) by keying the two position curves at time 0, then brings the weights
// up to date. The casts hold only while the default posX and posY curves are spline curves.
void setControl(meshControllerMotor& c, float x, float y)
{
    c.makeDefaultInterpolators(0.0f);
    static_cast<bezierPathSplineInterpolator*>(c.getInterpolator("posX"))->setKey(0.0f, x);
    static_cast<bezierPathSplineInterpolator*>(c.getInterpolator("posY"))->setKey(0.0f, y);
    for (const char* name : {"posX", "posY"})
        static_cast<bezierPathSplineInterpolator*>(c.getInterpolator(name))->rebuildCurve();
    // computeWeights takes no position, so the curves have to be evaluated at time 0 before it
    // runs. Called earlier, it would not see the handle position just keyed.
    c.resetAllToTime(0.0f);
    c.updateInterpolators();
    c.computeWeights();
}

// Sets the key at time 0 and rebuilds the curve, so that a pose captured next at time 0 takes the
// new value. The motor must already have a spline curve of that name, as the lookup is not
// checked.
void keyCurve(interpolatorManager& motor, const std::string& name, float value)
{
    auto* curve = static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
    curve->setKey(0.0f, value);
    curve->rebuildCurve();
}

// A clip with one bone motor ("rot" keyed at 10) and one deform motor ("dx" keyed at 1), and
// the controller manager linked to both.
struct controlledClip {
    // Builds the motors on the heap and hands them to their managers, keeping plain pointers for
    // the tests. The rot callback captures this, so a clip must stay where it was built: a copy's
    // motors would still write to the first clip's seenRot.
    controlledClip()
    {
        bone = new meshBonesMotor();
        bone->setName("motor_1");
        bone->setInterpolator("rot", new bezierPathSplineInterpolator(0.0f, 10.0f));
        bone->updateCallbacks["rot"] = [this](basicInterpolator* c) { seenRot = c->value; };
        bones.addMotor(bone);
        deform = new meshDeformMotor();
        deform->setName("mesh_motor_1");
        deform->setInterpolator("dx", new bezierPathSplineInterpolator(0.0f, 1.0f));
        deforms.addMotor(deform);
        controllers.setMotorManagers(&bones, &deforms);
    }

    // A line controller of two points with a pose of "rot" at each end: 10 on 0, 30 on 1.
    meshControllerMotor* addLineController(float controlX, bool active)
    {
        // Captures both poses from the one rot curve by rekeying it before each capture. With the
        // handle at 0 on a line from -10 to 10, both weights are 0.5 and the blend is 0.5 x 10 +
        // 0.5 x 30 = 20.
        auto* c = new meshControllerMotor();
        c->setName(controllers.makeUniqueName());
        controllers.addMotor(c);
        c->setShapeType(meshControllerMotor::shapeLine);
        // The ids are listed before the poses are captured. A pose taken earlier would hold no
        // values for the bone motor, which validatePoses reports as a mismatch.
        c->addBoneMotorId(bone->id);
        c->addDeformMotorId(deform->id);
        keyCurve(*bone, "rot", 10.0f);
        EXPECT_TRUE(c->addNodeSamplePose(0, "low", 0.0f));
        keyCurve(*bone, "rot", 30.0f);
        EXPECT_TRUE(c->addNodeSamplePose(1, "high", 0.0f));
        // Leaves the curve on a value that differs from both poses and from their midpoint, so a
        // result of 5 shows that no override was applied.
        keyCurve(*bone, "rot", 5.0f);
        setControl(*c, controlX, 0.0f);
        c->setActiveFlag(active);
        return c;
    }

    // One baked frame: controllers first, then the bone motor's curve update.
    float bakeRot()
    {
        // The controller step installs the override that the bone update then passes to the
        // callback. In the opposite order seenRot would miss the blend of this step.
        controllers.resetAllToTime(0.0f);
        bone->resetAllToTime(0.0f);
        controllers.runStep();
        bone->updateInterpolators();
        return seenRot;
    }

    // Members are destroyed in reverse order, so the controller manager, which was given pointers
    // to the two managers above it, goes before them.
    meshBonesMotorManager bones;
    meshDeformMotorManager deforms;
    meshControllerMotorManager controllers;
    meshBonesMotor* bone = nullptr;
    meshDeformMotor* deform = nullptr;
    float seenRot = -1.0f;
};

} // namespace

// The ring has a radius of 10 and starts on the positive x axis, a quarter turn between points:
// (10, 0), (0, 10), (-10, 0) and so on. A handle outside is pulled back to the ring, so (30, 0)
// weighs like (10, 0).
TEST(ControllerMotor, PolygonAndLineWeights)
{
    meshControllerMotor square;
    square.setShapeType(meshControllerMotor::shapePolygon);
    square.setShapePointCount(4);
    ASSERT_EQ(square.getShapePointCount(), 4);
    EXPECT_NEAR(square.getShapePoint(1).x, 0.0f, 1e-5f);
    EXPECT_NEAR(square.getShapePoint(1).y, 10.0f, 1e-5f);
    EXPECT_NEAR(square.getShapePoint(2).x, -10.0f, 1e-5f);
    setControl(square, 10, 0);
    expectWeights(square.getWeights(), {1, 0, 0, 0}, "on a ring point");
    setControl(square, 30, 0);
    expectWeights(square.getWeights(), {1, 0, 0, 0}, "clamped onto the ring");

    // The rest point is appended in the centre at index 4, so the ring points keep their indices.
    // It counts as a shape point but not as a vertex.
    square.setHasRestPoint(true);
    ASSERT_EQ(square.getShapePointCount(), 5);
    EXPECT_EQ(square.getVertexCount(), 4);
    EXPECT_EQ(square.getShapePoint(4), vec2(0, 0));
    setControl(square, 0, 0);
    expectWeights(square.getWeights(), {0, 0, 0, 0, 1}, "at the rest point");
    // The handle is sqrt(50) = 7.07 from the centre of a ring of radius 10, so the rest point
    // keeps about 1 - 0.707 = 0.293.
    setControl(square, 5, 5);
    EXPECT_NEAR(square.getWeights()[4], 1.0f - std::sqrt(50.0f) / 10.0f, 1e-4f);

    meshControllerMotor line;
    line.setShapeType(meshControllerMotor::shapeLine);
    line.setShapePointCount(3);
    // The three points lie at x = -10, 0 and 10. A handle at -5 is halfway between the first two,
    // 20 is clamped to the last point, and y has no effect on a line.
    const std::vector<std::pair<vec2, std::vector<float>>> cases{
        {{-5, 0}, {0.5f, 0.5f, 0}}, {{20, 0}, {0, 0, 1}}, {{0, 0}, {0, 1, 0}}, {{-5, 40}, {0.5f, 0.5f, 0}}};
    for (const auto& [control, want] : cases)
        setControl(line, control.x, control.y), expectWeights(line.getWeights(), want, "line");

    line.setShapePointCount(20);
    EXPECT_EQ(line.getShapePointCount(), 12);
    line.setShapePointCount(1);
    EXPECT_EQ(line.getShapePointCount(), 2);
    // The rest point goes first because it would be counted as one more point. A polygon then
    // stops at 3 points, where the line above stops at 2.
    square.setHasRestPoint(false);
    square.setShapePointCount(1);
    EXPECT_EQ(square.getShapePointCount(), 3);
}

TEST(ControllerMotor, PosesOnShapePoints)
{
    controlledClip clip;
    meshControllerMotor* c = new meshControllerMotor();
    clip.controllers.addMotor(c);
    c->setShapePointCount(5);
    EXPECT_TRUE(c->addNodeSamplePose(3, "a", 0.0f));
    EXPECT_FALSE(c->addNodeSamplePose(3, "b", 0.0f)) << "occupied";
    // The point is free but the name is taken, so the pose is added under a generated name,
    // pose_0. An occupied point, as above, refuses the pose instead.
    EXPECT_TRUE(c->addNodeSamplePose(4, "a", 0.0f));
    EXPECT_EQ(c->getPoseNames(), (std::vector<std::string>{"a", "pose_0"}));
    // The poses now stand on points 3 (a), 4 (pose_0) and 0 (z), with points 1 and 2 free.
    EXPECT_TRUE(c->addNodeSamplePose(0, "z", 0.0f));

    // Shifting: onto a free point it moves, onto a taken one they exchange, past the end it wraps.
    meshControllerMotor::nodePose* a = c->findPoseByName("a");
    c->shiftPoseVertex(a, 1);
    EXPECT_EQ(c->getPoseVertex(a), 4);
    EXPECT_EQ(c->getPoseVertex(c->findPoseByName("pose_0")), 3);
    // From point 4 of 5 the next index is 5, which wraps to 0. That point holds z, so z takes over
    // point 4.
    c->shiftPoseVertex(a, 1);
    EXPECT_EQ(c->getPoseVertex(a), 0);
    EXPECT_EQ(c->getPoseVertex(c->findPoseByName("z")), 4);

    // Points 3 and 4 vanish with the smaller shape. Their poses stay in the controller with the
    // vertex -1, while a keeps point 0.
    c->setShapePointCount(3);
    EXPECT_EQ(c->getPoseVertex(c->findPoseByName("pose_0")), -1);
    EXPECT_EQ(c->getPoseVertex(c->findPoseByName("z")), -1);
    EXPECT_EQ(c->getPoseVertex(a), 0);
    std::string message;
    // Both pose_0 and z lack a vertex, but the message names just the first of them.
    EXPECT_FALSE(c->validatePoses(message));
    EXPECT_EQ(message, "pose_0 is not assigned to a vertex.");

    // A name in use is refused even when it is the pose's own.
    EXPECT_FALSE(c->renamePose(a, "z"));
    EXPECT_FALSE(c->renamePose(a, "a"));
    EXPECT_TRUE(c->renamePose(a, "b"));
    EXPECT_TRUE(c->removePose("z"));
    EXPECT_FALSE(c->removePose("z"));
    // pose_0 still has no vertex, yet the mismatch in b is what gets reported: b was captured
    // before the bone motor was listed and holds no values for it.
    c->addBoneMotorId(clip.bone->id);
    EXPECT_FALSE(c->validatePoses(message));
    EXPECT_EQ(message, "b has motors that do not match available motors.");
}

TEST(ControllerMotorManager, OverridesBlendTheListedMotors)
{
    controlledClip clip;
    EXPECT_EQ(clip.controllers.makeUniqueName(), "mesh_controller_0");
    meshControllerMotor* c = clip.addLineController(0.0f, true);
    EXPECT_EQ(clip.controllers.makeUniqueName(), "mesh_controller_1");
    EXPECT_EQ(clip.controllers.findMotorOverridingBoneMotor(clip.bone->id), c);
    // Bone and deform ids are looked up in separate lists, so the bone motor's id finds nothing
    // here.
    EXPECT_EQ(clip.controllers.findMotorOverridingDeformMotor(clip.bone->id), nullptr);
    EXPECT_FLOAT_EQ(clip.bakeRot(), 20.0f) << "halfway between the poses";
    EXPECT_FLOAT_EQ(clip.bone->getInterpolator("rot")->value, 5.0f) << "the curve keeps its own value";

    // Deform curves blend too; a curve no pose captured reads 0 while the controller is active.
    float dx = -1.0f;
    float dy = -1.0f;
    // The curve is added after both poses were captured, so neither holds a value for it and the
    // blend gives 0, not the keyed 7.
    clip.deform->setInterpolator("dy", new bezierPathSplineInterpolator(0.0f, 7.0f));
    clip.deform->updateCallbacks["dx"] = [&](basicInterpolator* curve) { dx = curve->value; };
    clip.deform->updateCallbacks["dy"] = [&](basicInterpolator* curve) { dy = curve->value; };
    // No controller step is needed here: the one inside bakeRot already installed the override on
    // the deform motor, and it also reaches curves and callbacks added since.
    clip.deform->updateInterpolators();
    EXPECT_FLOAT_EQ(dx, 1.0f);
    EXPECT_FLOAT_EQ(dy, 0.0f);

    // A later controller listing the same motor wins; an inactive one clears the override.
    meshControllerMotor* later = clip.addLineController(10.0f, true);
    EXPECT_FLOAT_EQ(clip.bakeRot(), 30.0f);
    // The first controller is still active and would give 20, but the later one is stepped after
    // it and clears the override, so the curve's own 5 comes through.
    later->setActiveFlag(false);
    EXPECT_FLOAT_EQ(clip.bakeRot(), 5.0f);
    later->setActiveFlag(true);

    // Three shape points, poses on the first two: the handle on a pose gives it, between the
    // poses their blend, on the empty point 0.
    later->setShapePointCount(3);
    // The points now lie at -10, 0 and 10, with 10 and 30 on the first two. Weights on the empty
    // point are not shared out among the others: a handle at 5 gives 0.5 x 30 + 0.5 x 0 = 15.
    const struct {
        float handle;
        float rot;
    } handles[] = {{-10.0f, 10.0f}, {0.0f, 30.0f}, {-5.0f, 20.0f}, {5.0f, 15.0f}, {10.0f, 0.0f}};
    for (const auto& h : handles) {
        setControl(*later, h.handle, 0.0f);
        EXPECT_FLOAT_EQ(clip.bakeRot(), h.rot) << "the handle at " << h.handle;
    }

    // A deleted controller's installed override is never called.
    clip.controllers.removeMotor(later);
    delete later;
    // The bone curve is updated without a controller step, because the first controller is still
    // active and would install its own blend over the curve.
    clip.bone->resetAllToTime(0.0f);
    clip.bone->updateInterpolators();
    EXPECT_FLOAT_EQ(clip.seenRot, 5.0f);
}

TEST(ControllerMotorManagerJson, MotorsAreSavedByName)
{
    controlledClip clip;
    meshControllerMotor* c = clip.addLineController(0.0f, true);
    c->setHasRestPoint(true);
    clip.controllers.setName("walk");

    controlledClip other; // the same clip loaded again: new motors, new ids
    scenetest::roundTrip(clip.controllers, other.controllers);
    ASSERT_EQ(other.controllers.getMotors().size(), 1u);
    meshControllerMotor* read = other.controllers.getMotors()[0];
    EXPECT_EQ(read->getName(), "mesh_controller_0");
    EXPECT_EQ(read->getShapeType(), meshControllerMotor::shapeLine);
    EXPECT_TRUE(read->getHasRestPoint());
    EXPECT_TRUE(read->isActive());
    EXPECT_EQ(read->getBoneMotorIds(), (std::set<int>{other.bone->id}));
    EXPECT_EQ(read->getDeformMotorIds(), (std::set<int>{other.deform->id}));
    ASSERT_EQ(read->getPoses().size(), 2u);
    EXPECT_EQ(read->getPoses()[1].first, 1);
    EXPECT_FLOAT_EQ(read->getPoses()[1].second.boneValues.at(other.bone->id).at("rot"), 30.0f);
    // The reloaded clip's own curve is keyed at 10, so 20 can only come from the blend of the
    // poses that were read.
    EXPECT_FLOAT_EQ(other.bakeRot(), 20.0f);

    // Renaming the bone motor between saving and loading drops it from poses and ids.
    controlledClip renamed;
    renamed.bone->setName("motor_9");
    scenetest::roundTrip(clip.controllers, renamed.controllers);
    read = renamed.controllers.getMotors()[0];
    EXPECT_TRUE(read->getBoneMotorIds().empty());
    EXPECT_TRUE(read->getPoses()[0].second.boneValues.empty());

    // A listed id whose motor is gone writes the whole list empty.
    c->addBoneMotorId(9999);
    rapidjson::Document doc;
    scenetest::parseSection(scenetest::sectionText(clip.controllers), doc);
    EXPECT_TRUE(doc["motors"]["mesh_controller_0"]["bone_motors_ids"].Empty());
    EXPECT_EQ(doc["motors"]["mesh_controller_0"]["mesh_motors_ids"].Size(), 1u);
}

TEST(ControllerMotorManagerJson, ShapeCountAndDamagedPosesAsStored)
{
    // The poses hold three entries: a pair on point 2, a bare string, and a pair on point 25 of a
    // shape with 20 points.
    controlledClip clip;
    const std::string text =
        R"({"motors":{"c":{"name":"c","type":"meshControllerMotor","shape_type":0,"shape_pts_num":20,)"
        R"("has_rest_pt":false,"is_active":false,"motors_poses":[[2,{"name":"p","is_rest_pt":true,)"
        R"("bone_motors_map":{"motor_1":{"rot":4}},"mesh_motors_map":{}}],"junk",[25,{"name":"q"}]],)"
        R"("bone_motors_ids":["motor_1","gone"],"mesh_motors_ids":[]}}})";
    rapidjson::Document doc;
    scenetest::parseSection(text, doc);
    tvk::test::captureReports();
    clip.controllers.dataReadBack(doc, doc);
    EXPECT_NE(tvk::test::takeReports().find("is not a pair"), std::string::npos);
    meshControllerMotor* c = clip.controllers.getMotors()[0];
    EXPECT_EQ(c->getShapePointCount(), 20) << "the limit of 12 is the editor's";
    // The bare string is reported and dropped without stopping the read, so the pose after it
    // still arrives.
    ASSERT_EQ(c->getPoses().size(), 2u);
    EXPECT_EQ(c->getPoses()[0].first, 2);
    EXPECT_TRUE(c->getPoses()[0].second.is_rest_pt);
    EXPECT_EQ(c->getPoses()[1].first, -1) << "25 lies outside the shape";
    // Reading drops just the unknown name and keeps the rest, unlike writing, where one missing
    // motor empties the whole list.
    EXPECT_EQ(c->getBoneMotorIds(), (std::set<int>{clip.bone->id}));
}

TEST(ControllerMotorManagerJson, AStoredShapeCountBeyondAnyShapeIsBoundedAsDamage)
{
    controlledClip clip;
    // The count still fits a 32-bit int, so it reads as a proper number and has to be bounded by
    // value before points are made from it.
    const std::string text = R"({"motors":{"c":{"name":"c","type":"meshControllerMotor","shape_type":0,)"
                             R"("shape_pts_num":2000000000,"has_rest_pt":false}}})";
    rapidjson::Document doc;
    scenetest::parseSection(text, doc);
    // The watch is created before the read so that it is in place when the damage is noted.
    dataExSerialize::damageWatch watch;
    tvk::test::captureReports();
    clip.controllers.dataReadBack(doc, doc);
    EXPECT_NE(tvk::test::takeReports().find("stores 2000000000 shape points"), std::string::npos);
    EXPECT_TRUE(watch.damaged());
    ASSERT_EQ(clip.controllers.getMotors().size(), 1u);
    EXPECT_EQ(clip.controllers.getMotors()[0]->getShapePointCount(), meshControllerMotor::kMaxStoredShapePoints);
}
