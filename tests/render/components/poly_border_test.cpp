// The custom polygon tool: drawing and closing a border into a region, editing its points with
// the tool's own undo and redo, and slicing it in two.
#include "component_canvas.h"
#include "document/project_sections.h"
#include "model/mesh_grid.h"
#include "render/components/poly_border_component.h"
#include "render/render_curve_entity.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/texture_grid_selection.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct PolyBorder : tvk::test::componentCanvas {
    void SetUp() override
    {
        componentCanvas::SetUp();
        auto* grid = new meshGrid();
        grid->setImageSize(64, 64);
        tvk::engine_state::setGlobalMeshGrid(grid); // the engine state frees it
        // Closing and slicing push project undo snapshots, which the document writes.
        tvk::engine_state::setProjectSectionsWriter(&tvk::engine_state::writeProjectSections);
    }
    void TearDown() override
    {
        AppSideUtil::clearSelectedTextureRegions();
        componentCanvas::TearDown();
    }
    meshGrid& grid() { return *tvk::engine_state::getGlobalMeshGrid(); }
    // Selects the region of that name, as the regions list does.
    void select(const std::string& name)
    {
        AppSideUtil::clearSelectedTextureRegions();
        AppSideUtil::selectTextureRegion(grid().findGridEntityIndex(name));
    }
    // Draws the rectangle's corners and closes the border on the first one.
    void drawSquare(polyBorderComponent& tool)
    {
        for (const b2Vec2 p : {b2Vec2(-4, -3), b2Vec2(4, -3), b2Vec2(4, 3), b2Vec2(-4, 3)}) {
            tool.pointerMoved(p);
            tool.mouseDown(p, false, false);
        }
        tool.pointerMoved(b2Vec2(-3.9f, -3.05f));
        frame();
        ASSERT_TRUE(tool.getClosing());
        tool.mouseDown(b2Vec2(-3.9f, -3.05f), false, false);
    }
};

} // namespace

TEST_F(PolyBorder, PressesPlacePointsAndAPressOnTheFirstClosesTheBorderIntoARegion)
{
    auto* tool = new polyBorderComponent(game.get());
    tool->mouseDown(b2Vec2(-4, -3), false, false);
    tool->pointerMoved(b2Vec2(-4, -3)); // on the first point, but only one placed
    frame();
    EXPECT_FALSE(tool->getClosing());
    tool->pointerMoved(b2Vec2(4, -3));
    tool->mouseDown(b2Vec2(4, -3), false, false);
    frame();
    EXPECT_EQ(tool->getOutlinePoints().size(), 3u); // n presses: n + 1 points, the last at the pointer
    EXPECT_EQ(tool->markers.size(), 3u);
    EXPECT_FLOAT_EQ(tool->markers[0]->size.x, 0.3f); // 1.5 marker units

    for (const b2Vec2 p : {b2Vec2(4, 3), b2Vec2(-4, 3)}) {
        tool->pointerMoved(p);
        tool->mouseDown(p, false, false);
    }
    tool->pointerMoved(b2Vec2(-2, 0));
    frame();
    tvk::test::componentCanvas::shot("components_poly_border_drawing");
    tool->pointerMoved(b2Vec2(-3.8f, -3.1f));
    frame();
    EXPECT_TRUE(tool->getClosing());
    EXPECT_FLOAT_EQ(tool->markers[0]->color[1], 0.0f); // the first marker turns red
    tool->mouseDown(b2Vec2(-3.8f, -3.1f), false, false);
    ASSERT_EQ(grid().getGridEntities().size(), 1u);
    const meshGridEntity& region = grid().getGridEntities().back();
    EXPECT_EQ(region.getPrivateGrid()->polycustom_border_pts.size(), 4u); // the placed points only
    EXPECT_EQ(tool->mode, 1);
    EXPECT_EQ(tool->markers.size(), region.getPrivateGrid()->getGridPts().size());
    frame();
    EXPECT_FALSE(tool->outlineCurve->visible);
}

TEST_F(PolyBorder, EditingPointsHasItsOwnUndoAndRedo)
{
    auto* tool = new polyBorderComponent(game.get());
    drawSquare(*tool);
    const std::string name = grid().getGridEntities().back().getName();
    select(name);
    meshGrid& region = *grid().findGridEntity(name)->getPrivateGrid();
    const std::vector<glm::vec2> before = region.getGridPts();
    const std::size_t triangles = region.getGridTris().size();

    tool->mouseDown(b2Vec2(before[0].x, before[0].y), false, false);
    EXPECT_EQ(tool->getSelectedPoint(), 0);
    tool->pointerMoved(b2Vec2(before[0].x + 0.5f, before[0].y));
    tool->pointerMoved(b2Vec2(before[0].x + 1.0f, before[0].y - 0.5f));
    tool->mouseUp(b2Vec2(0, 0));
    EXPECT_FLOAT_EQ(region.getGridPts()[0].x, before[0].x + 1.0f);
    EXPECT_FLOAT_EQ(tool->markers[0]->position.y, before[0].y - 0.5f);
    frame();
    frame(); // the border's markers, replaced at the closing, are swept after one frame
    tvk::test::componentCanvas::shot("components_poly_border_editing");

    tool->undoRedo(true);
    EXPECT_EQ(region.getGridPts(), before);
    tool->undoRedo(false);
    EXPECT_FLOAT_EQ(region.getGridPts()[0].x, before[0].x + 1.0f);
    EXPECT_EQ(region.getGridTris().size(), triangles);
    tool->undoRedo(true);
    tool->undoRedo(true); // nothing left: nothing happens
    EXPECT_EQ(region.getGridPts(), before);

    // Shift adds a point inside; far outside it adds none and leaves no undo step.
    const std::size_t undoSteps = tool->getUndoCount();
    tool->mouseDown(b2Vec2(20, 20), true, false);
    EXPECT_EQ(tool->getUndoCount(), undoSteps);
    tool->mouseDown(b2Vec2(0.3f, 0.2f), true, false);
    EXPECT_EQ(region.getGridPts().size(), before.size() + 1);
    EXPECT_EQ(tool->getUndoCount(), undoSteps + 1);
    // Ctrl on no point removes nothing.
    tool->mouseDown(b2Vec2(20, 20), false, true);
    EXPECT_EQ(region.getGridPts().size(), before.size() + 1);
}

TEST_F(PolyBorder, ACutLineAcrossTheBorderTwiceSlicesTheRegionInTwo)
{
    auto* tool = new polyBorderComponent(game.get());
    drawSquare(*tool);
    select(grid().getGridEntities().back().getName());
    tool->mode = 2;
    // Crossing once: nothing is sliced.
    tool->mouseDown(b2Vec2(0, 5), false, false);
    tool->pointerMoved(b2Vec2(0, 0));
    tool->mouseDown(b2Vec2(0, 0), false, false);
    tool->pointerMoved(b2Vec2(-1, 0));
    EXPECT_FALSE(tool->slicePolygon());
    EXPECT_EQ(grid().getGridEntities().size(), 1u);

    auto* cut = new polyBorderComponent(game.get());
    cut->mode = 2;
    cut->mouseDown(b2Vec2(0.5f, 5), false, false);
    cut->pointerMoved(b2Vec2(-0.5f, -5));
    cut->mouseDown(b2Vec2(-0.5f, -5), false, false);
    cut->pointerMoved(b2Vec2(3, -6));
    frame();
    tvk::test::componentCanvas::shot("components_poly_border_slice");
    ASSERT_TRUE(cut->slicePolygon());
    ASSERT_EQ(grid().getGridEntities().size(), 2u);
    const auto [lowA, highA] = grid().getGridEntities()[0].getPrivateGrid()->getPtsBounds();
    const auto [lowB, highB] = grid().getGridEntities()[1].getPrivateGrid()->getPtsBounds();
    EXPECT_NE(grid().getGridEntities()[0].getName(), grid().getGridEntities()[1].getName());
    // The two pieces meet along the cut, one on each side.
    EXPECT_LT(std::min(highA.x, highB.x), 0.6f);
    EXPECT_GT(std::max(lowA.x, lowB.x), -0.6f);
}
