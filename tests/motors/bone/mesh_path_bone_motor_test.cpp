#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ik_chain_fixture.h"
#include "motors/bone/mesh_path_bone_motor.h"
#include "motors/scene/mesh_path_motor.h"

using bonerig::pt;

namespace {

// Three bones of length 1 hang down from the origin. The path ("path_1", id 1) runs along +x from
// (0, 0) at frame 0 to (30, 0) at frame 30, one unit a frame, then up to (30, 30) at frame 60.
class PathBoneMotorTest : public iktest::ikChainTest {
protected:
    void SetUp() override
    {
        buildChain({{0, 0}, {0, -1}, {0, -2}, {0, -3}});
        auto* track = new meshPathMotor();
        const std::map<int, glm::vec2> keys{{0, {0, 0}},   {10, {10, 0}},  {20, {20, 0}}, {30, {30, 0}},
                                            {40, {30, 10}}, {50, {30, 20}}, {60, {30, 30}}};
        for (const auto& [t, p] : keys) {
            track->setPoint(t, p);
        }
        paths.addMotor(track);
        manager.setPathMotorManager(&paths);
    }

    meshPathBoneMotor* installPath(const std::map<std::string, float>& values, int pathId = 1)
    {
        auto* motor = new meshPathBoneMotor();
        motor->setName("follow");
        motor->setBoneChain(bones);
        motor->setPathId(pathId);
        setConstants(motor, values);
        manager.addMotor(motor);
        motor->setupMotor();
        return motor;
    }

    std::vector<glm::vec2> posedEnds() const
    {
        std::vector<glm::vec2> out;
        for (const meshBone* bone : bones) {
            out.emplace_back(bone->getWorldStartPt());
            out.emplace_back(bone->getWorldEndPt());
        }
        return out;
    }

    static std::vector<glm::vec2> restEnds() { return {{0, 0}, {0, -1}, {0, -1}, {0, -2}, {0, -2}, {0, -3}}; }

    meshPathMotorManager paths;
};

TEST_F(PathBoneMotorTest, EachBoneSpansThePathBetweenItsPathTimesOrKeepsItsLength)
{
    // Scale 4 spaces the bone ends 2 path frames apart; at the third run the clock is at 2, so
    // with timeOffset 3 the chain points sit at path times 5, 7, 9 and 11.
    using points = std::vector<glm::vec2>;
    const struct {
        float keepLength, angle, offsetX, offsetY;
        points expected;
    } cases[] = {
        // The first bone keeps its length; the others reach from path time to path time.
        {0, 0, 0, 0, {{5, 0}, {6, 0}, {7, 0}, {9, 0}, {9, 0}, {11, 0}}},
        {-10, 0, 0, 0, {{5, 0}, {6, 0}, {7, 0}, {9, 0}, {9, 0}, {11, 0}}},
        {100, 0, 0, 0, {{5, 0}, {6, 0}, {6, 0}, {7, 0}, {7, 0}, {8, 0}}},
        {150, 0, 0, 0, {{5, 0}, {6, 0}, {6, 0}, {7, 0}, {7, 0}, {8, 0}}},
        {50, 0, 0, 0, {{5, 0}, {6, 0}, {6.5f, 0}, {8, 0}, {8.5f, 0}, {10, 0}}},
        // A quarter turn stands each bone's span up about its middle; the offsets then shift it
        // along (up) and across (to -x) its new direction.
        {0, 90, 0, 0, {{6, -1}, {6, 0}, {8, -1}, {8, 1}, {10, -1}, {10, 1}}},
        {0, 90, 0.5f, 0.25f, {{5.75f, -0.5f}, {5.75f, 0.5f}, {7.75f, -0.5f}, {7.75f, 1.5f}, {9.75f, -0.5f}, {9.75f, 1.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("keepLength " + std::to_string(c.keepLength) + " angle " + std::to_string(c.angle));
        manager.deleteAllMotors();
        installPath({{"speed", 1}, {"scale", 4}, {"timeOffset", 3}, {"keepLength", c.keepLength}, {"angle", c.angle},
                     {"offsetX", c.offsetX}, {"offsetY", c.offsetY}});
        playTo(2);
        const points posed = posedEnds();
        for (size_t i = 0; i < posed.size(); ++i) {
            EXPECT_NEAR(posed[i].x, c.expected[i].x, 1e-4f) << "point " << i;
            EXPECT_NEAR(posed[i].y, c.expected[i].y, 1e-4f) << "point " << i;
        }
    }
}

TEST_F(PathBoneMotorTest, TheChainStopsAtThePathsEndWhileItsClockRunsOn)
{
    // The chain spans 6 path frames, so its end reaches the last key (60) when the clock is at 54.
    for (const float speed : {1.0f, 2.0f}) {
        SCOPED_TRACE(speed);
        manager.deleteAllMotors();
        meshPathBoneMotor* motor = installPath({{"speed", speed}, {"scale", 4}});
        const int lastPlaced = int(54.0f / speed);
        playTo(lastPlaced);
        const std::vector<glm::vec2> atTheEnd = posedEnds();
        EXPECT_NEAR(glm::distance(atTheEnd.back(), glm::vec2(30, 30)), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(motor->getElapsed(), float(lastPlaced + 1) * speed);
        playTo(lastPlaced + 1);
        EXPECT_EQ(posedEnds(), atTheEnd) << "past the path's end the bones are left as they are";
        EXPECT_FLOAT_EQ(motor->getElapsed(), float(lastPlaced + 2) * speed);
    }
}

TEST_F(PathBoneMotorTest, AManualPathTimeHoldsTheChainAtAShareOfThePathsKeys)
{
    const struct {
        float manual;
        glm::vec2 start;
    } cases[] = {{0, {0, 0}}, {25, {15, 0}}, {75, {30, 15}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manual);
        manager.deleteAllMotors();
        installPath({{"speed", 1}, {"scale", 1}, {"manualPathTime", c.manual}});
        for (const int frame : {0, 7}) {
            playTo(frame);
            EXPECT_NEAR(glm::distance(posedEnds()[0], c.start), 0.0f, 1e-4f) << "frame " << frame;
        }
    }
    // At 100% the chain would lie past the path's end: the bones are not placed.
    manager.deleteAllMotors();
    installPath({{"speed", 1}, {"scale", 1}, {"manualPathTime", 100}});
    playTo(3);
    EXPECT_EQ(posedEnds(), restEnds());
}

TEST_F(PathBoneMotorTest, WithoutAPathTheChainRestsAndWithoutKeysItIsLeftAlone)
{
    auto* unnumbered = new meshPathMotor();
    unnumbered->setPoint(0, {5, 5});
    unnumbered->setPoint(30, {9, 9});
    paths.getMotors().push_back(unnumbered);
    for (const int id : {99, -1}) {
        SCOPED_TRACE(id);
        manager.deleteAllMotors();
        meshPathBoneMotor* motor = installPath({{"speed", 1}, {"scale", 1}}, id);
        bones[2]->setWorldEndPt(pt(4, 4));
        manager.setTime(5.0f);
        motor->runMotor();
        motor->runMotor();
        EXPECT_EQ(posedEnds(), restEnds());
        EXPECT_EQ(motor->getElapsed(), 5.0f) << "the clock starts from the manager's and stops";
        EXPECT_FALSE(motor->hasPath());
        EXPECT_EQ(motor->getPathName(), "");
    }

    // A path that lost its keys after the set-up leaves the bones as they are.
    manager.deleteAllMotors();
    meshPathBoneMotor* motor = installPath({{"speed", 1}, {"scale", 1}});
    paths.getMotors()[0]->getPoints().clear();
    motor->setupMotor();
    bones[2]->setWorldEndPt(pt(4, 4));
    motor->runMotor();
    EXPECT_EQ(posedEnds().back(), glm::vec2(4, 4));
}

} // namespace
