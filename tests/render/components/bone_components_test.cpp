// Bone arrows and the bone sizer on an offscreen canvas: placement, picking, the handle sizes
// and the sizer's corner drags on the rest pose.
#include "component_canvas.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/rig_fixture.h"
#include "render/components/bone_render_component.h"
#include "render/components/bound_control_nodes.h"
#include "state/engine_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using rigtest::pt;

namespace {

// A child bone with the given world rest points under parent, rest frames recomputed.
meshBone* addBone(meshBone* root, meshBone* parent, const char* name, glm::vec4 start, glm::vec4 end)
{
    auto* bone = new meshBone(name, start, end, glm::mat4(1.0f));
    parent->addChild(bone);
    root->computeRestParentTransforms();
    bone->setRestStartPt(start);
    bone->setRestEndPt(end);
    root->computeRestParentTransforms();
    return bone;
}

// root (−4, 0)–(0, 0), arm (0, 0)–(3, 2), hand (3, 2)–(5, 2).
struct threeBones {
    rigtest::boneTree tree{new meshBone("root", pt(-4, 0), pt(0, 0), glm::mat4(1.0f))};
    meshBone* arm;
    meshBone* hand;
    threeBones()
    {
        tree.root->computeRestParentTransforms();
        arm = addBone(tree.root, tree.root, "arm", pt(0, 0), pt(3, 2));
        hand = addBone(tree.root, arm, "hand", pt(3, 2), pt(5, 2));
    }
};

void expectNear(const glm::vec4& a, const glm::vec4& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

using BoneComponents = tvk::test::componentCanvas;

} // namespace

TEST(BoneHandleSize, GrowsFasterThanTheDisplayScaleAboveOne)
{
    const struct {
        float scale;
        bool selected;
        float size;
    } cases[] = {{2, true, 10}, {2, false, 8}, {1, true, 1}, {1, false, 0.8f}, {0.5f, true, 0.5f}, {0.5f, false, 0.4f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(boneHandleSize(c.scale, c.selected), c.size) << c.scale << " " << c.selected;
}

TEST_F(BoneComponents, ArrowsFollowRestOrPosePickByTheirPictureAndSelectOnTop)
{
    threeBones rig;
    rig.arm->setWorldStartPt(pt(0, 0));
    rig.arm->setWorldEndPt(pt(0, -4));
    auto* root = new boneRenderComponent(game.get(), rig.tree.root);
    auto* arm = new boneRenderComponent(game.get(), rig.arm);
    auto* hand = new boneRenderComponent(game.get(), rig.hand);
    ASSERT_EQ(game->getGroup("ui").size(), 3u); // they register themselves
    hand->setColor(1, 0.2f, 0.2f);
    frame();

    EXPECT_FLOAT_EQ(arm->arrow->position.x, 1.5f);
    EXPECT_FLOAT_EQ(arm->arrow->position.y, 1.0f);
    EXPECT_FLOAT_EQ(arm->arrow->size.y, 0.4f); // 0.8 × half the display scale
    // The circle sits on the start; the handles are invisible until the bone is selected.
    EXPECT_FLOAT_EQ(hand->circle->position.x, 3.0f);
    EXPECT_FLOAT_EQ(hand->handles[1]->opacity, 0.0f);

    // The arrow is picked by its picture: the middle of the arrow, not its box's corner.
    EXPECT_TRUE(arm->hitTest(b2Vec2(1.5f, 1.0f)));
    EXPECT_TRUE(root->hitTest(b2Vec2(-4.0f, 0.0f))); // the circle
    EXPECT_FALSE(root->hitTest(b2Vec2(-1.0f, 3.0f)));
    EXPECT_EQ(hand->hitTestHandles(b2Vec2(5.0f, 2.0f)), 1);
    EXPECT_EQ(hand->hitTestHandles(b2Vec2(3.0f, 2.0f)), 0);
    EXPECT_EQ(hand->hitTestHandles(b2Vec2(4.0f, 4.0f)), -1);

    // Selecting brings the bone's sprites over bones created after it.
    root->setSelected(true);
    EXPECT_EQ(manager->entities.back(), root->handles[1]);
    frame();
    EXPECT_FLOAT_EQ(root->handles[0]->opacity, 0.75f);
    const uint8_t* selectedArrow = pixelAt(-2.0f, 0.0f); // full colour once selected
    EXPECT_GT(selectedArrow[0] + selectedArrow[1] + selectedArrow[2], 500);
    // ...yet the ground under it shows through: the art beneath a bone stays visible.
    EXPECT_LT(std::max({selectedArrow[0], selectedArrow[1], selectedArrow[2]}), 200);
    tvk::test::componentCanvas::shot("components_bones_rest");

    // The posed source follows the animation.
    arm->setPoseSource(false);
    frame();
    EXPECT_FLOAT_EQ(arm->arrow->position.y, -2.0f);
    tvk::test::componentCanvas::shot("components_bones_posed");

    // Hidden components still answer their hit tests; a frozen one keeps its place.
    arm->setVisible(false);
    EXPECT_TRUE(arm->hitTest(b2Vec2(0.0f, -2.0f)));
    arm->setFrozen(true);
    arm->setPoseSource(true);
    frame();
    EXPECT_FLOAT_EQ(arm->arrow->position.y, -2.0f);
}

TEST_F(BoneComponents, AFlaggedComponentIsUpdatedOnceMoreThenDeletedAndItsSpritesSwept)
{
    threeBones rig;
    auto* arm = new boneRenderComponent(game.get(), rig.arm);
    renderBasicTextureEntity* arrow = arm->arrow;
    arm->markedForRemoval = true;
    game->update(); // updated, then deleted
    EXPECT_FLOAT_EQ(arrow->position.x, 1.5f);
    EXPECT_TRUE(game->getGroup("ui").empty());
    EXPECT_TRUE(inManager(arrow));
    frame();
    EXPECT_FALSE(inManager(arrow));
}

TEST_F(BoneComponents, TheSizerFramesTheRestBoundsAndItsCornersRescaleTheRig)
{
    threeBones rig;
    meshBoneComposition composition; // the project's rig, for the sizer's fit and drag
    composition.setRootBone(rig.tree.root);
    tvk::engine_state::setGlobalBoneComposition(&composition);
    auto* sizer = new boundControlNodes("bone_sizer_component", game.get(), "black.png", "bone-dark-circle.png",
                                        b2Vec2(0, 0), 1, 1);
    game->addToUi(sizer);
    EXPECT_FLOAT_EQ(sizer->corners[0]->position.x, -2.0f);
    EXPECT_FLOAT_EQ(sizer->corners[0]->position.y, 2.0f);
    EXPECT_EQ(sizer->box->tag, 1);

    frame(); // fits the rig
    EXPECT_FLOAT_EQ(sizer->getCentre().x, 0.5f);
    EXPECT_FLOAT_EQ(sizer->getCentre().y, 1.0f);
    EXPECT_FLOAT_EQ(sizer->getWidth(), 9.0f);
    EXPECT_FLOAT_EQ(sizer->getHeight(), 2.0f);
    EXPECT_FLOAT_EQ(sizer->corners[2]->position.x, 6.5f); // 0.5 + 1.5 + 4.5
    EXPECT_TRUE(sizer->hitTestCorners(b2Vec2(6.5f, -1.5f)));
    EXPECT_EQ(sizer->getSelectedCorner(), 2);
    frame();
    EXPECT_FLOAT_EQ(sizer->corners[2]->size.x, 0.9f);
    tvk::test::componentCanvas::shot("components_bone_sizer");
    EXPECT_FALSE(sizer->hitTestCorners(b2Vec2(0.5f, 1.0f)));
    EXPECT_EQ(sizer->getSelectedCorner(), -1);

    // Corner 2 right by 12 (the spread 12 → 24): every x twice as far from the old centre,
    // measured from the new centre.
    const glm::vec4 handEnd = rig.hand->getWorldRestEndPt();
    sizer->dragCorner(2, b2Vec2(12, 0));
    EXPECT_FLOAT_EQ(sizer->getWidth(), 18.0f);
    EXPECT_FLOAT_EQ(sizer->getCentre().x, 6.5f);
    expectNear(rig.hand->getWorldRestEndPt(), pt(6.5f + 2 * (handEnd.x - 0.5f), handEnd.y));
    expectNear(rig.arm->getWorldRestStartPt(), pt(6.5f - 1.0f, 0));
    // And back: the rest points return up to rounding.
    sizer->dragCorner(2, b2Vec2(-12, 0));
    expectNear(rig.hand->getWorldRestEndPt(), handEnd);
    expectNear(rig.arm->getWorldRestEndPt(), pt(3, 2));

    composition.setRootBone(nullptr);
    tvk::engine_state::setGlobalBoneComposition(nullptr);
}

TEST_F(BoneComponents, ACornerDraggedOntoTheOppositeSideStopsJustInside)
{
    threeBones rig;
    boundControlNodes sizer("sizer", game.get(), "black.png", "bone-dark-circle.png", b2Vec2(0, 0), 1, 1);
    sizer.fitToBone(rig.tree.root);
    const float spread = sizer.corners[2]->position.x - sizer.corners[0]->position.x;
    const float right = sizer.corners[2]->position.x;
    sizer.dragCornerAgainst(rig.tree.root, 0, b2Vec2(spread, 0));
    EXPECT_NEAR(sizer.corners[0]->position.x, right - 0.001f, 1e-5f);
    EXPECT_NEAR(sizer.corners[1]->position.x, right - 0.001f, 1e-5f);
    for (meshBone* bone : rig.tree.root->getAllChildren())
        EXPECT_TRUE(std::isfinite(bone->getWorldRestStartPt().x));
}

TEST_F(BoneComponents, ARigOnOneLineKeepsFiniteRestPointsUnderEveryDrag)
{
    // Every rest point on x = 2: zero width; then on y = 1: zero height.
    for (const bool vertical : {true, false}) {
        rigtest::boneTree tree{new meshBone("root", vertical ? pt(2, 0) : pt(0, 1), vertical ? pt(2, 3) : pt(3, 1),
                                            glm::mat4(1.0f))};
        tree.root->computeRestParentTransforms();
        meshBone* tip = addBone(tree.root, tree.root, "tip", vertical ? pt(2, 3) : pt(3, 1),
                                vertical ? pt(2, 5) : pt(5, 1));
        boundControlNodes sizer("sizer", game.get(), "black.png", "bone-dark-circle.png", b2Vec2(0, 0), 1, 1);
        sizer.fitToBone(tree.root);
        for (int corner = 0; corner < 4; ++corner)
            sizer.dragCornerAgainst(tree.root, corner, b2Vec2(0.7f, -0.4f));
        for (meshBone* bone : {tree.root, tip}) {
            const glm::vec4 s = bone->getWorldRestStartPt(), e = bone->getWorldRestEndPt();
            EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(e.x) && std::isfinite(e.y))
                << (vertical ? "vertical " : "horizontal ") << bone->getName();
        }
        EXPECT_TRUE(std::isfinite(sizer.getWidth()) && std::isfinite(sizer.getHeight()));
    }
}

TEST_F(BoneComponents, WithoutARigTheSizerFadesOutAndDragsNothing)
{
    auto* sizer = new boundControlNodes("bone_sizer_component", game.get(), "black.png", "bone-dark-circle.png",
                                        b2Vec2(0, 0), 1, 1);
    game->addToUi(sizer);
    frame();
    EXPECT_FLOAT_EQ(sizer->box->opacity, 0.0f);
    EXPECT_FLOAT_EQ(sizer->corners[3]->opacity, 0.0f);
    const b2Vec2 before = sizer->corners[3]->position;
    sizer->dragCorner(3, b2Vec2(1, 1));
    EXPECT_FLOAT_EQ(sizer->corners[3]->position.x, before.x);
    sizer->setModeFlag(true);
    frame();
    EXPECT_FALSE(sizer->box->visible);
    EXPECT_FALSE(sizer->corners[0]->visible);
}
