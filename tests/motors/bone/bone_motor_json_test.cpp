/*
 * Saves bone motors to JSON, reads them back and checks that the rig still takes the same pose. A
 * clip is played to one frame, written by the manager, rebuilt through the motor factory and
 * played again, so type names, bone ids and curves must between them carry the pose. The JSON
 * tests share the rig and manager of the fixture. The later tests need no rig: they look up motor
 * descriptors in the data exchange registry and read the help texts that motor constructors
 * register.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "bone_rig_fixture.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_free_fk_motor.h"
#include "motors/bone/mesh_move_bounce_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/bone/mesh_scale_bounce_motor.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/motor_property_help.h"
#include "motors/motor_factories.h"

using bonerig::keys;
using ::testing::ElementsAre;

namespace {

class BoneMotorJsonTest : public bonerig::boneRigTest {
protected:
    // A clip using the FK and cycle motor types: r on free FK, k on FK, g cycling, h under g bouncing.
    void buildClip()
    {
        // Hangs h on g's tip at (2, 2) with the next free tag id, 4. The fixture posed the rig
        // before h existed, so it has to be posed at rest again before motors are set up on it.
        h = bonetest::addBone(g, "h", bonerig::pt(2, 2), bonerig::pt(3, 2), 4);
        bonetest::poseAtRest(r);
        meshFreeFKMotor* free = add<meshFreeFKMotor>(r, "motor_1");
        free->setInterpolator("angle", keys({{0, 0}, {6, 45}, {12, -30}}));
        free->setInterpolator("scale", keys({{0, 1}}));
        free->setInterpolator("posX", keys({{0, 0}, {12, 3}}));
        free->setInterpolator("posY", keys({{0, 0}}));
        meshFKMotor* fk = add<meshFKMotor>(k, "motor_2");
        fk->setInterpolator("angle", keys({{0, 10}, {8, 80}}));
        fk->setInterpolator("scale", keys({{0, 1}}));
        fk->setInterpolator("posX", keys({{0, 0}}));
        fk->setInterpolator("posY", keys({{0, 0}, {8, 0.5f}}));
        meshRotateCycleMotor* cycle = add<meshRotateCycleMotor>(g, "motor_3");
        cycle->setInterpolator("startAngle", keys({{0, -90}}));
        cycle->setInterpolator("endAngle", keys({{0, 90}}));
        cycle->setInterpolator("phase", keys({{0, 0}}));
        // The speed changes over the clip, so the cycle's pose depends on all the frames run so
        // far and not just on the last one.
        cycle->setInterpolator("speed", keys({{0, 1}, {10, 5}}));
        meshMoveBounceMotor* bounce = add<meshMoveBounceMotor>(h, "motor_4");
        for (const char* name : {"ampX", "ampY", "speedX", "speedY", "phaseX", "phaseY"}) {
            bounce->setInterpolator(name, keys({{0, 1.5f}}));
        }
    }

    std::vector<glm::vec2> posedEnds(int frame)
    {
        // Rewinds to the rest pose first, then runs frames 0 to 9 for a frame of 9, ten steps in
        // all. Calls before and after a read back therefore start alike.
        playTo(frame);
        return {glm::vec2(r->getWorldEndPt()), glm::vec2(k->getWorldEndPt()), glm::vec2(g->getWorldEndPt()),
                glm::vec2(h->getWorldEndPt())};
    }

    // Null until buildClip has run, so posedEnds must come after it.
    meshBone* h = nullptr;
};

TEST_F(BoneMotorJsonTest, ClipReadBackPosesTheRigAsTheOriginal)
{
    buildClip();
    // Frame 9 falls between the free FK angle keys at 6 and 12 and before the last speed key at
    // 10, so values between keys are compared too.
    const std::vector<glm::vec2> before = posedEnds(9);

    rapidjson::Document saved;
    bonerig::saveMotors(manager, saved);
    const rapidjson::Value& motors = saved["motors"];
    const char* types[] = {"meshFreeFKMotor", "meshFKMotor", "meshRotateCycleMotor", "meshMoveBounceMotor"};
    // Types are matched to members by position, which also pins the saved order to the order in
    // which the motors were added.
    int i = 0;
    for (auto it = motors.MemberBegin(); it != motors.MemberEnd(); ++it, ++i) {
        EXPECT_STREQ(it->value["type"].GetString(), types[i]);
        // Only the base keys: the curves are the whole saved state.
        EXPECT_EQ(it->value.MemberCount(), 5u) << types[i];
    }
    EXPECT_EQ(motors["motor_1"]["interpolators"].MemberCount(), 4u);

    manager.dataReadBack(saved, saved, r->getAllChildren(), meshBoneUtil::createBonesMotor);
    // Four and not eight: the motors read back replace those the manager held.
    ASSERT_EQ(manager.getMotors().size(), 4u);
    // The saved bone id leads back to the same bone object, found among the root and its
    // descendants.
    EXPECT_THAT(manager.findMotorByName("motor_4")->getBones(), ElementsAre(h));
    const std::vector<glm::vec2> after = posedEnds(9);
    for (size_t b = 0; b < before.size(); ++b) {
        EXPECT_NEAR(glm::distance(before[b], after[b]), 0.0f, 1e-5f) << b;
    }
    // (3, 2) is where h ends at rest. Without this check, two plays that both left the rig still
    // would pass.
    EXPECT_GT(glm::distance(before[3], glm::vec2(3, 2)), 0.1f) << "the clip moved the rig";
}

TEST_F(BoneMotorJsonTest, ScaleBounceSavesUnderTheBaseNameWhichReadingRefuses)
{
    add<meshScaleBounceMotor>(k, "motor_1");
    rapidjson::Document saved;
    bonerig::saveMotors(manager, saved);
    EXPECT_STREQ(saved["motors"]["motor_1"]["type"].GetString(), "meshBonesMotor");

    // The factory makes no motor for the base name, and the motor that was there before the read
    // is gone as well, so the manager ends up empty.
    manager.dataReadBack(saved, saved, r->getAllChildren(), meshBoneUtil::createBonesMotor);
    EXPECT_TRUE(manager.getMotors().empty());
}

TEST(BoneMotorDescriptors, NameTheMotorTypesAndBindTheirMotors)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    struct expected {
        const char* type;
        const char* display;
        const char* description;
    };
    const expected rows[] = {
        {"meshFKMotor", "FK Motor", "Set orientation of bone manually using FK."},
        {"meshFreeFKMotor", "Free FK Motor", "Set transform of bone manually using FK in World Space."},
        {"meshMoveBounceMotor", "Move Bounce Motor", "Oscillates bones in x and y directions."},
        {"meshRotateCycleMotor", "Rotate Cycle Motor", "An oscillating bone rotating motor."},
    };
    for (const expected& row : rows) {
        dataExchangeWorker* worker = dataExchangeWorker::findWorker(registry, row.type);
        ASSERT_NE(worker, nullptr) << row.type;
        EXPECT_EQ(worker->getCategory(), "boneMotor");
        EXPECT_EQ(worker->getDisplayName(), row.display);
        EXPECT_EQ(worker->getDescription(), row.description);
        EXPECT_TRUE(worker->getAttributes().empty());
    }
    // The scale bounce motor has no descriptor, although the class itself can be constructed and
    // added to a manager.
    EXPECT_EQ(dataExchangeWorker::findWorker(registry, "meshScaleBounceMotor"), nullptr);

    meshFreeFKMotor motor;
    motor.setName("motor_7");
    // Looks up the worker by the motor's type and binds it to this motor, which is why it can then
    // report the name motor_7.
    dataExchangeWorker* bound = dataExchangeWorker::findWorkerForNode(registry, &motor);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->getTypeName(), "meshFreeFKMotor");
    EXPECT_EQ(bound->getNodeName(), "motor_7");
    EXPECT_TRUE(bound->getProperties().empty());
    // An angle is a curve on this motor and not an exchange property, so setting it here is
    // refused.
    EXPECT_FALSE(bound->setProperty(dataExchangeConstant(2, "angle")));
}

TEST(BoneMotorHelp, ConstructorsRegisterTheirCurvesHelp)
{
    // These objects are only built for the side effect of their constructors, which register the
    // help looked up below.
    const meshFKMotor fk;
    const meshFreeFKMotor free;
    const meshRotateCycleMotor cycle;
    const meshMoveBounceMotor bounce;
    const meshScaleBounceMotor scale;

    EXPECT_EQ(getMotorPropertyHelpHtml("meshFKMotor", "angle"),
              "<h3>meshFKMotor: angle</h3><p>The orientation of the bone in degrees<br><b>Valid Values:</b> "
              "-360 to 360.</p>");
    struct helpRow {
        const char* type;
        const char* curve;
        const char* text;
    };
    // An empty text means that the curve has no help under that type, as with the pivot of the
    // rotate cycle.
    const helpRow rows[] = {
        {"meshFreeFKMotor", "posY", "The Y position of the bone"},
        {"meshFKMotor", "scale", ""},
        {"meshRotateCycleMotor", "phase",
         "Determines how the rotation animation state is started. This is an offset value."},
        {"meshRotateCycleMotor", "pivotX", ""},
        {"meshMoveBounceMotor", "ampX",
         "Amplitude of the bounce in the X direction. Multiplier on the MinX and MaxX range."},
        {"meshMoveBounceMotor", "speedY", "Determines how quickly the target bounces in the Y direction"},
        {"meshScaleBounceMotor", "scale", ""},
    };
    for (const helpRow& row : rows) {
        EXPECT_EQ(getMotorPropertyHelpText(row.type, row.curve), row.text) << row.type << " " << row.curve;
    }
    // The > sign in the help text goes into the HTML as it is, without escaping.
    EXPECT_EQ(getMotorPropertyHelpHtml("meshRotateCycleMotor", "endAngle"),
              "<h3>meshRotateCycleMotor: endAngle</h3><p>Determines the ending angle of rotation in degrees"
              "<br><b>Valid Values:</b> -360 to 360. Make sure endAngle > startAngle.</p>");
}

} // namespace
