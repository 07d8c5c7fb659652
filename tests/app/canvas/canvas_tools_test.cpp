// The rig canvas's attachment tools take the mouse while active: the clip's anchor point
// follows presses and drags, a press embeds a point in the posed triangle under it.
#include "app/canvas/anchor_point_window.h"
#include "app/canvas/rig_render_view.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/holder_views.h"
#include "app/shell/window_hosts.h"
#include "model/anchor_point_holder.h"
#include "render/components/descrip_text_render_component.h"
#include "render/components/marker_draws.h"
#include "render/render_text_entity.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QAction>
#include <QPushButton>
#include <QStackedWidget>

namespace engine_state = tvk::engine_state;

namespace {

using CanvasTools = tvk::test::rigCanvasScaledProject;

// While the tool is active it takes the mouse events before bone picking does. The test shows both
// sides: no bone is selected with the tool on, and the same kind of click selects one once it is
// off.
TEST_F(CanvasTools, TheAnchorToolPlacesTheClipsAnchorInsteadOfPickingBones)
{
    start();
    canvas->setAnchorPointActive(true);
    press(glm::vec2(3.0f, 4.0f));
    dragTo(glm::vec2(5.0f, -2.0f));
    release(glm::vec2(5.0f, -2.0f));
    drawFrame();
    anchorPoint* anchor = engine_state::getAnchorPointHolder()->getAnchor(engine_state::getActiveClipName());
    // The clip's anchor exists only once it has been placed, so the pointer is checked before it
    // is read.
    ASSERT_NE(anchor, nullptr);
    EXPECT_NEAR(anchor->point.x, 5.0f, 0.05f);
    EXPECT_NEAR(anchor->point.y, -2.0f, 0.05f);
    EXPECT_TRUE(engine_state::getSelectedBones().empty());
    // The marker pulses in from transparent.
    for (int i = 0; i < 15; ++i)
        drawFrame();
    const QImage shown = drawFrame();
    saveShot(shown, "canvas_anchor_point.png");
    // Converts the anchor's world position to canvas pixels. Both brightness checks sample this
    // one pixel, so the camera must not move between them.
    const QPoint marker = at(glm::vec2(5.0f, -2.0f)).toPoint();
    const auto brightness = [&](const QImage& image) {
        const QColor c = image.pixelColor(marker);
        // The sum runs from 0 to 765, so the limits 3 * 180 and 3 * 120 below stand for average
        // channel values of 180 and 120.
        return c.red() + c.green() + c.blue();
    };
    EXPECT_GT(brightness(shown), 3 * 180) << "the marker stands on the anchor";

    canvas->setAnchorPointActive(false);
    EXPECT_LT(brightness(drawFrame()), 3 * 120) << "and goes with the tool";
    click(middle("root"));
    EXPECT_EQ(engine_state::getSelectedBones().size(), 1u) << "inactive, the press picks again";
    // Picking the bone leaves the placed anchor where it was: turning the tool off ends the
    // editing and keeps the point.
    EXPECT_NEAR(anchor->point.x, 5.0f, 0.05f);
}

// The tool lives exactly as long as its window is open. Opening it locks the motor pages, and both
// the OK button and Escape must undo the two together.
TEST_F(CanvasTools, TheAnchorWindowKeepsTheToolOnAndTheEditingControlsLockedUntilItGoes)
{
    start();
    QStackedWidget* motorPages = window->getMotorEditHolderView()->getTabView();
    ASSERT_TRUE(motorPages->isVisible());
    QAction* item = window->getMenuItem("animateAnimAnchorPointItem");
    // The item must be enabled at this point, as a disabled action ignores trigger.
    ASSERT_TRUE(window->validateMenuItem(item));
    item->trigger();
    AnchorPointWindowController* tool = applicationAnchorPointWindow();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
    EXPECT_TRUE(tool->windowFlags() & Qt::WindowStaysOnTopHint) << "floats over the main window";
    EXPECT_TRUE(canvas->getAnchorPointActive());
    EXPECT_FALSE(motorPages->isVisible()) << "the editing controls are locked";
    EXPECT_TRUE(tvk::test::looksAsExpected("canvas_anchor_window", tool));

    // The click goes to the canvas while the tool window is open, so the window must not block
    // input to the main window.
    click(glm::vec2(-4.0f, 3.0f));
    anchorPoint* anchor = engine_state::getAnchorPointHolder()->getAnchor(engine_state::getActiveClipName());
    ASSERT_NE(anchor, nullptr);
    EXPECT_NEAR(anchor->point.x, -4.0f, 0.05f);
    EXPECT_NEAR(anchor->point.y, 3.0f, 0.05f);

    QTest::mouseClick(tool->okBtn, Qt::LeftButton);
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(canvas->getAnchorPointActive());
    EXPECT_TRUE(motorPages->isVisible());

    // Escape, like the title bar's close button, ends it the same way.
    item->trigger();
    // The same pointer is used again, so closing hides the window and opening shows it once more
    // instead of making a new one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
    ASSERT_TRUE(canvas->getAnchorPointActive());
    QTest::keyClick(tool, Qt::Key_Escape);
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(canvas->getAnchorPointActive());
    EXPECT_TRUE(motorPages->isVisible());
}

TEST_F(CanvasTools, TextOverlaysShowTheFrameTheModeTheCurveHintAndAFadingLogLine)
{
    start();
    const frameAnimInfoRenders& info = canvas->getInfoRenders();
    // The lambdas below follow these pointers unchecked, so all four have to exist first.
    ASSERT_TRUE(info.frameInfoRender && info.modeInfoRender && info.curvePoseInfoRender && info.logInfoRender);
    const auto text = [](descripTextRenderComponent* render) { return render->mainText->getText(); };
    const auto shown = [](descripTextRenderComponent* render) { return render->mainText->visible; };
    showFrame(5);
    // The texts are set in a frame's update and drawn from the next.
    const QImage frame = drawFrame();
    EXPECT_EQ(text(info.frameInfoRender), "Frame 5");
    EXPECT_EQ(text(info.modeInfoRender), "Bone Mode");
    EXPECT_TRUE(shown(info.curvePoseInfoRender));
    // The frame number is drawn upright at the bottom left: light pixels there.
    int light = 0;
    // Scans a band 40 pixels high and 150 wide near the bottom left. More than 50 of its 6000
    // pixels must be light, enough for a few glyphs but not dependent on the font's exact shapes.
    for (int y = frame.height() - 80; y < frame.height() - 40; ++y)
        for (int x = 50; x < 200; ++x)
            light += QColor(frame.pixel(x, y)).lightness() > 200 ? 1 : 0;
    EXPECT_GT(light, 50);
    ASSERT_NO_FATAL_FAILURE(saveShot(frame, "canvas_text_overlays.png"));

    // The hint belongs to the bones mode, and not while frames are recorded.
    ASSERT_TRUE(canvas->setRigMode(rigModes::kPaths));
    drawFrame();
    EXPECT_EQ(text(info.modeInfoRender), "Path Mode");
    EXPECT_FALSE(shown(info.curvePoseInfoRender));
    ASSERT_TRUE(canvas->setRigMode(rigModes::kBones));
    drawFrame();
    EXPECT_TRUE(shown(info.curvePoseInfoRender));
    canvas->startRecord(64, 0, 12, 1.0f, false, false, false);
    drawFrame();
    EXPECT_FALSE(shown(info.curvePoseInfoRender)) << "recording";
    EXPECT_FALSE(shown(info.frameInfoRender));
    canvas->stopRecord();
    // The first frame after the stop winds up the recording. A second one is drawn before the
    // overlays are checked, as they are set in a frame's update.
    drawFrame();
    drawFrame();
    EXPECT_TRUE(shown(info.curvePoseInfoRender));
    EXPECT_TRUE(shown(info.frameInfoRender));

    // A log line fades by a hundredth a frame; a second one starts again at full strength.
    canvas->showLogMessage("Saved");
    // Ten frames at 0.01 each take the line from 1 to 0.9. The tolerance covers the float error of
    // repeated subtraction.
    for (int i = 0; i < 10; ++i)
        drawFrame();
    EXPECT_NEAR(info.logInfoRender->getAlpha(), 0.9f, 1e-4f);
    canvas->showLogMessage("Saved again");
    // Read without drawing a frame: the message itself resets the strength, so the value is
    // exactly 1.
    EXPECT_EQ(info.logInfoRender->getAlpha(), 1.0f);
    EXPECT_EQ(text(info.logInfoRender), "Saved again");
    canvas->freeRecordBitmaps();
}

TEST_F(CanvasTools, TheBarycentricToolEmbedsThePressInTheTriangleUnderIt)
{
    start();
    // -1 stands for "no triangle", so a callback that never ran can be told from one that reported
    // triangle 0.
    int triangle = -1;
    glm::vec3 weights(0.0f);
    // The callback writes to locals of this test, so it must not be called after the test has
    // ended. The later calls replace it with null and then remove the tool.
    canvas->showBaryCentricDraw(true,
                                [&](int index, const glm::vec3& w) {
                                    triangle = index;
                                    weights = w;
                                },
                                {-1, glm::vec3(0.0f)});
    ASSERT_NE(canvas->getBaryCentricDraw(), nullptr);
    click(glm::vec2(-6.0f, 1.0f));
    EXPECT_GE(triangle, 0);
    // Barycentric weights of a point add up to 1.
    EXPECT_NEAR(weights.x + weights.y + weights.z, 1.0f, 1e-4f);
    // The point is rebuilt from the stored triangle and weights, so landing on the clicked
    // position checks the embedding there and back.
    const b2Vec2 embedded = canvas->getBaryCentricDraw()->getEmbeddedPoint();
    EXPECT_NEAR(embedded.x, -6.0f, 0.05f);
    EXPECT_NEAR(embedded.y, 1.0f, 0.05f);
    EXPECT_TRUE(engine_state::getSelectedBones().empty());

    // An embedding from another mesh names a triangle this one lacks: shown at the origin.
    canvas->showBaryCentricDraw(true, nullptr, {99999, glm::vec3(1.0f, 0.0f, 0.0f)});
    EXPECT_EQ(canvas->getBaryCentricDraw()->getEmbeddedPoint(), b2Vec2(0.0f, 0.0f));

    canvas->showBaryCentricDraw(false, nullptr, {-1, glm::vec3(0.0f)});
    EXPECT_EQ(canvas->getBaryCentricDraw(), nullptr);
    // Reset, because the first click left a valid index here that would hide whether the callback
    // ran again.
    triangle = -1;
    click(glm::vec2(-20.0f, 20.0f));
    EXPECT_EQ(triangle, -1) << "the tool is gone";
    // One more frame shows that drawing still works after the component has been removed.
    drawFrame();
}

} // namespace
