// The process-wide marks of bones motors that lack bones: read from the active clip's bones
// motor manager when refreshed, and emptied when the motors become whole or go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "state/engine_state.h"
#include "state/invalid_motor_marks.h"

namespace engine_state = tvk::engine_state;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

class InvalidMotorMarks : public bonetest::smallRigTest {
protected:
    // The manager is a member of the fixture, so the global pointer to it is dropped before it is
    // destroyed. The refresh has to come second: it reads the global manager, and only without one
    // does it empty the marks that would otherwise reach the next test.
    void TearDown() override
    {
        engine_state::setGlobalBonesMotorManager(nullptr);
        AppSideUtil::refreshInvalidMotorBones();
    }
    // A motor counts as short of bones when its chain holds fewer than minBones, so the two
    // arguments together decide whether it gets marked.
    bonetest::testBendMotor* add(const std::string& name, std::vector<meshBone*> bones, int minBones)
    {
        auto* motor = new bonetest::testBendMotor(false, minBones);
        motor->setName(name);
        motor->setBoneChain(bones);
        manager.addMotor(motor);
        return motor;
    }
    meshBonesMotorManager manager;
};

} // namespace

TEST_F(InvalidMotorMarks, HoldTheBonesAndNamesOfMotorsShortOfBonesUntilRefreshed)
{
    // One bone of one is enough; "chain" has two of three and "side" one of two, so the marks hold
    // the bones those two do have.
    add("whole", {r}, 1);
    bonetest::testBendMotor* chain = add("chain", {a, b}, 3);
    add("side", {s}, 2);
    engine_state::setGlobalBonesMotorManager(&manager);

    AppSideUtil::refreshInvalidMotorBones();
    EXPECT_THAT(AppSideUtil::getInvalidMotorBoneIds(), UnorderedElementsAre(2, 3, 5));
    EXPECT_THAT(AppSideUtil::getInvalidMotorNames(), UnorderedElementsAre("chain", "side"));

    // The third bone makes the chain whole, yet the marks are a snapshot and keep its name until
    // the next refresh.
    chain->setBoneChain({a, b, c});
    EXPECT_THAT(AppSideUtil::getInvalidMotorNames(), UnorderedElementsAre("chain", "side")) << "until refreshed";
    AppSideUtil::refreshInvalidMotorBones();
    EXPECT_THAT(AppSideUtil::getInvalidMotorBoneIds(), UnorderedElementsAre(5));
    EXPECT_THAT(AppSideUtil::getInvalidMotorNames(), UnorderedElementsAre("side"));

    engine_state::setGlobalBonesMotorManager(nullptr);
    AppSideUtil::refreshInvalidMotorBones();
    EXPECT_THAT(AppSideUtil::getInvalidMotorBoneIds(), IsEmpty()) << "no clip, no marks";
    EXPECT_THAT(AppSideUtil::getInvalidMotorNames(), IsEmpty());
}
