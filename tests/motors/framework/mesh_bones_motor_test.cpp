/*
 * Exercises a bone-chain motor on small hand-built rigs whose expected coordinates can be worked
 * out on paper. Most cases follow the same path: build bones parent to child, pose them at rest,
 * hand a chain to the motor, run setupMotor() to derive path and offsets, then change the path and
 * write it back to the bones. The order matters, because path and offsets are taken from the pose
 * the bones have at setup. Later cases cover curves, force field ids, handle ownership and the
 * JSON form, where bones are stored as ids and looked up again in a rig's bone list.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "bone_motor_fixture.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "support/assertion_capture.h"
#include "support/report_capture.h"

using bonetest::addBone;
using bonetest::poseAtRest;
using bonetest::pt;
using bonetest::testBendMotor;
using ::testing::ElementsAre;

namespace {

// Reaches the chain geometry the base keeps for its subclasses.
class probeMotor : public testBendMotor {
public:
    using testBendMotor::testBendMotor;
    // Filled by setupMotor(); right after it, the rest path equals the current path.
    const std::vector<glm::vec3>& getRestPath() const { return restPath; }
    const std::vector<std::pair<meshBonesNodeUV, meshBonesNodeUV>>& getOffsets() const { return boneOffsets; }
    float getPathLength() const { return pathLength; }
    const std::vector<float>& getPathParams() const { return pathParams; }
    // Returned as a mutable reference so that a test can move a control point and then lay the
    // path along the changed curve.
    std::vector<glm::vec3>& getCurveControls() { return curveControls; }
};

// Takes the four-component points that bones return; only x and y are compared, so a wrong z or w
// would go unnoticed here.
void expectPoint(const glm::vec4& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

// Same check for the three-component points of paths and curve controls; z needs its own
// expectation where it matters.
void expectPoint(const glm::vec3& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

// u is the distance along a path segment from its start and v the distance across it, positive to
// the left, both in world units rather than fractions.
void expectUV(const meshBonesNodeUV& uv, float u, float v)
{
    EXPECT_NEAR(uv.u, u, 1e-4f);
    EXPECT_NEAR(uv.v, v, 1e-4f);
}

TEST(MeshBonesMotor, SingleBoneChainPathIsTheBoneItself)
{
    // The bone spans 3 by 4 units, so its length is 5. That number comes back below as the u of
    // the end offset and as the path length.
    rigtest::boneTree tree(addBone(nullptr, "a", pt(1, 1), pt(4, 5), 1));
    probeMotor motor;
    ASSERT_TRUE(motor.setBoneChain({tree.root}));
    motor.setupMotor();

    ASSERT_EQ(motor.getPath().size(), 2u);
    expectPoint(motor.getPath()[0], 1, 1);
    expectPoint(motor.getPath()[1], 4, 5);
    ASSERT_EQ(motor.getOffsets().size(), 1u);
    expectUV(motor.getOffsets()[0].first, 0, 0);
    expectUV(motor.getOffsets()[0].second, 5, 0);
    EXPECT_NEAR(motor.getPathLength(), 5.0f, 1e-5f);
    // The first bone of a chain is not an inner one, so a chain of one has no inner names.
    EXPECT_TRUE(motor.getInnerBoneNames().empty());
}

TEST(MeshBonesMotor, JointGapPutsThePathPointInItsMiddleAndOffsetsRestoreTheRestPose)
{
    meshBone* a = addBone(nullptr, "a", pt(0, 0), pt(2, 0), 1);
    rigtest::boneTree tree(a);
    // b starts one unit to the right of a's end at (2, 0), so the joint point falls at (2.5, 0)
    // and neither bone touches it.
    meshBone* b = addBone(a, "b", pt(3, 0), pt(3, 2), 2);
    poseAtRest(a);

    probeMotor motor;
    ASSERT_TRUE(motor.setBoneChain({a, b}));
    motor.setupMotor();

    ASSERT_EQ(motor.getPath().size(), 3u);
    expectPoint(motor.getPath()[1], 2.5f, 0);
    EXPECT_EQ(motor.getRestPath(), motor.getPath());
    expectUV(motor.getOffsets()[0].first, 0, 0);
    // a's segment now runs to 2.5, yet a itself ends 2 units along it; the offset records the
    // bone, not the segment.
    expectUV(motor.getOffsets()[0].second, 2, 0);
    // b starts half a unit before the joint point along its tilted segment, to its right.
    const glm::vec2 u = glm::normalize(glm::vec2(0.5f, 2.0f));
    // The segment direction is about (0.243, 0.970). Projecting the half unit from the joint to
    // b's start gives 0.121 along and -0.485 across, negative because b lies to the right.
    expectUV(motor.getOffsets()[1].first, 0.5f * u.x, -0.5f * u.y);
    // The segments are 2.5 and the diagonal from (2.5, 0) to (3, 2), whose length is sqrt(0.25 +
    // 4), about 2.062.
    EXPECT_NEAR(motor.getPathLength(), 2.5f + std::sqrt(4.25f), 1e-5f);
    EXPECT_THAT(motor.getInnerBoneNames(), ::testing::UnorderedElementsAre("b"));

    // One point of each bone is scrambled first, so the rest pose can only come back from the path
    // and the offsets, not from what the bones still hold.
    a->setWorldStartPt(pt(9, 9));
    b->setWorldEndPt(pt(-9, 9));
    motor.setBonesFromChainOffsets();
    expectPoint(a->getWorldStartPt(), 0, 0);
    expectPoint(a->getWorldEndPt(), 2, 0);
    expectPoint(b->getWorldStartPt(), 3, 0);
    expectPoint(b->getWorldEndPt(), 3, 2);
}

TEST(MeshBonesMotor, ChainMustBeUnbrokenParentToChild)
{
    meshBone* a = addBone(nullptr, "a", pt(0, 0), pt(1, 0), 1);
    rigtest::boneTree tree(a);
    meshBone* b = addBone(a, "b", pt(1, 0), pt(2, 0), 2);
    meshBone* c = addBone(b, "c", pt(2, 0), pt(3, 0), 3);

    testBendMotor motor;
    ASSERT_TRUE(motor.setBoneChain({a, b}));
    tvk::test::captureReports();
    // c is a grandchild of a, so leaving out b breaks the sequence. The next call has the right
    // bones in the wrong order; each refusal reports one line.
    EXPECT_FALSE(motor.setBoneChain({a, c}));
    EXPECT_FALSE(meshBonesMotor::addBones({b, a}));
    EXPECT_EQ(tvk::test::takeReports(), "meshBonesMotor::addBones() - ERROR! Not child of sequence!\n"
                                        "meshBonesMotor::addBones() - ERROR! Not child of sequence!\n");
    EXPECT_THAT(motor.getBones(), ElementsAre(a, b)) << "a refused chain leaves the old one";
    // With one bone or none there is no parent and child pair to compare, so the check passes.
    EXPECT_TRUE(meshBonesMotor::addBones({c}));
    EXPECT_TRUE(meshBonesMotor::addBones({}));
}

// The chain is checked when it is set; a rig edited under the motor afterwards breaks what
// posing relies on, and that is asserted rather than posed wrongly.
TEST(MeshBonesMotor, PosingAChainTheRigNoLongerHoldsIsAnAssertion)
{
    meshBone* a = addBone(nullptr, "a", pt(0, 0), pt(1, 0), 1);
    rigtest::boneTree tree(a);
    meshBone* b = addBone(a, "b", pt(1, 0), pt(2, 0), 2);
    poseAtRest(a);

    testBendMotor motor;
    ASSERT_TRUE(motor.setBoneChain({a, b}));
    motor.setupMotor();
    // Shows that the intact chain poses without an assertion, so the throw further down can be put
    // down to the edit.
    EXPECT_NO_THROW(motor.applyBoneTransforms());

    TVK_SKIP_WITHOUT_ASSERTIONS();
    // b is taken off a without the motor hearing of it.
    a->getChildren().clear();
    // While this object is in scope a failed assertion arrives as an exception, which lets
    // EXPECT_THROW see it.
    tvk::test::assertionsThrow throwing;
    tvk::test::captureReports();
    EXPECT_THROW(motor.applyBoneTransforms(), tvk::test::assertionFailure);
    // The captured text is taken and dropped, so that it does not remain for a later capture.
    tvk::test::takeReports();
    // The tree was given only a, so b is hung back on it to make the rig whole before the test
    // ends.
    a->getChildren().push_back(b);
}

TEST(MeshBonesMotor, BendingTheChainCarriesSideBranchesButNotTheChainItself)
{
    // a -> b is the chain; d hangs off a and c off b, each outside the chain.
    meshBone* a = addBone(nullptr, "a", pt(0, 0), pt(2, 0), 1);
    rigtest::boneTree tree(a);
    meshBone* b = addBone(a, "b", pt(2, 0), pt(4, 0), 2);
    meshBone* c = addBone(b, "c", pt(4, 0), pt(4, 1), 3);
    meshBone* d = addBone(a, "d", pt(2, 0), pt(2, -1), 4);
    poseAtRest(a);

    testBendMotor motor;
    ASSERT_TRUE(motor.setBoneChain({a, b}));
    motor.setupMotor();
    // A quarter turn about the chain start sends (x, y) to (-y, x). The path (0, 0), (2, 0), (4,
    // 0) becomes (0, 0), (0, 2), (0, 4), and the side bones turn with the bone they hang from: d's
    // end (2, -1) goes to (1, 2) and c's end (4, 1) to (-1, 4).
    motor.bend = 90.0f;
    motor.runMotor();
    motor.applyBoneTransforms();

    expectPoint(a->getWorldEndPt(), 0, 2);
    expectPoint(b->getWorldStartPt(), 0, 2);
    expectPoint(b->getWorldEndPt(), 0, 4);
    expectPoint(d->getWorldStartPt(), 0, 2);
    expectPoint(d->getWorldEndPt(), 1, 2);
    expectPoint(c->getWorldStartPt(), 0, 4);
    expectPoint(c->getWorldEndPt(), -1, 4);

    // The frames handed down now match the new pose: a second pass moves nothing.
    motor.applyBoneTransforms();
    expectPoint(c->getWorldEndPt(), -1, 4);
    expectPoint(d->getWorldEndPt(), 1, 2);
}

TEST(MeshBonesMotor, InstallConditionsAgainstABoneList)
{
    std::vector<meshBone*> chain;
    meshBone* root = addBone(nullptr, "b1", pt(0, 0), pt(1, 0), 1);
    rigtest::boneTree tree(root);
    chain.push_back(root);
    for (int i = 2; i <= 5; ++i) {
        chain.push_back(addBone(chain.back(), "b" + std::to_string(i), pt(i - 1, 0), pt(i, 0), i));
    }
    meshBone *b1 = chain[0], *b2 = chain[1], *b3 = chain[2], *b4 = chain[3], *b5 = chain[4];

    testBendMotor motor; // holds b2, b3, b4
    ASSERT_TRUE(motor.setBoneChain({b2, b3, b4}));
    struct Case {
        std::vector<meshBone*> list;
        // As the cases show: 0 shares no bone with the motor, 1 holds all its bones in any order,
        // 2 covers part of it but starts at its first or ends at its last bone, 3 is any other
        // overlap. {b4, b5} gives 3 because b4 is the motor's last bone but the list's first.
        int condition;
    };
    const Case cases[] = {
        {{b1, b5}, 0},     {{b2, b3, b4}, 1}, {{b1, b2, b3, b4, b5}, 1},
        {{b4, b3, b2}, 1}, {{b2, b3}, 2}, // starts at the motor's first bone
        {{b3, b4}, 2},                    // ends at its last
        {{b4, b3}, 3},                    // the ends are taken in the caller's order
        {{b4, b5}, 3},     {{b3}, 3},         {{b1, b2}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(motor.getInstallCondition(c.list), c.condition) << c.list.size() << " bones";
    }
    // Covered means that each bone of the motor is in the list; order does not count, and a
    // partial list fails.
    EXPECT_TRUE(motor.isCoveredByBones({b4, b3, b2}));
    EXPECT_FALSE(motor.isCoveredByBones({b2, b3}));
    EXPECT_FALSE(motor.isCoveredByBones({}));
    // A motor without bones has nothing left to cover, so even the empty list covers it.
    EXPECT_TRUE(testBendMotor().isCoveredByBones({}));
    EXPECT_TRUE(motor.hasBone(b3));
    EXPECT_FALSE(motor.hasBone(b5));
}

TEST(MeshBonesMotor, RemovingAnEndOfTheChainKeepsTheRestAndSetsUpAgain)
{
    meshBone* b1 = addBone(nullptr, "b1", pt(0, 0), pt(1, 0), 1);
    rigtest::boneTree tree(b1);
    meshBone* b2 = addBone(b1, "b2", pt(1, 0), pt(2, 0), 2);
    meshBone* b3 = addBone(b2, "b3", pt(2, 0), pt(3, 0), 3);
    poseAtRest(b1);

    testBendMotor motor;
    ASSERT_TRUE(motor.setBoneChain({b1, b2, b3}));
    // Taking out b2 would leave b1 and b3 without a link between them, so the call is refused and
    // the chain stays as it was.
    EXPECT_FALSE(motor.removeBonesOfChain({b2})) << "shares neither end";
    EXPECT_EQ(motor.getBones().size(), 3u);

    EXPECT_TRUE(motor.removeBonesOfChain({b1, b2}));
    EXPECT_THAT(motor.getBones(), ElementsAre(b3));
    EXPECT_TRUE(motor.getInnerBoneNames().empty());
    // The single setup comes from the successful removal; neither setting the chain nor the
    // refused removal ran one.
    EXPECT_EQ(motor.setups, 1);
    ASSERT_EQ(motor.getPath().size(), 2u);
    // The path was rebuilt for b3 alone and so starts at b3's start, (2, 0).
    expectPoint(motor.getPath()[0], 2, 0);
}

TEST(MeshBonesMotor, CurvePathLaysPointsOnTheQuadraticCurve)
{
    meshBone* a = addBone(nullptr, "a", pt(0, 0), pt(1, 0), 1);
    rigtest::boneTree tree(a);
    meshBone* b = addBone(a, "b", pt(1, 0), pt(4, 0), 2);
    poseAtRest(a);
    probeMotor motor;
    ASSERT_TRUE(motor.setBoneChain({a, b}));
    motor.setupMotor();
    motor.setupCurvePath();

    // Parameters are shares of the path length: the bones are 1 and 3 units long, so the joint
    // sits at 1 / 4.
    EXPECT_THAT(motor.getPathParams(), ElementsAre(0.0f, 0.25f, 1.0f));
    ASSERT_EQ(motor.getCurveControls().size(), 3u);
    // The middle control starts halfway between the ends of the path, at (2, 0), not at the joint
    // at (1, 0).
    expectPoint(motor.getCurveControls()[1], 2, 0);

    // A z that the curve itself would not produce, so that overwriting it would show.
    motor.getPath()[1].z = 7.0f;
    motor.getCurveControls()[1] = glm::vec3(2, 4, 0);
    motor.layPathAlongCurve();
    // (1 - t)^2 P0 + 2t(1 - t) P1 + t^2 P2 at t = 0.25
    expectPoint(motor.getPath()[1], 0.375f * 2 + 0.0625f * 4, 0.375f * 4);
    EXPECT_EQ(motor.getPath()[1].z, 7.0f) << "z is kept";
    expectPoint(motor.getPath()[2], 4, 0);

    // The argument is the place of the middle control between the path ends: a quarter of the way
    // from 0 to 4 is 1. The y of 4 set above is dropped.
    motor.resetCurveControls(0.25f);
    expectPoint(motor.getCurveControls()[1], 1, 0);
}

TEST(MeshBonesMotor, ForceFieldIdsAndSingleKeyReset)
{
    testBendMotor motor;
    motor.addForceFieldId(3);
    motor.addForceFieldId(5);
    // Adding an id twice keeps one entry, so a single removal is enough to get rid of it.
    motor.addForceFieldId(3);
    EXPECT_THAT(motor.getForceFieldIds(), ElementsAre(3, 5));
    motor.removeForceFieldId(3);
    EXPECT_FALSE(motor.hasForceFieldId(3));
    EXPECT_TRUE(motor.hasForceFieldId(5));

    auto* keyed = new bezierPathSplineInterpolator(0, 1);
    keyed->addKey(10, 5);
    motor.setInterpolator("bend", keyed);
    motor.setInterpolator("scale", new constantInterpolator(2));
    // Replaces the key at step 10 by one at step 4 with value 9. The constant curve has no keys to
    // reset and still gives 2.
    motor.resetCurvesToSingleKey(4, 9);
    EXPECT_EQ(keyed->getKeyCount(), 1);
    EXPECT_FLOAT_EQ(keyed->valueAtStep(4), 9);
    EXPECT_FLOAT_EQ(motor.getInterpolator("scale")->valueAtStep(4), 2);
}

TEST(MeshBonesMotor, HandlesAreOwnedByTheMotor)
{
    testBendMotor motor;
    motor.getGuiNodes().push_back(new meshBoneGuiNode(0, "a", glm::vec3(1, 2, 0)));
    motor.getGuiNodes().push_back(new meshBoneGuiNode(1, "b", glm::vec3(3, 4, 0)));
    motor.clearGuiNodes();
    EXPECT_TRUE(motor.getGuiNodes().empty());
    motor.getGuiNodes().push_back(new meshBoneGuiNode(2, "c", glm::vec3(0)));
    // The destructor frees this one; the sanitizer reports it otherwise.
}

// Supplies a two-bone rig with ids 7 and 9. Motors are read against rigBones, so an id that is not
// in this list cannot be resolved.
class MeshBonesMotorJson : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = addBone(nullptr, "a", pt(0, 0), pt(1, 0), 7);
        // The tree member was built empty and takes the root here, before the child is attached.
        tree.root = root;
        child = addBone(root, "b", pt(1, 0), pt(2, 0), 9);
        // Despite the name the list also holds root itself: the read cases below find id 7 in it.
        rigBones = root->getAllChildren();
    }

    rigtest::boneTree tree;
    meshBone* root = nullptr;
    meshBone* child = nullptr;
    std::vector<meshBone*> rigBones;
};

TEST_F(MeshBonesMotorJson, WritesBoneIdsForceFieldsAndSavedCurvesAndReadsThemBack)
{
    testBendMotor motor;
    motor.setName("motor_4");
    ASSERT_TRUE(motor.setBoneChain({root, child}));
    motor.addForceFieldId(11);
    auto* bend = new bezierPathSplineInterpolator(0, 10);
    bend->addKey(12, 30);
    motor.setInterpolator("bend", bend);
    auto* image = new fixedValueInterpolator();
    image->setValue(3, 2);
    motor.setInterpolator("image", image);
    motor.setInterpolator("ramp", new linearInterpolator(0, 1));

    rapidjson::Document doc(rapidjson::kObjectType);
    // Preparing comes before dataWrite(), and getValue() is read after both; the value belongs to
    // doc, which must outlive out.
    dataExSerialize::dataNode::runPrepareWrite(&motor, doc);
    motor.dataWrite(doc);
    const rapidjson::Value& out = motor.getValue();
    EXPECT_STREQ(out["name"].GetString(), "motor_4");
    EXPECT_STREQ(out["type"].GetString(), "testBendMotor");
    EXPECT_THAT(dataExSerialize::readIntArray(out, "bone_ids"), ElementsAre(7, 9));
    EXPECT_THAT(dataExSerialize::readIntArray(out, "force_field_ids"), ElementsAre(11));
    ASSERT_TRUE(out["interpolators"].IsObject());
    EXPECT_TRUE(out["interpolators"].HasMember("bend"));
    EXPECT_TRUE(out["interpolators"].HasMember("image"));
    EXPECT_FALSE(out["interpolators"].HasMember("ramp")) << "only saved curve kinds are written";

    testBendMotor back;
    back.readMotorData(doc, out, rigBones);
    EXPECT_EQ(back.getName(), "motor_4");
    EXPECT_THAT(back.getBones(), ElementsAre(root, child));
    // Inner names are not looked up in the JSON here but checked on the motor, which has them
    // again once the chain is read.
    EXPECT_THAT(back.getInnerBoneNames(), ::testing::UnorderedElementsAre("b"));
    EXPECT_THAT(back.getForceFieldIds(), ElementsAre(11));
    // The cast checks the kind of curve as well as its presence; a curve of another kind would
    // give null.
    auto* readBend = dynamic_cast<bezierPathSplineInterpolator*>(back.getInterpolator("bend"));
    ASSERT_NE(readBend, nullptr);
    EXPECT_FLOAT_EQ(readBend->valueAtStep(12), 30);
    auto* readImage = dynamic_cast<fixedValueInterpolator*>(back.getInterpolator("image"));
    ASSERT_NE(readImage, nullptr);
    EXPECT_EQ(readImage->getValues().at(3), 2);
}

TEST_F(MeshBonesMotorJson, MissingBonesAreSkippedAndUnknownCurveKindsIgnored)
{
    rapidjson::Document doc;
    // Id 99 is not in the rig, and the curve named here is of a kind that is not loaded, though
    // its name matches a curve the motor already has.
    doc.Parse(R"({"name": "m", "type": "testBendMotor", "bone_ids": [7, 99], "force_field_ids": [],
                  "interpolators": {"bend": {"type": "linearInterpolator", "times": [0], "values": [5]}}})");
    ASSERT_FALSE(doc.HasParseError());
    testBendMotor motor;
    auto* ownBend = new constantInterpolator(3);
    motor.setInterpolator("bend", ownBend);
    motor.readMotorData(doc, doc, rigBones);
    EXPECT_THAT(motor.getBones(), ElementsAre(root));
    // Comparing pointers shows that the motor kept its own curve object, not merely one with an
    // equal value.
    EXPECT_EQ(motor.getInterpolator("bend"), ownBend);
}

TEST_F(MeshBonesMotorJson, WithoutAnyBoneTheCurvesAreNotRead)
{
    rapidjson::Document doc;
    // The curve is of a kind that loads in the round trip above, so its absence below comes from
    // the empty chain and not from its type.
    doc.Parse(R"({"name": "m", "bone_ids": [99],
                  "interpolators": {"image": {"type": "fixedValueInterpolator", "times": [0], "values": [5]}}})");
    ASSERT_FALSE(doc.HasParseError());
    testBendMotor motor;
    motor.readMotorData(doc, doc, rigBones);
    EXPECT_TRUE(motor.getBones().empty());
    EXPECT_EQ(motor.getInterpolator("image"), nullptr);
}

} // namespace
