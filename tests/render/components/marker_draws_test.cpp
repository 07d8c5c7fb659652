// Force-field arrows, the anchor marker, vertex attachment dots, the barycentric marker and
// the bone selection box.
#include "component_canvas.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_bone.h"
#include "model/rig_fixture.h"
#include "model/vert_attach_holder.h"
#include "motors/scene/force_field_motor.h"
#include "render/components/marker_draws.h"
#include "state/engine_state.h"
#include "state/posed_character_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A field of a constant force inside a circle, placed directly.
class steadyField : public forceFieldMotor {
public:
    steadyField(glm::vec2 centre, float r, glm::vec2 f) : force(f)
    {
        origin = centre;
        radius = r;
    }
    glm::vec2 getForceAt(const glm::vec2&) const override { return force; }
    glm::vec2 force;
};

using MarkerDraws = tvk::test::componentCanvas;

// The two-region character bound and registered as the canvas's posed character, its posed
// points at rest.
struct restingCharacter {
    posedtest::twoRegionCharacter source;
    posedCharacterMesh entity;
    restingCharacter()
    {
        source.bind(entity);
        std::copy(entity.getPoints(), entity.getPoints() + 3 * entity.getPointCount(), entity.getPosedPoints());
        tvk::engine_state::setRenderPoseEntity(&entity);
    }
    ~restingCharacter() { tvk::engine_state::setRenderPoseEntity(nullptr); }
};

} // namespace

TEST_F(MarkerDraws, ForceArrowsSampleATenByTenGridFromTheLowerLeftCorner)
{
    steadyField field({2, 1}, 1, {40, 10});
    auto* arrows = new forceFieldDraw("force_motor_0", game.get(), &field);
    game->addToUi(arrows);
    setCamera(2.5f, 1.25f, 4, 2.5f);
    frame();
    ASSERT_EQ(arrows->arrows.size(), 100u);
    // Kept as it stands: the grid spans cx - r .. cx + 0.8 r, spacing 0.2, each arrow 0.025 F
    // long from its foot.
    EXPECT_FLOAT_EQ(arrows->arrows[0]->position.x, 1.0f + 0.5f);
    EXPECT_FLOAT_EQ(arrows->arrows[0]->position.y, 0.0f + 0.125f);
    EXPECT_NEAR(arrows->arrows[0]->size.x, 0.025f * std::sqrt(1700.0f), 1e-5f);
    EXPECT_NEAR(arrows->arrows[99]->position.x, 2.8f + 0.5f, 1e-4f);
    EXPECT_NEAR(arrows->arrows[99]->position.y, 1.8f + 0.125f, 1e-4f);
    EXPECT_TRUE(arrows->arrows[42]->visible);
    EXPECT_TRUE(differsFromBackground(1.5f, 0.125f));
    tvk::test::componentCanvas::shot("components_force_field");

    field.force = {0, 0}; // no force anywhere: no arrows
    frame();
    EXPECT_TRUE(std::none_of(arrows->arrows.begin(), arrows->arrows.end(), [](auto* a) { return a->visible; }));

    steadyField point({1, 1}, 0, {0, 4});
    forceFieldDraw onOrigin("force_motor_1", game.get(), &point);
    onOrigin.update();
    for (renderBasicTextureEntity* arrow : onOrigin.arrows)
        EXPECT_FLOAT_EQ(arrow->position.x, 1.0f);
    onOrigin.show(false);
    EXPECT_FALSE(onOrigin.arrows[5]->visible);
}

TEST_F(MarkerDraws, TheAnchorMarkerSpinsOnTheClipsAnchorWithoutAddingOne)
{
    anchorPointDraw anchor("AnchorPointDraw", game.get());
    anchor.setActive(false);
    anchor.update(); // no name: nothing moves
    EXPECT_FLOAT_EQ(anchor.marker->rotation, 0.0f);
    EXPECT_FALSE(anchor.marker->visible);

    anchor.setActive(true);
    anchor.setAnchorName("walk");
    anchor.update();
    anchor.update();
    EXPECT_FLOAT_EQ(anchor.marker->rotation, 0.2f);
    // Drawing an anchor the clip does not have leaves the project as it was.
    EXPECT_TRUE(tvk::engine_state::getAnchorPointHolder()->getAnchors().empty());

    anchor.setAnchorPoint(b2Vec2(3, -2));
    anchor.update();
    ASSERT_NE(tvk::engine_state::getAnchorPointHolder()->getAnchor("walk"), nullptr);
    EXPECT_FLOAT_EQ(anchor.marker->position.x, 3.0f);
    EXPECT_FLOAT_EQ(anchor.marker->position.y, -2.0f);
}

TEST_F(MarkerDraws, VertexDotsSetTheAttachmentsPointOrEditItsGroup)
{
    restingCharacter character;
    setCamera(4, 0, 50, 31.25f);
    vertAttachHolder* holder = tvk::engine_state::getVertAttachHolder();
    holder->addNewAttachment();
    holder->addNewAttachment();
    holder->getAttachments()[1].addGroupIdx(6);
    holder->selected_idx = 0;

    auto* dots = new vertAttachDraw("VertAttachDraw", game.get());
    dots->setShown(true);
    game->addToUi(dots);
    ASSERT_EQ(dots->dots.size(), 8u);
    frame(); // the dots are placed by the frames

    // Mode 0: the first dot under the press.
    dots->press(b2Vec2(6, 10), false);
    EXPECT_EQ(holder->getAttachments()[0].idx, 2);
    frame();
    EXPECT_FLOAT_EQ(dots->dots[2]->opacity, 1.0f);
    EXPECT_FLOAT_EQ(dots->dots[3]->opacity, 0.35f);
    EXPECT_FLOAT_EQ(dots->dots[2]->size.x, 0.375f); // 0.5 × 1.5 × the marker unit 0.5
    tvk::test::componentCanvas::shot("components_vertex_dots");

    // Mode 1: a drag across dots adds each, except one another group has; Alt removes.
    holder->edit_mode = 1;
    for (const b2Vec2 p : {b2Vec2(22, -4), b2Vec2(22, 4), b2Vec2(0, 4)})
        dots->press(p, false);
    EXPECT_EQ(holder->getAttachments()[0].idx_group, (std::vector<int>{5, 7}));
    dots->press(b2Vec2(22, -4), true);
    EXPECT_EQ(holder->getAttachments()[0].idx_group, (std::vector<int>{7}));

    // A character rebuilt with fewer points: the dots past its points are hidden, none read.
    tvk::engine_state::setRenderPoseEntity(nullptr);
    frame();
    EXPECT_TRUE(std::none_of(dots->dots.begin(), dots->dots.end(), [](auto* d) { return d->visible; }));
}

TEST_F(MarkerDraws, TheBarycentricMarkerEmbedsAPressOnTheMeshAndIgnoresOneOffIt)
{
    restingCharacter character;
    baryCentricTriDraw marker("BaryCentricDraw", game.get());
    int calls = 0;
    marker.callback = [&](int triangle, const glm::vec3& w) {
        ++calls;
        EXPECT_GE(triangle, 0);
        EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-4f);
    };
    marker.press(b2Vec2(-4, 2));
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(marker.marker->position.x, -4.0f);
    const b2Vec2 embedded = marker.getEmbeddedPoint();
    EXPECT_NEAR(embedded.x, -4.0f, 1e-3f);
    EXPECT_NEAR(embedded.y, 2.0f, 1e-3f);

    const int triangle = marker.embedded.triangle;
    marker.press(b2Vec2(40, 40));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(marker.embedded.triangle, triangle);
    EXPECT_FLOAT_EQ(marker.marker->position.x, -4.0f);
}

TEST_F(MarkerDraws, TheBoneBoxSelectsBonesWithBothEndsInside)
{
    rigtest::boneTree tree{new meshBone("root", rigtest::pt(0, 0), rigtest::pt(2, 0), glm::mat4(1.0f))};
    auto* tip = new meshBone("tip", rigtest::pt(2, 0), rigtest::pt(4, 1), glm::mat4(1.0f));
    tree.root->addChild(tip);
    tree.root->setWorldStartPt(rigtest::pt(0, 0));
    tree.root->setWorldEndPt(rigtest::pt(2, 0));
    tip->setWorldStartPt(rigtest::pt(2, 0));
    tip->setWorldEndPt(rigtest::pt(4, 1));
    const std::map<std::string, meshBone*> bones{{"root", tree.root}, {"tip", tip}};

    auto* box = new boneBoundsDraw("bounds_draw_component", game.get());
    game->addToUi(box);
    box->beginBox(b2Vec2(-1, -1));
    box->setActive(true);
    box->dragBox(b2Vec2(3, 0.5f));
    box->collectBones(bones);
    EXPECT_EQ(box->getBonesInside(), (std::vector<meshBone*>{tree.root}));
    frame();
    EXPECT_FLOAT_EQ(box->box->size.x, 4.0f);
    EXPECT_FLOAT_EQ(box->box->position.y, -0.25f);
    tvk::test::componentCanvas::shot("components_bone_box");

    // A press without a drag: a box of no size, holding only bones lying on the point.
    tree.root->setWorldEndPt(rigtest::pt(0, 0));
    box->beginBox(b2Vec2(0, 0));
    box->collectBones(bones);
    EXPECT_EQ(box->getBonesInside(), (std::vector<meshBone*>{tree.root}));
    box->setActive(false);
    EXPECT_FALSE(box->box->visible);
}
