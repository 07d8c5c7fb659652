/*
 * Edits a bone rig by removing bones, reparenting them and removing mesh packages, then checks
 * that everything tied to the edited part follows. The fixture builds an editor rig, derives a
 * posed rig that shares its bones, and records the world rest points as a baseline. Each test
 * calls an editing function with the managers and posed rig it should update, or null for those it
 * should leave out, and compares names, weights, motors and rest points. The posed rig is a
 * snapshot of the packages, so it must be rebuilt to reflect a package removed from the editor
 * rig.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/bone_tree_editing.h"
#include "model/editor_rig_fixture.h"
#include "model/grid_fixture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "model/rig_fixture.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/deform_test_motors.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/rig_editing.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "support/report_capture.h"

using bonetest::describeMotors;
using rigtest::latticePackage;
using rigtest::pt;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

// The names come in the map's own iteration order, so callers compare them without regard to
// order.
template <typename Map> std::vector<std::string> keysOf(const Map& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// An editor rig Bone_0 -> Bone_1 -> Bone_2 with Bone_3 also under Bone_0, its bones turned
// away from the x axis so that a rest frame gone wrong moves them; two packages "body" and
// "arm"; and the posed rig built from it, sharing its bones.
class rigEditingTest : public ::testing::Test {
protected:
    // The steps depend on each other: bones, their layout, packages, weights, then the posed rig
    // made from all of these, and last the baseline that expectRestKept compares with.
    void SetUp() override
    {
        chain = meshBoneUtil::addBoneChain(3, &rig, nullptr);
        side = meshBoneUtil::addBoneChain(1, &rig, chain[0])[0];
        // Parents are laid out before their children, because moving a bone carries its
        // descendants along and would shift a child already placed.
        layOut(chain[0], pt(0, 0), pt(1, 1));
        layOut(chain[1], pt(1, 1), pt(1, 3));
        layOut(chain[2], pt(1, 3), pt(-1, 4));
        layOut(side, pt(1, 1), pt(3, 0));
        rig.addTriPackage(latticePackage("body", 2, 1, 2.0f, 1.0f));
        rig.addTriPackage(latticePackage("arm", 1, 1, 1.0f, 1.0f, glm::vec2(5.0f, 0.0f)));
        // Has to come before the loop below: std::fill only overwrites elements that exist and
        // cannot give an empty weight array its length.
        rig.fillMissingBoneWeights();
        // Four bones at 0.25 give each point a total of 1, until the first body point is changed
        // below.
        for (const char* bone : {"Bone_0", "Bone_1", "Bone_2", "Bone_3"})
            for (meshTriPackage* package : rig.getTriPackages())
                std::fill(package->getBoneWeights(bone).begin(), package->getBoneWeights(bone).end(), 0.25f);
        // The body's first point hangs on Bone_1 and Bone_2 alone.
        body()->getBoneWeights("Bone_0")[0] = 0.0f;
        body()->getBoneWeights("Bone_3")[0] = 0.0f;
        rebuildPosedRig();
        rest = worldRest();
    }

    // Runs before the fixture's members are destroyed, so the posed regions are deleted while the
    // render managers still hold the buffers they were made over.
    void TearDown() override { deletePosedRigs(); }

    // The bone's world rest points become start and end; its descendants follow.
    void layOut(meshBone* bone, const glm::vec4& start, const glm::vec4& end)
    {
        // The rest transforms are refreshed twice: first so that the world points are set against
        // current parent frames, then so that the descendants pick up the bone's new frame.
        rig.getRootBone()->computeRestParentTransforms();
        bone->setRestStartPt(start);
        bone->setRestEndPt(end);
        rig.getRootBone()->computeRestParentTransforms();
    }

    // May be called again during a test. Earlier posed rigs stay alive until teardown, since
    // motors may still refer to their regions, and posed moves on to the newest one.
    void rebuildPosedRig()
    {
        // Each build's buffers stay alive with the regions made over them.
        renderManagers.push_back(std::make_unique<meshBoneRenderManager>());
        renderManagers.back()->addRender(&rig);
        std::vector<meshRenderBoneComposition*> built;
        renderManagers.back()->buildRenderCompositions(built, false);
        // Throws if the build gave no composition, so the unchecked index below is reached only
        // when there is one.
        posedRigs.push_back(built.at(0));
        posed = built[0];
    }

    void deletePosedRigs()
    {
        for (meshRenderBoneComposition* p : posedRigs) delete p;
        posedRigs.clear();
    }

    // Every bone's name with its world rest start and end.
    std::map<std::string, std::pair<glm::vec2, glm::vec2>> worldRest()
    {
        // Keyed by name rather than by place in the tree, so the points can still be matched after
        // bones change parents or the root changes.
        std::map<std::string, std::pair<glm::vec2, glm::vec2>> points;
        for (meshBone* bone : rig.getAllBonesList())
            points[bone->getName()] = {glm::vec2(bone->getWorldRestStartPt()), glm::vec2(bone->getWorldRestEndPt())};
        return points;
    }

    void expectRestKept()
    {
        const auto now = worldRest();
        // The loop walks the old names only, so the equal count is what rules out extra bones. The
        // tolerance below leaves room for the rounding that comes with expressing a point in
        // another parent's frame.
        ASSERT_EQ(now.size(), rest.size());
        for (const auto& [name, points] : rest) {
            EXPECT_NEAR(now.at(name).first.x, points.first.x, 1e-5f) << name;
            EXPECT_NEAR(now.at(name).first.y, points.first.y, 1e-5f) << name;
            EXPECT_NEAR(now.at(name).second.x, points.second.x, 1e-5f) << name;
            EXPECT_NEAR(now.at(name).second.y, points.second.y, 1e-5f) << name;
        }
    }

    // Keeps the order of the children, which the reparenting tests check as well as the names.
    std::vector<std::string> childrenOf(meshBone* bone)
    {
        std::vector<std::string> names;
        for (const meshBone* child : bone->getChildren()) names.push_back(child->getName());
        return names;
    }

    // Finds the body by position, as the first package added. Once it has been removed, index 0 is
    // the arm, so keep a pointer or an id for checks made after that.
    meshTriPackage* body() { return rig.getTriPackages()[0]; }

    // Keys the motor at time 0 and throws the install report away. A failed assertion here ends
    // this helper, not the test that called it.
    void installIK(const std::vector<meshBone*>& bones)
    {
        std::string message;
        tvk::test::captureReports();
        ASSERT_TRUE(meshBoneUtil::installBoneMotor(0.0f, &boneMotors, "meshIKMotor", bones, message));
        tvk::test::takeReports();
    }

    // The rig is declared before the motor manager and so outlives it, which keeps the bones in
    // place while the motors are destroyed.
    rigtest::ownedComposition rig;
    std::vector<meshBone*> chain;
    meshBone* side = nullptr;
    std::vector<std::unique_ptr<meshBoneRenderManager>> renderManagers;
    std::vector<meshRenderBoneComposition*> posedRigs;
    meshRenderBoneComposition* posed = nullptr;
    meshBonesMotorManager boneMotors;
    std::map<std::string, std::pair<glm::vec2, glm::vec2>> rest;
};

} // namespace

TEST_F(rigEditingTest, RemovingABoneTakesItsSubtreeWeightsAndMotorsAlong)
{
    installIK(chain);
    // The result counts the whole subtree: Bone_1 and its child Bone_2.
    EXPECT_EQ(meshBoneUtil::removeBone(6.0f, &rig, posed, &boneMotors, chain[1]), 2);

    EXPECT_THAT(rig.getRootBone()->getAllBoneNames(), ElementsAre("Bone_0", "Bone_3"));
    // The IK motor kept one bone, fewer than it needs: an FK motor keyed at the time replaces it.
    ASSERT_THAT(describeMotors(boneMotors), ElementsAre("meshFKMotor: Bone_0"));
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(boneMotors.getMotors()[0]->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    EXPECT_TRUE(angle->hasKeyAtTime(6.0f));

    // The packages drop the weights without renormalising; the posed regions renormalise.
    for (meshTriPackage* package : rig.getTriPackages()) {
        EXPECT_THAT(keysOf(package->getWeightMap()), UnorderedElementsAre("Bone_0", "Bone_3"));
        // 0.25 is the value set before the removal, so the package's remaining weights add up to
        // 0.5 and not to 1.
        EXPECT_FLOAT_EQ(package->getWeightMap().at("Bone_3").back(), 0.25f);
    }
    EXPECT_THAT(keysOf(posed->getBonesMap()), UnorderedElementsAre("Bone_0", "Bone_3"));
    for (meshRenderRegion* region : posed->getRegions()) {
        auto& weights = region->getWeights();
        ASSERT_THAT(keysOf(weights), UnorderedElementsAre("Bone_0", "Bone_3"));
        for (int i = 0; i < region->getNumPts(); ++i) {
            // An ordinary point keeps 0.25 on each of the two remaining bones and is scaled up to
            // a sum of 1. The body's first point keeps 0 on both, and a zero sum has to stay zero
            // rather than be divided by.
            const float sum = weights.at("Bone_0")[i] + weights.at("Bone_3")[i];
            // All of the body's first point was on removed bones.
            EXPECT_FLOAT_EQ(sum, region->getName() == "body" && i == 0 ? 0.0f : 1.0f) << region->getName() << i;
        }
    }

    // The freed name is the next one handed out.
    EXPECT_EQ(meshBoneUtil::addBoneChain(1, &rig, side)[0]->getName(), "Bone_1");
}

// Three bones less one leaves two, which is enough for an IK motor. The pointer comparison shows
// that the same motor was trimmed, not replaced by a new one, so its curves need no rebuilding.
// The null posed rig shows that this argument is optional.
TEST_F(rigEditingTest, AMotorKeepingEnoughBonesOnlyLosesTheRemovedOnes)
{
    installIK(chain);
    meshBonesMotor* ik = boneMotors.getMotors()[0];
    EXPECT_EQ(meshBoneUtil::removeBone(0.0f, &rig, nullptr, &boneMotors, chain[2]), 1);
    ASSERT_EQ(boneMotors.getMotors().size(), 1u);
    EXPECT_EQ(boneMotors.getMotors()[0], ik);
    EXPECT_THAT(describeMotors(boneMotors), ElementsAre("meshIKMotor: Bone_0 Bone_1"));
}

TEST_F(rigEditingTest, RemovingTheRootEmptiesTheRig)
{
    installIK({chain[0], side});
    // This bone belongs to no rig. Removing it must report 0 and touch nothing, which also matters
    // because it lives on the stack and is not the rig's to delete.
    meshBone stranger("stranger", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    EXPECT_EQ(meshBoneUtil::removeBone(0.0f, &rig, posed, &boneMotors, &stranger), 0);
    EXPECT_EQ(rig.getAllBonesList().size(), 4u);

    // Both bones of the IK motor go, so no bone is left for an FK motor to take over and the
    // manager ends up empty. The packages stay in the rig with no weights, which is why body()
    // still works below.
    EXPECT_EQ(meshBoneUtil::removeBone(0.0f, &rig, posed, &boneMotors, chain[0]), 4);
    EXPECT_EQ(rig.getRootBone(), nullptr);
    EXPECT_EQ(posed->getRootBone(), nullptr);
    EXPECT_THAT(boneMotors.getMotors(), IsEmpty());
    EXPECT_THAT(body()->getWeightMap(), IsEmpty());
    EXPECT_EQ(meshBoneUtil::makeUniqueBoneName(&rig), "Bone_0");
}

// The three moves build on each other. Bone_0 starts with Bone_1 and Bone_3 as children. The first
// move puts Bone_2 under Bone_3. The second makes Bone_3 the root, with Bone_2 and Bone_0 below it
// and Bone_1 under Bone_0. The third swaps Bone_0 and Bone_1. The root is fetched anew for each
// call because the second move changes it.
TEST_F(rigEditingTest, ReparentingKeepsEveryWorldRestPoint)
{
    // Outside its subtree: Bone_2 moves under Bone_3.
    EXPECT_TRUE(meshBoneUtil::reparentBone(chain[2], side, rig.getRootBone(), &rig, nullptr, nullptr, 0));
    EXPECT_THAT(childrenOf(side), ElementsAre("Bone_2"));
    EXPECT_THAT(childrenOf(chain[1]), IsEmpty());
    EXPECT_EQ(chain[2]->getParent(), side);
    expectRestKept();

    // Onto its own child: Bone_3 takes Bone_0's place as the root and Bone_0 hangs under it.
    EXPECT_TRUE(meshBoneUtil::reparentBone(chain[0], side, rig.getRootBone(), &rig, nullptr, posed, 0));
    EXPECT_EQ(rig.getRootBone(), side);
    // The posed rig shares the bones but keeps its own root pointer, so it has to be told of the
    // new root.
    EXPECT_EQ(posed->getRootBone(), side);
    EXPECT_EQ(side->getParent(), nullptr);
    EXPECT_THAT(childrenOf(side), ElementsAre("Bone_2", "Bone_0"));
    EXPECT_THAT(childrenOf(chain[0]), ElementsAre("Bone_1"));
    expectRestKept();

    // Below the root the child takes the bone's place under the old parent.
    EXPECT_TRUE(meshBoneUtil::reparentBone(chain[0], chain[1], rig.getRootBone(), &rig, nullptr, nullptr, 0));
    EXPECT_THAT(childrenOf(side), ElementsAre("Bone_2", "Bone_1"));
    EXPECT_THAT(childrenOf(chain[1]), ElementsAre("Bone_0"));
    EXPECT_EQ(chain[0]->getParent(), chain[1]);
    expectRestKept();
}

// Only Bone_2 moves, yet all three bones of the chain get an FK motor each: Bone_2 now hangs under
// Bone_3, which the IK motor did not drive, so its bones no longer form one chain.
TEST_F(rigEditingTest, ReparentingReplacesTheBonesMotorByFKMotors)
{
    installIK(chain);
    tvk::test::captureReports();
    EXPECT_TRUE(meshBoneUtil::reparentBone(chain[2], side, rig.getRootBone(), &rig, &boneMotors, posed, 3));
    tvk::test::takeReports();
    EXPECT_THAT(describeMotors(boneMotors),
                UnorderedElementsAre("meshFKMotor: Bone_0", "meshFKMotor: Bone_1", "meshFKMotor: Bone_2"));
    // Sorted by hierarchy: the root's motor steps first.
    EXPECT_EQ(describeMotors(boneMotors).front(), "meshFKMotor: Bone_0");
}

TEST_F(rigEditingTest, ARefusedReparentChangesNothing)
{
    installIK(chain);
    meshBone stranger("stranger", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    // The third row marks the limit of the swap: a bone may go onto its direct child, but not onto
    // a deeper descendant.
    const struct {
        const char* what;
        meshBone* bone;
        meshBone* newParent;
    } cases[] = {
        {"the root onto a bone outside its subtree", chain[0], &stranger},
        {"a bone onto itself", chain[1], chain[1]},
        {"a bone onto a grandchild", chain[0], chain[2]},
        {"a bone onto a bone outside the rig", chain[2], &stranger},
    };
    // All rows share one rig, so a refusal has to come before any change. A motor replaced or a
    // bone detached too early would show up here and in the rows after it.
    for (const auto& row : cases) {
        EXPECT_FALSE(meshBoneUtil::reparentBone(row.bone, row.newParent, rig.getRootBone(), &rig, &boneMotors,
                                                posed, 0))
            << row.what;
        EXPECT_THAT(describeMotors(boneMotors), ElementsAre("meshIKMotor: Bone_0 Bone_1 Bone_2")) << row.what;
        EXPECT_EQ(rig.getRootBone(), chain[0]);
        EXPECT_THAT(rig.getRootBone()->getAllBoneNames(), ElementsAre("Bone_0", "Bone_1", "Bone_2", "Bone_3"));
        EXPECT_TRUE(stranger.getChildren().empty());
        expectRestKept();
    }
}

TEST_F(rigEditingTest, RemovingARegionDeletesTheMotorsBoundToIt)
{
    meshDeformMotorManager deformMotors;
    meshUVMotorManager uvMotors;
    meshOpacityMotorManager opacityMotors;
    // Gives each of the two regions one motor of every kind, so each manager starts with two. The
    // managers are local and are destroyed before teardown deletes the regions their motors are
    // bound to.
    for (meshRenderRegion* region : posed->getRegions()) {
        auto* deform = new offsetTestMotor(glm::vec2(0.0f));
        deform->installOnRegion(region, &posed->getBonesMap());
        deformMotors.addMotor(deform);
        uvMotors.addMotorForRegion(region);
        opacityMotors.addMotorForRegion(region);
    }
    meshTriPackage* arm = rig.getTriPackages()[1];
    // The ids are copied now because the body package is gone after the removal, and the checks on
    // the survivors and on the weight list still need them.
    const int bodyId = body()->getTagId();
    const int armId = arm->getTagId();
    rig.setBoneWeightPackages(chain[0], {body(), arm});

    meshBoneUtil::removeTriPackage(&rig, &deformMotors, &uvMotors, &opacityMotors, body());
    EXPECT_THAT(rig.getTriPackages(), ElementsAre(arm));
    // One motor left in each manager could be the wrong one, so its region id is compared with the
    // arm's too.
    ASSERT_EQ(deformMotors.getMotors().size(), 1u);
    EXPECT_EQ(deformMotors.getMotors()[0]->getRegionId(), armId);
    ASSERT_EQ(uvMotors.getMotors().size(), 1u);
    EXPECT_EQ(uvMotors.getMotors()[0]->getRegionId(), armId);
    ASSERT_EQ(opacityMotors.getMotors().size(), 1u);
    EXPECT_EQ(opacityMotors.getMotors()[0]->getRegionId(), armId);
    // The weight-package list keeps the id; the lookup skips it.
    EXPECT_THAT(rig.getBoneWeightPackagesMap().at(chain[0]->getTagId()), ElementsAre(bodyId, armId));
    EXPECT_THAT(meshBoneUtil::getBoneTriPackages(&rig, chain[0]), ElementsAre(arm));

    // A package the rig does not hold is left to its owner.
    std::unique_ptr<meshTriPackage> loose(latticePackage("arm", 1, 1, 1.0f, 1.0f));
    meshBoneUtil::removeTriPackage(&rig, &deformMotors, &uvMotors, &opacityMotors, loose.get());
    EXPECT_THAT(rig.getTriPackages(), ElementsAre(arm));

    // Without managers only the package goes; a rebuilt posed rig then drops the orphans.
    meshBoneUtil::removeTriPackage(&rig, nullptr, nullptr, nullptr, arm);
    EXPECT_THAT(rig.getTriPackages(), IsEmpty());
    // The arm's deform motor is now an orphan: its package has left the rig, but no manager was
    // passed in to drop it.
    EXPECT_EQ(deformMotors.getMotors().size(), 1u);
    // The cleanup compares motors with the regions of the posed rig it is given. The earlier posed
    // rig still has the arm's region and would keep these motors, so a new one is built from the
    // emptied rig first.
    rebuildPosedRig();
    meshBoneUtil::removeMotorsOfMissingRegions(posed, &deformMotors, &uvMotors, &opacityMotors);
    EXPECT_THAT(deformMotors.getMotors(), IsEmpty());
    EXPECT_THAT(uvMotors.getMotors(), IsEmpty());
    EXPECT_THAT(opacityMotors.getMotors(), IsEmpty());
}
