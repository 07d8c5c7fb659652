/*
 * Checks a rope of four bones whose last point is held on a keyed pin while gravity pulls the
 * points between. The bones come from the fixture and stay through a test, while a test with
 * several cases clears the manager and installs a new rope for each. Simulation tests step the
 * manager and read the simulated points; keying tests call the motor directly and read the pinX
 * and pinY curves back. The two pin curves are separate, so one may be constant while the other
 * has keys.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ik_chain_fixture.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/framework/force_field_source.h"
#include "motors/framework/mesh_bone_gui_node.h"

using bonerig::keys;

namespace {

// The push grows with the number of ids passed in: none gives zero, one gives 5000 along +y. A
// rope that took up even a single field would leave its pose by far more than rounding.
class everyFieldPushes : public forceFieldSource {
public:
    glm::vec2 sumForceAt(const glm::vec2&, const std::vector<int>& ids) const override
    {
        return glm::vec2(0.0f, 5000.0f) * float(ids.size());
    }
};

// Shared by the ropes of all tests here, so two runs can differ only in their pin, physics mode or
// field ids.
const std::map<std::string, float> kSagging{
    {"stiffness", 10}, {"stretchStiffness", 50}, {"damping", 5}, {"gravityFactor", 1}};

// Four bones of length 1 along +x from the origin.
class PinRopeMotorTest : public iktest::ikChainTest {
protected:
    void SetUp() override { buildStraightChain(4, 1.0f); }

    // Callers pass freshly made curves for each rope. Constants, chain and pin curves are all in
    // place before setupMotor, so the set-up can already work from them.
    meshPinRopePhysicsMotor* installRope(const std::map<std::string, float>& values, basicInterpolator* pinX,
                                         basicInterpolator* pinY)
    {
        auto* motor = new meshPinRopePhysicsMotor();
        // Numbered from the motors already in the manager, so the first rope after deleteAllMotors
        // is rope_1 again.
        motor->setName("rope_" + std::to_string(manager.getMotors().size() + 1));
        motor->setBoneChain(bones);
        setConstants(motor, values);
        motor->setInterpolator("pinX", pinX);
        motor->setInterpolator("pinY", pinY);
        manager.addMotor(motor);
        motor->setupMotor();
        return motor;
    }
};

TEST_F(PinRopeMotorTest, TheRopesEndSitsOnThePinAndThePointBeforeAtItsRestDistance)
{
    meshPinRopePhysicsMotor* rope =
        installRope(kSagging, keys({{0, 4}, {12, 2.5f}}), keys({{0, 0}, {12, -1.5f}}));
    bonetest::poseAtRest(tree.root);
    // The steps are driven by hand instead of through playTo because each frame is checked, so the
    // rest pose and both times have to be set here first.
    manager.setStartTime(0.0f);
    manager.setTime(0.0f);
    float deepest = 0.0f;
    // The pin's last key is at frame 12; the second half of the loop checks that the rope still
    // holds on after the pin's keyed motion is over.
    for (int frame = 0; frame <= 24; ++frame) {
        SCOPED_TRACE(frame);
        manager.runStep();
        const std::vector<glm::vec3>& p = rope->getSimPoints();
        // Read after runStep, because value is what the step left in the curve. The simulated end
        // must equal it exactly, while the bone's end is allowed rounding.
        const glm::vec3 pin(rope->getInterpolator("pinX")->value, rope->getInterpolator("pinY")->value, 0.0f);
        EXPECT_EQ(p.back(), pin);
        EXPECT_NEAR(glm::distance(p[p.size() - 2], p.back()), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(glm::vec3(bones.back()->getWorldEndPt()), pin), 0.0f, 1e-5f);
        EXPECT_EQ(glm::vec2(p.front()), glm::vec2(0, 0));
        deepest = std::min(deepest, p[2].y);
    }
    // The pin stops at (2.5, -1.5), about 2.9 from the root, while the rope is 4 long. The slack
    // of about 1.1 has to hang down, so a point lower than the pin's -1.5 shows that gravity acts.
    EXPECT_LT(deepest, -1.5f) << "the middle sags below the pin";
}

TEST_F(PinRopeMotorTest, NeitherThePhysicsModeNorForceFieldsMoveTheRope)
{
    everyFieldPushes fields;
    manager.setForceFieldManager(&fields);
    std::vector<std::vector<glm::vec3>> runs;
    // Mode 1 runs first and without a field id, which makes runs[0] the reference for the other
    // two.
    for (const int mode : {1, 0, 2}) {
        manager.deleteAllMotors();
        meshPinRopePhysicsMotor* rope = installRope(kSagging, keys({{0, 3}}), keys({{0, -1}}));
        EXPECT_TRUE(rope->usesForceFields());
        rope->setPhysicsMode(mode);
        if (mode != 1) {
            rope->addForceFieldId(7);
        }
        playTo(12);
        runs.push_back(rope->getSimPoints());
    }
    // Compared without tolerance: each new rope has to start from the same state and repeat the
    // same arithmetic.
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);
}

TEST_F(PinRopeMotorTest, NudgesKeyThePinAQuarterUnitAtTheFrame)
{
    // pinX goes from 1 to 5 over 20 frames, so it is 3 at frame 10 and a nudge to the right gives
    // 3.25. With right and up together only x changes: the horizontal direction wins.
    const struct {
        bool left, right, up, down;
        glm::vec2 pin;
    } cases[] = {
        {false, true, false, false, {3.25f, -1}},  {true, false, false, false, {2.75f, -1}},
        {false, false, true, false, {3, -0.75f}},  {false, false, false, true, {3, -1.25f}},
        {false, true, true, false, {3.25f, -1}},   {false, false, false, false, {3, -1}},
    };
    for (const auto& c : cases) {
        manager.deleteAllMotors();
        meshPinRopePhysicsMotor* rope = installRope(kSagging, keys({{0, 1}, {20, 5}}), keys({{0, -1}}));
        rope->nudgeGuiNode(c.left, c.right, c.up, c.down, 10.0f, 1.0f);
        EXPECT_NEAR(rope->getInterpolator("pinX")->valueAtStep(10.0f), c.pin.x, 1e-5f);
        EXPECT_NEAR(rope->getInterpolator("pinY")->valueAtStep(10.0f), c.pin.y, 1e-5f);
    }
    // A constant pin is not nudged.
    manager.deleteAllMotors();
    meshPinRopePhysicsMotor* rope = installRope(kSagging, new constantInterpolator(3), keys({{0, -1}}));
    rope->nudgeGuiNode(false, true, false, false, 10.0f, 1.0f);
    EXPECT_EQ(rope->getInterpolator("pinX")->valueAtStep(10.0f), 3.0f);
}

TEST_F(PinRopeMotorTest, TheHandleKeysThePinCurvesAndShowsKeyedOnes)
{
    meshPinRopePhysicsMotor* rope = installRope(kSagging, new constantInterpolator(3), keys({{0, -1}}));
    ASSERT_EQ(rope->getGuiNodes().size(), 1u);
    meshBoneGuiNode* handle = rope->getGuiNodes()[0];
    EXPECT_EQ(handle->id, 4);
    EXPECT_EQ(handle->boneName, "b4");
    EXPECT_EQ(handle->pos, glm::vec3(4, 0, 0));

    // One handle position is keyed into two kinds of curve: the constant pinX takes 5 as its
    // value, and pinY gets 7 at frame 6.
    handle->pos = glm::vec3(5, 7, 0);
    rope->keyGuiNode(6.0f, 0);
    EXPECT_EQ(static_cast<constantInterpolator*>(rope->getInterpolator("pinX"))->getValue(), 5.0f);
    EXPECT_NEAR(rope->getInterpolator("pinY")->valueAtStep(6.0f), 7.0f, 1e-5f);
    rope->keyGuiNode(6.0f, 1);
    handle->pos = glm::vec3(0.0f);
    // pinY has keys, yet one constant curve is enough for the handle to keep its position.
    rope->syncGuiNodes(6.0f);
    EXPECT_EQ(handle->pos, glm::vec3(0.0f)) << "a constant pin is not shown";

    // Frame 6 is halfway between the keys 2 and 8, which gives x = 5; y = 7 comes from the key set
    // through the handle above.
    rope->setInterpolator("pinX", keys({{0, 2}, {12, 8}}));
    rope->syncGuiNodes(6.0f);
    EXPECT_NEAR(glm::distance(handle->pos, glm::vec3(5, 7, 0)), 0.0f, 1e-4f);
}

TEST_F(PinRopeMotorTest, SamplesKeyThePinAndEmptyListsKeyNothing)
{
    meshPinRopePhysicsMotor* rope = installRope(kSagging, keys({{0, 0}}), keys({{0, 0}}));
    EXPECT_TRUE(rope->acceptsKeySamples());
    EXPECT_EQ(rope->minBoneCount(), 3);
    // An empty list for x also holds back the samples for y: pinY stays at 0 instead of becoming
    // 3.
    rope->setKeysFromSamples({}, {{0, 3}});
    EXPECT_EQ(rope->getInterpolator("pinY")->valueAtStep(0.0f), 0.0f);
    rope->setKeysFromSamples({{0, 1}, {5, 2}}, {{0, 3}});
    EXPECT_NEAR(rope->getInterpolator("pinX")->valueAtStep(5.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(rope->getInterpolator("pinY")->valueAtStep(0.0f), 3.0f, 1e-5f);
}

TEST_F(PinRopeMotorTest, BonesOfNoLengthAndAPinOnTheRopeGiveNoNaN)
{
    // SetUp has already built the straight chain, so it has to go before another is built. The
    // second bone here runs from (1, 0) to (1, 0) and has no direction to normalize.
    clearChain();
    buildChain({{0, 0}, {1, 0}, {1, 0}, {2, 0}});
    // The pin sits where the point before the end starts.
    installRope(kSagging, keys({{0, 1}}), keys({{0, 0}}));
    playTo(24);
    EXPECT_TRUE(allFinite());
}

} // namespace
