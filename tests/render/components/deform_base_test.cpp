// The deform editors' common base (the displaced mesh preview), the brush circle and the
// guide lines.
#include "component_canvas.h"
#include "foundation/vector_util.h"
#include "model/rig_fixture.h"
#include "render/components/deform_render_component.h"
#include "render/components/guide_lines_render_component.h"
#include "render/render_general_triangles_entity.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using DeformBase = tvk::test::componentCanvas;

// A triangle region whose points start at index 2 of the shared buffers.
struct offsetRegion {
    // Points 0 and 1 lie outside the triangle, so reading from the start of the shared buffers
    // would show up as wrong coordinates. buffers is declared before region, which is built from
    // its data pointers and is destroyed first.
    rigtest::regionBuffers buffers{{{9, 9, 0}, {9, 9, 0}, {-3, -2, 0}, {3, -2, 0}, {0, 3, 0}}};
    std::unique_ptr<meshRenderRegion> region;
    offsetRegion()
    {
        // The indices count from the start of the shared buffers; the ranges passed below are
        // inclusive: points 2 to 4, indices 0 to 2.
        buffers.indices = {2, 3, 4};
        region = std::make_unique<meshRenderRegion>(buffers.indices.data(), buffers.rest.data(), buffers.uvs.data(),
                                                    2, 4, 0, 2);
    }
};

} // namespace

TEST_F(DeformBase, ThePreviewShowsTheOffsetsOfTheTruncatedFrameOrKeepsTheLastOnes)
{
    offsetRegion shape;
    auto* editor = new deformRenderComponent(game.get(), game->getGameTexture("black.png"), shape.region.get());
    game->addToUi(editor);
    renderGeneralTrianglesEntity* preview = editor->getMeshPreview();
    ASSERT_EQ(preview->pointCount, 3);
    EXPECT_EQ(preview->indices, (std::vector<unsigned>{0, 1, 2})); // counted from the region's first point
    // points is flat with x, y, z per point, so entry 3 is the x of the region's second point, (3,
    // -2); read from the buffer's start it would be 9.
    EXPECT_FLOAT_EQ(preview->points[3], 3.0f);

    editor->previewOffsets[12] = {{1, 0}, {1, 0}, {1, 1}};
    // Rounding 12.9 up would pick this entry and show 5 instead of 1.
    editor->previewOffsets[13] = {{5, 5}, {5, 5}, {5, 5}};
    editor->currentFrame = 12.9f;
    frame();
    EXPECT_FLOAT_EQ(preview->getOffsets()[2].y, 1.0f);
    EXPECT_TRUE(differsFromBackground(1.0f, 0.0f));
    tvk::test::componentCanvas::shot("components_deform_preview");

    editor->currentFrame = 40.0f; // no entry: the last offsets stay
    frame();
    EXPECT_FLOAT_EQ(preview->getOffsets()[2].y, 1.0f);
    EXPECT_TRUE(editor->wantsLiveRecompute());
    EXPECT_FALSE(editor->isSoftBodyEditor());

    editor->markedForRemoval = true;
    frame();
    frame();
    EXPECT_FALSE(inManager(preview));
}

TEST_F(DeformBase, TheBrushCircleIsTwiceItsRadiusWideAndComesOnTopWhenShown)
{
    auto* brush = new boneWeightCircleRender(game.get());
    EXPECT_EQ(game->getGroup("ui").size(), 1u);
    // Made after the brush, this sprite stays last in the entity list until showing the brush
    // moves its circle to the end.
    auto* later = game->makeSprite("black.png", 0);
    brush->setPosition(b2Vec2(2, 1));
    frame();
    EXPECT_FLOAT_EQ(brush->getCircle()->size.x, 0.7f);
    EXPECT_FLOAT_EQ(brush->getCircle()->position.x, 2.0f);
    brush->setVisible(false);
    EXPECT_EQ(manager->entities.back(), later);
    EXPECT_FALSE(brush->getCircle()->visible);
    brush->setVisible(true);
    EXPECT_EQ(manager->entities.back(), brush->getCircle());
}

TEST_F(DeformBase, GuideLinesReachPastTheViewWhereverItIsPanned)
{
    auto* guides = new guideLinesRenderComponent(game.get());
    game->addToUi(guides);
    setCamera(120, 0, 40, 20); // x 100..140, y -10..10
    frame();
    // Half of 320 is 160, past the view's right edge at 140; the other line's half, 20, passes the
    // top at 10.
    EXPECT_FLOAT_EQ(guides->lines[0]->size.x, 320.0f);
    EXPECT_FLOAT_EQ(guides->lines[0]->size.y, 0.06f);
    EXPECT_FLOAT_EQ(guides->lines[1]->size.x, 40.0f);
    EXPECT_FLOAT_EQ(guides->lines[1]->size.y, 0.12f);

    // With the quarter turn, this line's size.x is its length along y.
    EXPECT_FLOAT_EQ(guides->lines[1]->rotation, VectorUtil::degToRad(90.0f));
    EXPECT_FLOAT_EQ(guides->lines[0]->position.x, 0.0f); // centred on the origin, not the view
    guides->setVisible(false);
    EXPECT_FALSE(guides->lines[0]->visible || guides->lines[1]->visible);
}
