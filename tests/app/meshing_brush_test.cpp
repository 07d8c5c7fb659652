// The meshing page's new-region brush on a tall picture of a figure, as a user meets it: the
// bar's buttons, the radius slider worked with keys, the brush moved and stroked on the canvas;
// checked on the grid's regions and triangles, the status bar and the pixels the display shows.
#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/texture_region_edit_view.h"
#include "app/editing/texture_region_sculpt_view.h"
#include "app/shell/holder_views.h"
#include "foundation/image_file.h"
#include "model/mesh_grid.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/texture_grid_selection.h"
#include "support/display_picture.h"
#include "window_project_fixture.h"

#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <glm/gtc/constants.hpp>

// Named: the test files of a unity batch share one translation unit.
namespace meshing_brush_test {

namespace engine_state = tvk::engine_state;

// A project made from a 794 by 1123 picture: an oval figure in the middle of a clear ground,
// meshed into one region.
class FigureBrush : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        AppSideUtil::clearSelectedTextureRegions();
        WindowProject::SetUp();
        window->resize(1280, 800);
        canvas = window->getTextureRenderView();
        const std::string image = path("figure.png");
        ASSERT_TRUE(writeFigure(image));
        ASSERT_TRUE(window->createProjectFromPath(path("figure.tvkProj"), image));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return canvas->getInitReady() && canvas->getDrawActive() && !canvas->getShouldRefreshTexture() &&
                   canvas->getMeshTextureFilename() == "character.png" && canvas->getNumRegions() == 1;
        }));
        tvk::test::runQueued();
        bar = window->getTextureRegionEditView();
        sculpt = qobject_cast<TextureRegionSculptView*>(
            window->getTextureRegionEditHolderView()->getTabSubview(2));
        ASSERT_NE(sculpt, nullptr);
    }
    void TearDown() override
    {
        AppSideUtil::clearSelectedTextureRegions();
        WindowProject::TearDown();
    }
    static meshGrid& grid() { return *engine_state::getGlobalMeshGrid(); }
    static bool writeFigure(const std::string& file)
    {
        const int w = 794, h = 1123;
        std::vector<unsigned char> pixels(std::size_t(w) * h * 4, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = (float(x) - w / 2.0f) / 250.0f, dy = (float(y) - h / 2.0f) / 450.0f;
                if (dx * dx + dy * dy > 1.0f) continue;
                unsigned char* p = &pixels[(std::size_t(y) * w + std::size_t(x)) * 4];
                p[0] = 180;
                p[1] = 140;
                p[2] = 100;
                p[3] = 255;
            }
        return saveAppleImage(file, pixels.data(), w, h, false);
    }
    // The widget point (y down) that shows the world point.
    QPointF viewAt(float x, float y) const
    {
        const b2Vec2 p = canvas->getRenderManager()->worldToScreen(b2Vec2(x, y), float(canvas->width()),
                                                                   float(canvas->height()));
        return QPointF(p.x, canvas->height() - p.y);
    }
    void send(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    void hover(float x, float y) { send(QEvent::MouseMove, viewAt(x, y), Qt::NoButton, Qt::NoButton); }
    // A press, moves in steps along the line on the screen, and a release.
    void stroke(float x0, float y0, float x1, float y1)
    {
        const QPointF from = viewAt(x0, y0), to = viewAt(x1, y1);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 20; ++i)
            send(QEvent::MouseMove, from + (to - from) * (i / 20.0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void clickButton(QAbstractButton* button)
    {
        ASSERT_TRUE(button->isEnabled()) << button->toolTip().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        tvk::test::runQueued();
    }
    // The slider at the value from the keyboard: Home, then single steps up.
    void radiusSliderAt(int value)
    {
        QSlider* slider = sculpt->radiusSlider;
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return slider->isVisible(); }));
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = slider->value(); i < value; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        ASSERT_EQ(slider->value(), value);
    }
    // What the display shows of the canvas once it rests, saved under the name.
    QImage shown(const std::string& name)
    {
        EXPECT_TRUE(tvk::test::canvasRests(*canvas));
        const QImage picture = tvk::test::displayedPicture(canvas);
        picture.save(QString::fromStdString(tvk::test::screenshotPath(name).string()));
        return picture;
    }

    TextureGridRenderView* canvas = nullptr;
    TextureRegionEditView* bar = nullptr;
    TextureRegionSculptView* sculpt = nullptr;
};

// How far from the pointer, along its row and column of the display, the pixels that pass the
// test reach: the mean of the four ways.
template <typename Test> float meanReach(const QImage& picture, QPoint centre, Test test)
{
    int total = 0;
    for (const QPoint way : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
        int found = 0;
        for (int step = 1; step < 200 && picture.rect().contains(centre + step * way); ++step)
            if (test(picture.pixelColor(centre + step * way))) found = step;
        total += found;
    }
    return float(total) / 4.0f;
}

// Over the clear ground the brush offers the cells it would take, and its circle is drawn as
// large as they are on the whole: the disc inside the circle on the display has the mean area
// of what it takes over the places of a cell, at the slider's 40 % and at its end.
TEST_F(FigureBrush, TheNewRegionBrushIsDrawnAsLargeAsWhatItTakes)
{
    clickButton(bar->newBtn);
    const auto isRing = [](const QColor& c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
    std::vector<renderGeneralTrianglesEntity*> wireframes;
    for (int i = 0; i < canvas->getNumRegions(); ++i)
        wireframes.push_back(canvas->getRegion(i));
    const glm::vec2 cell =
        grid().getAspectScale(true) / glm::vec2(float(grid().getResX() - 1), float(grid().getResY() - 1));
    std::vector<float> circles;
    for (const int value : {58, 100}) {
        ASSERT_NO_FATAL_FAILURE(radiusSliderAt(value));
        const float x0 = 0.1f, y0 = 0.2f;
        hover(x0, y0);
        const QImage picture = shown("meshing_new_brush_" + std::to_string(value) + ".png");
        const float* view = canvas->getRenderManager()->cameraView;
        const float circle = meanReach(picture, viewAt(x0, y0).toPoint(), isRing) * (view[2] - view[0]) /
                             float(canvas->width());
        circles.push_back(circle);
        // The cells a stroke would take, as the canvas offers them, over places across a cell.
        float area = 0.0f;
        int places = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j, ++places) {
                const AppSideUtil::brushCoverage offered = AppSideUtil::coverageAtBrush(
                    wireframes, AppSideUtil::getNewMeshRender(), AppSideUtil::getNewMeshEntity(),
                    x0 + cell.x * float(i) / 4.0f, y0 + cell.y * float(j) / 4.0f,
                    canvas->getTrackCircleRadius(), true);
                for (const std::array<int, 3>& corners : offered.changed) {
                    const glm::vec2 a = grid().getGridPts()[std::size_t(corners[0])];
                    const glm::vec2 b = grid().getGridPts()[std::size_t(corners[1])];
                    const glm::vec2 c = grid().getGridPts()[std::size_t(corners[2])];
                    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0f;
                }
            }
        area /= float(places);
        const float disc = glm::pi<float>() * circle * circle;
        EXPECT_NEAR(disc, area, 0.15f * area) << "slider " << value;
    }
    EXPECT_GT(circles[1], circles[0]) << "the circle grows with the slider";
    clickButton(sculpt->doneBtn);
}

// Cells that cover none of the picture make no region: Finished Sculpting says so and leaves
// the grid as it was. A region reaching onto the picture is made.
TEST_F(FigureBrush, ARegionOfCellsThatCoverNoPictureIsNotMade)
{
    const auto activeTriangles = [] {
        std::vector<int> active;
        for (std::size_t t = 0; t < grid().getGridTris().size(); ++t)
            if (grid().getGridTris()[t].getActive()) active.push_back(int(t));
        return active;
    };
    const std::vector<int> activeBefore = activeTriangles();
    clickButton(bar->newBtn);
    ASSERT_NO_FATAL_FAILURE(radiusSliderAt(58));
    // From the clear ground beside the figure onto it, which the figure's region holds.
    stroke(0.1f, 0.3f, 0.5f, 0.7f);
    ASSERT_GT(AppSideUtil::getNewMeshEntity()->getTable().size(), 0u);
    shown("meshing_empty_cells_painted.png");
    clickButton(sculpt->doneBtn);
    EXPECT_EQ(grid().getGridEntities().size(), 1u);
    EXPECT_EQ(canvas->getNumRegions(), 1);
    EXPECT_EQ(window->getTextureRegionsView()->model()->rowCount(), 1);
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "No region was made: its triangles cover none of the picture.");
    EXPECT_EQ(activeTriangles(), activeBefore) << "the painted cells are left as they were";
    ASSERT_TRUE(tvk::test::canvasRests(*canvas));
    ASSERT_TRUE(
        tvk::test::saveScreenshotSheet("meshing_empty_cells_refused.png", {window->grab().toImage()}, false));

    // With the figure's region removed, a stroke from the ground onto the figure makes one.
    hover(0.5f, 0.7f);
    send(QEvent::MouseButtonPress, viewAt(0.5f, 0.7f), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, viewAt(0.5f, 0.7f), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar->removeBtn->isEnabled(); }));
    clickButton(bar->removeBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 0; }));
    clickButton(bar->newBtn);
    ASSERT_NO_FATAL_FAILURE(radiusSliderAt(58));
    stroke(0.1f, 0.3f, 0.5f, 0.7f);
    const std::size_t painted = AppSideUtil::getNewMeshEntity()->getTable().size();
    clickButton(sculpt->doneBtn);
    ASSERT_EQ(grid().getGridEntities().size(), 1u);
    EXPECT_EQ(grid().getGridEntities().front().getTable().size(), painted);
    EXPECT_EQ(window->getTextureRegionsView()->model()->rowCount(), 1);
    tvk::test::runQueued();
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Made the region \"" + grid().getGridEntities().front().getName() + "\" of " + std::to_string(painted) +
                  " triangles")
        << "the refusal said before is gone";
}

// A quick drag sends its moves far apart: the brush paints the whole way between them. After a
// press and one move down the clear ground, the brush along the path offers nothing more.
TEST_F(FigureBrush, AQuickStrokePaintsTheWholeWayBetweenItsMoves)
{
    clickButton(bar->newBtn);
    ASSERT_NO_FATAL_FAILURE(radiusSliderAt(58));
    std::vector<renderGeneralTrianglesEntity*> wireframes;
    for (int i = 0; i < canvas->getNumRegions(); ++i)
        wireframes.push_back(canvas->getRegion(i));
    const float x = 0.1f, top = 0.2f, bottom = 0.8f;
    hover(x, top);
    send(QEvent::MouseButtonPress, viewAt(x, top), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, viewAt(x, bottom), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, viewAt(x, bottom), Qt::LeftButton, Qt::NoButton);
    ASSERT_GT(AppSideUtil::getNewMeshEntity()->getTable().size(), 0u);
    for (int i = 0; i <= 12; ++i) {
        const float y = top + (bottom - top) * float(i) / 12.0f;
        const AppSideUtil::brushCoverage left =
            AppSideUtil::coverageAtBrush(wireframes, AppSideUtil::getNewMeshRender(), AppSideUtil::getNewMeshEntity(),
                                         x, y, canvas->getTrackCircleRadius(), true);
        EXPECT_TRUE(left.changed.empty()) << left.changed.size() << " cells under the path at " << y << " were skipped";
    }
    shown("meshing_quick_stroke.png");
    clickButton(sculpt->doneBtn);
}

} // namespace meshing_brush_test
