// The region-image swap picker through the deform motor panel: image swapping switched on for
// a region picked on the canvas, "Local Region Image" chosen, a portion of the picture picked
// on the sheet's canvas and keyed at the current frame; the posed region then shows it.
#include "app/editing/swap_image_window.h"
#include "app/editing/texture_picking_view.h"
#include "app/motors/deform_motor_edit_view.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_region.h"
#include "model/region_layout.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "render/render_basic_texture_entity.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "swaps_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>

namespace engine_state = tvk::engine_state;

namespace {

class SwapImagePicker : public tvk::test::swapsProject {
protected:
    SwapImageWindowController* sheet() const { return delegate.getSwapImageWindowController(); }

    void openPicker()
    {
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { clickWidget(panel()->configureImageSwitchBtn); },
                                              "Local Region Image"));
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return sheet()->isVisible() && sheet()->renderView->getInitReady(); }));
        ASSERT_TRUE(tvk::test::framesShown(sheet()->renderView));
    }
    static int activeImages(meshUVMotorManager& manager)
    {
        int count = 0;
        for (auto& entry : manager.getImages()) count += entry.second.valid ? 1 : 0;
        return count;
    }

    // A view point (from the top left) on no portion.
    static QPoint besideEveryPortion(const SwapImageRenderView& view)
    {
        for (int y = 0; y < view.height(); y += 10)
            for (int x = 0; x < view.width(); x += 10) {
                const b2Vec2 world = view.getWorldPosFromScreen(b2Vec2(float(x), float(view.height() - y)));
                const auto& portions = view.getPortionRenders();
                if (std::none_of(portions.begin(), portions.end(), [&](const auto& p) { return p.second->hitTest(world); }))
                    return QPoint(x, y);
            }
        ADD_FAILURE() << "the portions cover the whole view";
        return QPoint();
    }
};

TEST_F(SwapImagePicker, APickedPortionIsKeyedOnTheRegionAtTheFrameTheSheetOpenedAt)
{
    startOnRegion();
    meshUVMotorManager& uvs = *engine_state::getGlobalUVMotorManager();
    meshUVSwapMotor* motor = swaps;
    const int frame = 7;
    engine_state::setCurrentTime(frame);

    ASSERT_NO_FATAL_FAILURE(openPicker());
    const meshGrid& grid = *engine_state::getGlobalMeshGrid();
    const std::size_t regions = grid.getGridEntities().size();
    ASSERT_GE(regions, 2u);
    EXPECT_EQ(sheet()->renderView->getPortionRenders().size(), regions);
    EXPECT_EQ(activeImages(uvs), int(regions));
    EXPECT_FALSE(sheet()->setBtn->isEnabled()) << "nothing picked yet";
    // Pictured before the pick: a picked portion pulses from frame to frame.
    ASSERT_TRUE(tvk::test::framesShown(sheet()->renderView, 4));
    EXPECT_TRUE(tvk::test::looksAsExpected("swap_image_window", sheet()));

    // The second region's portion, clicked at its centre on the sheet's canvas.
    glm::vec2 scale(1.0f);
    const auto boxes = meshBoneUtil::computeGridEntityBoxes(grid, scale);
    EXPECT_EQ(sheet()->getUVScaling(), scale);
    const glm::vec2 centre = 0.5f * (boxes[1].first + boxes[1].second);
    SwapImageRenderView* view = sheet()->renderView;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->viewPointOf(centre.x, centre.y).toPoint());
    const int picked = view->getSelectSwapIndex();
    ASSERT_GT(picked, 0);
    const meshUVImage& image = *uvs.getImage(picked);
    EXPECT_NEAR(image.centre.x, centre.x * scale.x, 1e-5f);
    EXPECT_NEAR(image.centre.y, centre.y * scale.y, 1e-5f);
    EXPECT_TRUE(sheet()->setBtn->isEnabled());

    // A click beside every portion keeps the pick.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, besideEveryPortion(*view));
    EXPECT_EQ(view->getSelectSwapIndex(), picked);

    const size_t undos = animationUndoCount();
    EXPECT_TRUE(asksForBake([&] { clickWidget(sheet()->setBtn); })) << "the sheet's Set asks for a bake";
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(motor->getImageKeyFrames(), std::vector<int>{frame});
    EXPECT_EQ(motor->getImageAtFrame(uvs, frame), &image);
    drawUntilBaked();
    showFrame(float(frame));
    EXPECT_NEAR(region->getUvWarpGlobalOffset().x, image.warpCentre.x, 1e-5f);
    EXPECT_NEAR(region->getUvWarpGlobalOffset().y, image.warpCentre.y, 1e-5f);

    // Opening again takes the same rectangles up again: the keyed image still resolves, and
    // the project does not grow by a set of images per opening.
    const std::size_t images = uvs.getImages().size();
    ASSERT_NO_FATAL_FAILURE(openPicker());
    EXPECT_EQ(uvs.getImages().size(), images);
    EXPECT_EQ(activeImages(uvs), int(regions));
    EXPECT_EQ(view->getSelectSwapIndex(), picked) << "the last pick is kept";
    clickWidget(sheet()->okBtn);
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(motor->getImageKeyFrames(), std::vector<int>{frame}) << "Close keys nothing";
}

TEST_F(SwapImagePicker, TheCanvasPansByATenthPerHundredPointsAndIgnoresAStillWheel)
{
    startOnRegion();
    ASSERT_NO_FATAL_FAILURE(openPicker());
    SwapImageRenderView* view = sheet()->renderView;
    const b2Vec2 before = view->getCameraPos();
    const float width = view->getCameraWidth();
    // Right, then up: the picture follows the pointer at a tenth of a unit per 100 points.
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(200, 300));
    for (const QPointF to : {QPointF(300, 300), QPointF(300, 200)}) {
        QMouseEvent drag(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &drag);
    }
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_NEAR(view->getCameraPos().x, before.x - 0.1f, 1e-4f);
    EXPECT_NEAR(view->getCameraPos().y, before.y - 0.1f, 1e-4f);

    QWheelEvent still(QPointF(300, 300), view->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &still);
    EXPECT_FLOAT_EQ(view->getCameraWidth(), width);
    QWheelEvent in(QPointF(300, 300), view->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &in);
    EXPECT_LT(view->getCameraWidth(), width);
    clickWidget(sheet()->okBtn);
}

} // namespace
