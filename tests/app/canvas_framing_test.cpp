// A tall figure (240 by 384 pixels: a green head on a red body, blue arms and legs) as a new user
// meets it in a 1280 by 800 window: the meshing canvas and the texture grid window open with the
// whole figure in view, Frame All fits it again, zooming out brings back what zooming in hid,
// undo keeps the view and the selected wireframe, and the magnified picture is smoothed; the
// meshing windows open on the screen; regions added to the rig show whole on the rig page, are
// undo steps and mark the project changed. Checked on the cameras and on the frames shown.
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/editing/add_region_window.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/texture_grid_window.h"
#include "app/editing/texture_regions_window.h"
#include "app/editing/texture_region_edit_view.h"
#include "app/shell/holder_views.h"
#include "foundation/image_file.h"
#include "meshing_page_fixture.h"
#include "render/render_general_triangles_entity.h"
#include "support/event_wait.h"

#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QWheelEvent>

namespace {

namespace engine_state = tvk::engine_state;

constexpr int kFigureWidth = 240, kFigureHeight = 384;
// Where the figure's parts lie, in picture pixels (rows from the top).
constexpr int kHeadTop = 6, kNeckRow = 98, kFeetRow = 378;

bool writeFigureImage(const std::string& path)
{
    std::vector<unsigned char> pixels(std::size_t(kFigureWidth * kFigureHeight * 4), 0);
    const auto paint = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        unsigned char* p = &pixels[std::size_t(y * kFigureWidth + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    for (int y = 0; y < kFigureHeight; ++y)
        for (int x = 0; x < kFigureWidth; ++x) {
            const bool body = x >= 70 && x < 170 && y >= 90 && y < 250;
            const bool arm = ((x >= 30 && x < 66) || (x >= 174 && x < 210)) && y >= 96 && y < 230;
            const bool leg = ((x >= 78 && x < 116) || (x >= 124 && x < 162)) && y >= 254 && y <= kFeetRow;
            const int dx = x - 120, dy = y - 52;
            const bool head = dx * dx + dy * dy <= 46 * 46;
            if (head)
                paint(x, y, 40, 200, 60);
            else if (body)
                paint(x, y, 220, 40, 40);
            else if (arm || leg)
                paint(x, y, 40, 60, 220);
        }
    return saveAppleImage(path, pixels.data(), kFigureWidth, kFigureHeight, false);
}

bool isGreen(const QColor& c) { return c.green() > 150 && c.red() < 100 && c.blue() < 120; }
bool isBlue(const QColor& c) { return c.blue() > 150 && c.red() < 100 && c.green() < 120; }

// The rows of the frame holding the colour: the first and the last; -1 for none.
std::pair<int, int> rowsHolding(const QImage& frame, bool (*colour)(const QColor&))
{
    int first = -1, last = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); x += 2)
            if (colour(frame.pixelColor(x, y))) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

class FigureProject : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        AppSideUtil::clearSelectedTextureRegions();
        WindowProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(resizeWindow(1280, 800));
        canvas = window->getTextureRenderView();
        const std::string image = path("figure.png");
        ASSERT_TRUE(writeFigureImage(image));
        ASSERT_TRUE(window->createProjectFromPath(path("figure.tvkProj"), image));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return canvas->getInitReady() && canvas->getDrawActive() && !canvas->getShouldRefreshTexture() &&
                   canvas->getMeshTextureFilename() == "character.png" && canvas->getNumRegions() > 1;
        }));
        tvk::test::runQueued();
        aspect = engine_state::getGlobalMeshGrid()->getAspectScale(true);
        ASSERT_FLOAT_EQ(aspect.y / aspect.x, 1.6f);
    }
    void TearDown() override
    {
        AppSideUtil::clearSelectedTextureRegions();
        WindowProject::TearDown();
    }

    // The meshing world point of the picture pixel (column x, row y from the top).
    glm::vec2 worldOf(float x, float y) const
    {
        return {x / kFigureWidth * aspect.x, (1.0f - y / kFigureHeight) * aspect.y};
    }
    // The widget point (y down) of the canvas that shows the world point.
    static QPointF widgetPointOf(const TextureGridRenderView* view, glm::vec2 world)
    {
        const float* v = view->getRenderManager()->cameraView;
        return QPointF((world.x - v[0]) / (v[2] - v[0]) * view->width(),
                       (1.0 - (world.y - v[1]) / (v[3] - v[1])) * view->height());
    }
    // The whole picture inside the canvas's view, which is no more than the margin larger on the
    // side that decides.
    testing::AssertionResult showsWholePicture(const TextureGridRenderView* view) const
    {
        const float* v = view->getRenderManager()->cameraView;
        if (v[0] > 0.0f || v[1] > 0.0f || v[2] < aspect.x || v[3] < aspect.y)
            return testing::AssertionFailure() << "the view " << v[0] << ", " << v[1] << " to " << v[2] << ", "
                                               << v[3] << " cuts the picture of " << aspect.x << " by " << aspect.y;
        const float fill = std::max(aspect.x / (v[2] - v[0]), aspect.y / (v[3] - v[1]));
        if (fill < 0.85f) return testing::AssertionFailure() << "the picture fills only " << fill << " of the view";
        return testing::AssertionSuccess();
    }
    // The head's top and the feet show in the frame, where the camera puts them.
    void expectHeadAndFeetShown(const TextureGridRenderView* view, const QImage& frame) const
    {
        const QPointF head = widgetPointOf(view, worldOf(120, kHeadTop + 4));
        const QPointF feet = widgetPointOf(view, worldOf(97, kFeetRow - 4));
        ASSERT_TRUE(frame.rect().contains(head.toPoint())) << head.x() << ", " << head.y();
        ASSERT_TRUE(frame.rect().contains(feet.toPoint())) << feet.x() << ", " << feet.y();
        EXPECT_TRUE(isGreen(frame.pixelColor(head.toPoint()))) << frame.pixelColor(head.toPoint()).name().toStdString();
        EXPECT_TRUE(isBlue(frame.pixelColor(feet.toPoint()))) << frame.pixelColor(feet.toPoint()).name().toStdString();
        const auto [greenTop, greenBottom] = rowsHolding(frame, isGreen);
        EXPECT_GT(greenTop, 0) << "the head's top row shows below the canvas's top";
    }
    QImage frame(TextureGridRenderView* view)
    {
        EXPECT_TRUE(tvk::test::framesShown(view));
        return view->grabFramebuffer();
    }
    // Wheel notches over the middle of the canvas (of the meshing canvas without one); up zooms in.
    void wheel(int notches, QWidget* target = nullptr)
    {
        if (!target) target = canvas;
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        }
    }
    void mouseOn(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    struct view {
        b2Vec2 centre;
        float width, height;
    };
    static view viewOf(const CameraRenderView* shown)
    {
        return {shown->getCameraPos(), shown->getCameraWidth(), shown->getCameraHeight()};
    }
    static void expectSameView(const view& a, const view& b)
    {
        EXPECT_NEAR(a.centre.x, b.centre.x, 1e-5f);
        EXPECT_NEAR(a.centre.y, b.centre.y, 1e-5f);
        EXPECT_NEAR(a.width, b.width, 1e-5f);
        EXPECT_NEAR(a.height, b.height, 1e-5f);
    }
    // The region under the picture pixel.
    int regionAt(float x, float y) const
    {
        const glm::vec2 world = worldOf(x, y);
        for (int i = 0; i < canvas->getNumRegions(); ++i)
            if (canvas->getRegion(i)->hitTest(b2Vec2(world.x, world.y))) return i;
        return -1;
    }
    static testing::AssertionResult onScreen(const QWidget* shown)
    {
        const QRect screen = shown->screen()->availableGeometry();
        if (screen.contains(shown->frameGeometry())) return testing::AssertionSuccess();
        const QRect f = shown->frameGeometry();
        return testing::AssertionFailure() << shown->objectName().toStdString() << " at " << f.x() << ", " << f.y()
                                           << " size " << f.width() << " by " << f.height() << " leaves the screen "
                                           << screen.width() << " by " << screen.height();
    }

    TextureGridRenderView* canvas = nullptr;
    glm::vec2 aspect{1.0f, 1.0f};
};

} // namespace

TEST_F(FigureProject, TheMeshingCanvasOpensOnTheWholeFigureFrameAllFitsItAndZoomingOutBringsItBack)
{
    QImage shown = frame(canvas);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("canvas_framing_meshing_opened.png", {window->grab().toImage()}, false));
    EXPECT_TRUE(showsWholePicture(canvas));
    expectHeadAndFeetShown(canvas, shown);
    const view opened = viewOf(canvas);

    // Zoomed in the head leaves the view; Frame All brings the whole figure back as it opened.
    wheel(8);
    EXPECT_FALSE(showsWholePicture(canvas));
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "View", "Frame All"));
    EXPECT_TRUE(showsWholePicture(canvas));
    expectSameView(viewOf(canvas), opened);
    expectHeadAndFeetShown(canvas, frame(canvas));

    // Zooming out again brings every part into view.
    wheel(8);
    wheel(-12);
    EXPECT_TRUE(showsWholePicture(canvas) || canvas->getCameraHeight() > opened.height);
    const float* v = canvas->getRenderManager()->cameraView;
    EXPECT_TRUE(v[0] <= 0.0f && v[1] <= 0.0f && v[2] >= aspect.x && v[3] >= aspect.y);
    expectHeadAndFeetShown(canvas, frame(canvas));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("canvas_framing_meshing_zoomed_out.png", {window->grab().toImage()}, false));
}

TEST_F(FigureProject, UndoKeepsTheMeshingViewAndTheSelectedWireframe)
{
    const int body = regionAt(120, 170);
    ASSERT_GE(body, 0);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, widgetPointOf(canvas, worldOf(120, 170)).toPoint());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getRegion(body)->visible; }));

    // The user's own view: zoomed in and moved with the right button.
    wheel(3);
    const QPointF from(canvas->width() * 0.5, canvas->height() * 0.5);
    mouseOn(canvas, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    mouseOn(canvas, QEvent::MouseMove, from + QPointF(40, 25), Qt::NoButton, Qt::RightButton);
    mouseOn(canvas, QEvent::MouseButtonRelease, from + QPointF(40, 25), Qt::RightButton, Qt::NoButton);

    // Grown by a ring: one undo step.
    const std::size_t before = engine_state::getGlobalMeshGrid()->getGridEntities()[std::size_t(body)].getTable().size();
    tvk::test::answerNextAlert("OK", "1");
    QTest::mouseClick(window->getTextureRegionEditView()->growBtn, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return engine_state::getGlobalMeshGrid()->getGridEntities()[std::size_t(body)].getTable().size() > before;
    }));
    frame(canvas);
    const view kept = viewOf(canvas);

    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Undo"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return engine_state::getGlobalMeshGrid()->getGridEntities()[std::size_t(body)].getTable().size() == before &&
               !canvas->getShouldRefreshTexture() && canvas->getDrawActive();
    }));
    const QImage undone = frame(canvas);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("canvas_framing_meshing_undone.png", {window->grab().toImage()}, false));
    expectSameView(viewOf(canvas), kept);
    EXPECT_TRUE(canvas->getRegion(body)->visible) << "the selected region's wireframe still shows";
    EXPECT_EQ(window->getTextureRegionsView()->selectedRowIndexes(), std::vector<int>{body});
    // Its lines show over the red body: pixels there that are not the body's red.
    const QPointF middle = widgetPointOf(canvas, worldOf(120, 170));
    int lines = 0;
    for (int dy = -40; dy <= 40; ++dy)
        for (int dx = -40; dx <= 40; ++dx) {
            const QColor c = undone.pixelColor(middle.toPoint() + QPoint(dx, dy));
            if (c.green() > 90 || c.blue() > 90) ++lines;
        }
    EXPECT_GT(lines, 30);
}

TEST_F(FigureProject, TheMagnifiedPictureIsSmoothed)
{
    // The neck, where the green head meets the red body, moved to the middle and magnified.
    const QPointF neck = widgetPointOf(canvas, worldOf(120, kNeckRow + 0.5f));
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    mouseOn(canvas, QEvent::MouseButtonPress, neck, Qt::RightButton, Qt::RightButton);
    for (int i = 1; i <= 10; ++i)
        mouseOn(canvas, QEvent::MouseMove, neck + (middle - neck) * (i / 10.0), Qt::NoButton, Qt::RightButton);
    mouseOn(canvas, QEvent::MouseButtonRelease, middle, Qt::RightButton, Qt::NoButton);
    wheel(40);
    const QImage magnified = frame(canvas);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("canvas_framing_meshing_magnified.png", {magnified}, false));
    // Up the middle column from red to green: the colours between show the filtering.
    const int x = canvas->width() / 2;
    int red = 0, green = 0, between = 0;
    for (int y = 0; y < magnified.height(); ++y) {
        const QColor c = magnified.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60)
            ++red;
        else if (c.green() > 180 && c.red() < 60)
            ++green;
        else if (c.red() > 60 && c.green() > 60)
            ++between;
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(green, 10);
    EXPECT_GT(between, 10) << "a texel magnified " << canvas->height() * 4.0f / (kFigureHeight * canvas->getCameraHeight())
                           << " times shows as a hard step";
}

TEST_F(FigureProject, TheTextureGridAndRegionsWindowsOpenOnScreenOnTheWholeFigure)
{
    choose("toolActionsTextureGridWindow");
    TextureGridWindowController* gridWindow = delegate.getTextureGridController();
    ASSERT_NE(gridWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gridWindow, tvk::test::kWaitDeadlineMs));
    TextureGridRenderView* second = gridWindow->getRenderView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return second->getInitReady() && second->getNumRegions() > 1; }));
    const QImage shown = frame(second);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("canvas_framing_texture_grid_window.png", {shown}, false));
    EXPECT_TRUE(showsWholePicture(second));
    expectHeadAndFeetShown(second, shown);
    EXPECT_TRUE(onScreen(gridWindow));

    choose("toolActionsRegionsListWindow");
    TextureRegionsWindowController* list = delegate.getTextureRegionsController();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, tvk::test::kWaitDeadlineMs));
    EXPECT_TRUE(onScreen(list));
}

// The rig page of the figure: the regions added from the Add Region sheet show whole, Frame
// All fits them; the addition is an undo step that marks the project changed, so closing the
// window asks first, and Undo and Redo take it away and bring it back; a region dropped on the
// canvas is one more step.
TEST_F(FigureProject, RegionsAddedToTheRigShowWholeAreUndoStepsAndMarkTheProjectChanged)
{
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "File", "Save"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !engine_state::getProjectChanged(); }));
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Rig"));
    BoneRenderView* rig = window->getBoneRenderView();
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART && rig->getDrawActive() && rig->getInitReady(); }));

    QAction* add = window->getToolbarItem("MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID");
    ASSERT_NE(add, nullptr);
    QToolButton* addButton =
        window->findChild<QToolBar*>("mainToolbar")->widgetForAction(add)->findChild<QToolButton*>();
    ASSERT_NE(addButton, nullptr);
    QTest::mouseClick(addButton, Qt::LeftButton);
    AddRegionWindowController* picker = delegate.getAddRegionWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return picker->isVisible(); }));
    const int regions = picker->regionListView->count();
    ASSERT_GT(regions, 1);
    picker->regionListView->setFocus();
    QTest::keyClick(picker->regionListView, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(int(picker->getSelectedMeshes().size()), regions);
    QTest::mouseClick(picker->okBtn, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return int(rig->getTriPackages()->size()) == regions; }));
    EXPECT_TRUE(engine_state::getProjectChanged());

    // The whole figure shows: the head's top and the feet inside the frame.
    const auto expectWholeFigure = [&](const char* shotName) {
        ASSERT_TRUE(tvk::test::framesShown(rig, 3));
        const QImage shown = rig->grabFramebuffer();
        ASSERT_TRUE(tvk::test::saveScreenshotSheet(shotName, {window->grab().toImage()}, false));
        const auto [greenTop, greenBottom] = rowsHolding(shown, isGreen);
        const auto [blueTop, blueBottom] = rowsHolding(shown, isBlue);
        EXPECT_GT(greenTop, 2) << "the head's top shows";
        EXPECT_GT(blueBottom, greenBottom);
        EXPECT_LT(blueBottom, shown.height() - 3) << "the feet show";
    };
    expectWholeFigure("canvas_framing_rig_added.png");
    rig->zoomCamera(3.0f);
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "View", "Frame All"));
    expectWholeFigure("canvas_framing_rig_frame_all.png");

    // Closing the window asks about the unsaved addition; Cancel keeps it open.
    auto asked = tvk::test::answerNextAlert("Cancel");
    window->close();
    EXPECT_TRUE(asked->shown);
    EXPECT_EQ(asked->message, "Do you want to save the changes made to the project?");
    EXPECT_TRUE(window->isVisible());

    // Undo and Redo take the regions away and bring them back, the user's zoom kept.
    wheel(2, rig);
    const view zoomed = viewOf(rig);
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Undo"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rig->getTriPackages()->empty(); }));
    EXPECT_TRUE(engine_state::getGlobalBoneComposition()->getTriPackages().empty());
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Redo"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return int(rig->getTriPackages()->size()) == regions; }));
    EXPECT_EQ(int(engine_state::getGlobalBoneComposition()->getTriPackages().size()), regions);
    ASSERT_TRUE(tvk::test::framesShown(rig, 3));
    expectSameView(viewOf(rig), zoomed);

    // A region's name dropped on the canvas adds it, one step more.
    ASSERT_TRUE(tvk::test::framesShown(rig));
    QMimeData data;
    data.setText(QString::fromStdString(engine_state::getGlobalMeshGrid()->getGridEntities().front().getName()));
    const QPointF at(rig->width() * 0.2, rig->height() * 0.5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(rig)->event(&enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(rig)->event(&drop);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return int(rig->getTriPackages()->size()) == regions + 1; }));
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Undo"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return int(rig->getTriPackages()->size()) == regions; }));
}
