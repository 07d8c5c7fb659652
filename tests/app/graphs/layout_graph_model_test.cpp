// The layout graph's two views built from a small rig: a root, a bone "a" under it and "b"
// under "a", with motors given per case.
#include "model/mesh_bone.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "tools/anim_layout/qv_anim_layout_module.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a three-bone chain with no window or project, so both graph builders can be checked on
// plain data. Each case adds motors first and then builds a view, because the order of adding
// decides which motor a row shows and how motors line up under their type. The expected
// coordinates are exact, so a change to the layout's spacing shows up here.
class LayoutGraphModel : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"root", "a", "b"}) {
            bones.push_back(std::make_unique<meshBone>(name, glm::vec4(0, 0, 0, 1), glm::vec4(0, 5, 0, 1), glm::mat4(1)));
            bones.back()->setTagId(int(bones.size()));
            // Each bone hangs under the one before it, giving root > a > b. The raw pointers stay
            // valid while the vector grows because the bones live on the heap.
            if (bones.size() > 1) bones[bones.size() - 2]->addChild(bones.back().get());
        }
    }
    meshBone* bone(int i) const { return bones[size_t(i)].get(); }
    void fk(const std::string& name, int on)
    {
        auto* motor = new meshFKMotor();
        motor->setName(name);
        motor->setBoneChain({bone(on)});
        motors.addMotor(motor);
    }
    void cycle(const std::string& name, std::vector<meshBone*> chain)
    {
        auto* motor = new meshRotateCycleMotor();
        motor->setName(name);
        motor->setBoneChain(chain);
        motors.addMotor(motor);
    }

    std::vector<std::unique_ptr<meshBone>> bones;
    // Declared after the bones, so it is destroyed before them and its motors never outlive the
    // bones they point to.
    meshBonesMotorManager motors;
};

TEST_F(LayoutGraphModel, WithoutMotorsOrWithAnUndrivenRootTheViewsAreEmpty)
{
    const auto tree = buildMotorGraph(motors);
    EXPECT_EQ(tree->name, "Character");
    EXPECT_TRUE(tree->children.empty());
    EXPECT_TRUE(buildBoneHierarchy(motors, bone(0))->entities.empty());
    // Deeper bones are driven, the root is not: its branch ends there.
    cycle("wave", {bone(1), bone(2)});
    const auto rows = buildBoneHierarchy(motors, bone(0));
    EXPECT_TRUE(rows->entities.empty());
    EXPECT_TRUE(rows->spans.empty());
    // A null root still yields a hierarchy object, just an empty one.
    EXPECT_TRUE(buildBoneHierarchy(motors, nullptr)->entities.empty());
}

TEST_F(LayoutGraphModel, RowsFollowTheBoneTreeAndBandsGroupTheirFirstMotor)
{
    // Added first, so "wave" also wins bone "a" over "lift", which drives it too.
    cycle("wave", {bone(1), bone(2)});
    fk("sway", 0);
    fk("lift", 1);
    const auto rows = buildBoneHierarchy(motors, bone(0));
    ASSERT_EQ(rows->entities.size(), 3u);
    const struct {
        const char* bone;
        const char* motor;
        // Each level moves a row 80 right and each row 50 down: "b", two levels deep and third,
        // sits at 400 + 2 * 80 = 560 and 3 * 50 = 150.
        float x, y;
    } expected[] = {{"root", "sway", 400, 50}, {"a", "wave", 480, 100}, {"b", "wave", 560, 150}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows->entities[i].boneName, expected[i].bone);
        EXPECT_EQ(rows->entities[i].motorName, expected[i].motor) << "the first motor in manager order";
        EXPECT_FLOAT_EQ(rows->entities[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(rows->entities[i].y, expected[i].y);
    }
    ASSERT_EQ(rows->spans.size(), 2u);
    EXPECT_EQ(rows->spans[0].name, "sway");
    // A band ends where the next one starts, here at the row of "a".
    EXPECT_EQ(rows->spans[0].to, glm::vec2(480, 100));
    EXPECT_EQ(rows->spans[1].name, "wave");
    EXPECT_EQ(rows->spans[1].from, glm::vec2(480, 100));
    EXPECT_EQ(rows->spans[1].to, glm::vec2(560, 200)) << "the last band ends 50 below the last row";

    // Types in byte-wise order, motors in manager order, columns under their types.
    const auto tree = buildMotorGraph(motors);
    ASSERT_EQ(tree->children.size(), 2u);
    const layoutBaseNode& fks = *tree->children[0];
    // Index 1 is "sway", as "wave" took index 0.
    EXPECT_EQ(fks.name, motors.getMotors()[1]->getTypeName());
    ASSERT_EQ(fks.children.size(), 2u);
    EXPECT_EQ(fks.children[0]->name, "sway");
    EXPECT_EQ(fks.children[1]->name, "lift");
    // Two types start at 400 - 2 * 127.5 = 145.
    EXPECT_FLOAT_EQ(fks.x, 145.0f);
    EXPECT_FLOAT_EQ(fks.children[1]->x, 145.0f);
    EXPECT_FLOAT_EQ(fks.children[1]->y, 97.5f + 2 * 67.5f);
    EXPECT_EQ(fks.children[1]->depth, 2);

    // A type dims every other box; the root brings them all back; a motor is marked alone.
    layoutBaseNode::select(tree->children[1].get(), *tree);
    EXPECT_FLOAT_EQ(fks.children[0]->alpha, 0.5f);
    EXPECT_FLOAT_EQ(tree->children[1]->children[0]->alpha, 1.0f);
    // Picking a motor also clears the mark on the type selected before.
    layoutBaseNode::select(fks.children[0].get(), *tree);
    EXPECT_FALSE(tree->children[1]->selected);
    EXPECT_TRUE(fks.children[0]->selected);
    layoutBaseNode::select(tree.get(), *tree);
    EXPECT_FALSE(fks.children[0]->selected);
    EXPECT_FLOAT_EQ(fks.children[0]->alpha, 1.0f);
}

TEST_F(LayoutGraphModel, OneTypeSitsHalfAColumnLeftOfTheRoot)
{
    fk("sway", 0);
    // With a single type the start is 400 - 127.5 = 272.5.
    EXPECT_FLOAT_EQ(buildMotorGraph(motors)->children.at(0)->x, 272.5f);
}

} // namespace
