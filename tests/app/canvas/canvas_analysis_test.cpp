// The loop analysis window on the rig canvas as a user meets it: opened from the Animate menu
// over the canvas, its sliders, plot and buttons driven by the pointer while the canvas itself
// ignores clicks, and the Make Loop button's auto loop on clips that repeat every 6 frames.
#include "app/animate/playback_view.h"
#include "app/animate/win_anim_analysis.h"
#include "app/app_test_support.h"
#include "app/canvas/rig_render_view.h"
#include "app/rig_canvas_fixture.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "platform/dispatch.h"
#include "platform/qt/main_queue_pump.h"
#include "state/engine_state.h"
#include "support/event_wait.h"

#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <fstream>

namespace engine_state = tvk::engine_state;
using box = WinAnimAnalysis::box;

namespace {

class CanvasAnalysis : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        // The window's preview and range offer reach the main window through the main queue.
        tvk::qt::installMainQueuePump();
    }
    void TearDown() override
    {
        engine_state::getExportFrameRangeMap().clear();
        engine_state::setSelectedWarpMotor(nullptr);
        rigCanvasScaledProject::TearDown();
    }

    WinAnimAnalysis* analysis() const
    {
        return dynamic_cast<WinAnimAnalysis*>(canvas->getAnimationAnalysis());
    }

    // Both clips swing the arm up to 40° in a frame and back down over 5, then on down to −60°
    // by frame 12: frame 6 shows frame 0's pose, and no other two frames match.
    void makeSixFrameLoop()
    {
        const std::filesystem::path file = folder / "character.csf";
        nlohmann::json project = nlohmann::json::parse(std::ifstream(file));
        const auto curve = [](std::vector<float> times, std::vector<float> values) {
            return nlohmann::json{{"times", times}, {"values", values}, {"type", "bezierPathSplineInterpolator"}};
        };
        const nlohmann::json swing = {
            {"name", "swing"},
            {"type", "meshFKMotor"},
            {"bone_ids", {3}},
            {"force_field_ids", nlohmann::json::array()},
            {"interpolators",
             {{"posX", curve({0}, {0})},
              {"posY", curve({0}, {0})},
              {"scale", curve({0}, {1})},
              // Keys at 0, 1, 6 and 12 with flat handles.
              {"angle", curve({0, 0.33f, 0.67f, 1, 2.67f, 4.33f, 6, 8, 10, 12},
                              {0, 0, 40, 40, 40, 0, 0, 0, -60, -60})}}}};
        for (const char* clip : {"walk", "run"}) {
            project[std::string("BonesMotorManager.") + clip]["motors"] = {{"swing", swing}};
            project[std::string("DeformMotorManager.") + clip] = project["DeformMotorManager.run"];
            project[std::string("DeformMotorManager.") + clip]["name"] = clip;
        }
        std::ofstream(file) << project.dump();
    }

    void pressAt(QPointF local)
    {
        sendAt(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, local);
        drawFrame();
        sendAt(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, local);
        drawFrame();
    }
    void dragAt(QPointF local)
    {
        sendAt(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, local);
        drawFrame();
    }
    void releaseAt(QPointF local)
    {
        sendAt(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, local);
        drawFrame();
    }
    static QPointF centre(const box& b) { return QPointF((b.x0 + b.x1) / 2.0, (b.y0 + b.y1) / 2.0); }
    // Where an integer slider over low … high shows the value: each value has an equal share of
    // the frame, less the grab's padding of 2 either side.
    static QPointF sliderPoint(const box& b, int low, int high, int value)
    {
        const double share = (b.x1 - b.x0 - 4.0) / double(high - low + 1);
        return QPointF(b.x0 + 2.0 + share * (value - low + 0.5), (b.y0 + b.y1) / 2.0);
    }
    static bool inside(const box& b, QPointF p) { return p.x() >= b.x0 && p.x() <= b.x1 && p.y() >= b.y0 && p.y() <= b.y1; }

    // Chosen from the Animate menu where the user finds it.
    void openFromMenu()
    {
        QMenu* menu = window->menuBar()->findChild<QMenu*>("animateActionsMenu");
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { menu->popup(window->mapToGlobal(QPoint(300, 100))); },
                                              "Animation Loop Analysis"));
        drawFrame();
        drawFrame();
    }
    bool loopAnalysisItemEnabled() const
    {
        return window->validateMenuItem(window->getMenuItem("animateActionsLoopAnalysisItem"));
    }
    // The frame drawn, then what it queued for the main window.
    void drawAndSettle()
    {
        drawFrame();
        tvk::dispatch::drainMainQueue();
    }
};

TEST_F(CanvasAnalysis, OpensFromTheMenuOverTheCanvasWhichIgnoresClicksUntilDismissed)
{
    start();
    // The character to the lower right, clear of the window.
    canvas->frameCameraOn(b2Vec2(-45.0f, -10.0f), b2Vec2(16.0f, 30.0f));
    drawFrame();
    const QImage plain = drawFrame();
    ASSERT_TRUE(loopAnalysisItemEnabled());
    openFromMenu();
    ASSERT_TRUE(canvas->getAnimationAnalysisOn());
    ASSERT_NE(analysis(), nullptr);
    EXPECT_FALSE(loopAnalysisItemEnabled()) << "one analysis at a time";
    EXPECT_EQ(analysis()->getRange(), std::make_pair(0, 12));
    EXPECT_EQ(analysis()->getFrameCount(), 13);
    EXPECT_EQ(analysis()->getPointCount(), character()->getPointCount());
    ASSERT_EQ(analysis()->getDifferences().size(), 13u) << "from the starting frame to the range's end";
    EXPECT_EQ(analysis()->getDifferences().front(), 0.0f);

    const QImage shown = drawFrame();
    saveShot(shown, "canvas_loop_analysis.png");
    const box w = analysis()->getWindowBox();
    EXPECT_FLOAT_EQ(w.x1 - w.x0, WinAnimAnalysis::kWindowWidth);
    EXPECT_FLOAT_EQ(w.y1 - w.y0, WinAnimAnalysis::kWindowHeight);
    const box plot = analysis()->getPlotBox();
    EXPECT_FLOAT_EQ(plot.x1 - plot.x0, 420.0f) << "the plot is drawn";
    // The window covers the canvas where it stands, nearly opaque; the rest is as it was.
    int covered = 0, total = 0;
    const qreal ratio = shown.devicePixelRatio();
    for (int y = int(w.y0) + 2; y < int(w.y1) - 2; y += 4)
        for (int x = int(w.x0) + 2; x < int(w.x1) - 2; x += 4) {
            ++total;
            covered += shown.pixelColor(int(x * ratio), int(y * ratio)) != plain.pixelColor(int(x * ratio), int(y * ratio));
        }
    EXPECT_GT(covered, total * 9 / 10);
    const int below = int((w.y1 + 10) * ratio);
    EXPECT_EQ(shown.copy(0, below, shown.width(), shown.height() - below),
              plain.copy(0, below, plain.width(), plain.height() - below));

    // A click on the arm, away from the window, selects nothing.
    const glm::vec2 arm = middle("arm_bone");
    ASSERT_FALSE(inside(w, at(arm)));
    click(arm);
    EXPECT_TRUE(engine_state::getSelectedBones().empty());

    clickAt(centre(analysis()->getDismissButtonBox()));
    EXPECT_FALSE(canvas->getAnimationAnalysisOn());
    EXPECT_EQ(analysis(), nullptr);
    EXPECT_TRUE(loopAnalysisItemEnabled());
    // Below the animated preview inset in the top left corner.
    const QImage after = drawFrame();
    const int inset = int(110 * ratio);
    EXPECT_EQ(after.copy(0, inset, after.width(), after.height() - inset),
              plain.copy(0, inset, plain.width(), plain.height() - inset))
        << "gone without a trace, the character posed where it was";
    click(arm);
    EXPECT_EQ(engine_state::getSelectedBones().size(), 1u) << "clicks reach the canvas again";

    // Warp editing takes the canvas over: the window goes.
    openFromMenu();
    ASSERT_TRUE(canvas->getAnimationAnalysisOn());
    ASSERT_TRUE(canvas->setRigMode(rigModes::kWarps));
    canvas->addWarp();
    engine_state::setSelectedWarpMotor(engine_state::getWarpMotorManager()->getMotors().back());
    canvas->switchToWarpEditRender(true);
    EXPECT_FALSE(canvas->getAnimationAnalysisOn());
    EXPECT_EQ(analysis(), nullptr);
    canvas->switchToWarpEditRender(false);
}

TEST_F(CanvasAnalysis, SlidersPlotSnapPreviewAndTheRangeOfferOnASixFrameLoop)
{
    makeSixFrameLoop();
    start();
    openFromMenu();
    ASSERT_NE(analysis(), nullptr);
    const std::vector<float> fromZero = analysis()->getDifferences();
    ASSERT_EQ(fromZero.size(), 13u);
    EXPECT_EQ(fromZero[0], 0.0f);
    EXPECT_LT(fromZero[6], 1e-3f) << "frame 6 repeats frame 0";
    for (std::size_t i = 1; i < fromZero.size(); ++i) {
        if (i == 6) continue;
        EXPECT_GT(fromZero[i], 0.1f) << i;
    }

    // The ending frame put at 7; "Snap to Closest" looks one frame either side (15% of 13
    // values) and finds frame 6.
    const box endSlider = analysis()->getEndSliderBox();
    clickAt(sliderPoint(endSlider, 0, 12, 7));
    ASSERT_EQ(analysis()->getEndFrame(), 7);
    clickAt(centre(analysis()->getSnapButtonBox()));
    EXPECT_EQ(analysis()->getEndFrame(), 6) << "the pose closest to the start within reach";
    const QImage snapped = drawFrame();

    // Dragging the starting frame past the ending frame takes the ending frame along at once;
    // the differences wait until 30 frames after the button is let go.
    const box startSlider = analysis()->getStartSliderBox();
    pressAt(sliderPoint(startSlider, 0, 12, 0));
    dragAt(sliderPoint(startSlider, 0, 12, 9));
    EXPECT_EQ(analysis()->getStartFrame(), 9);
    EXPECT_EQ(analysis()->getEndFrame(), 9) << "corrected on the same frame";
    dragAt(sliderPoint(startSlider, 0, 12, 2));
    for (int i = 0; i < 40; ++i)
        drawFrame();
    EXPECT_EQ(analysis()->getStartFrame(), 2);
    EXPECT_EQ(analysis()->getEndFrame(), 9);
    EXPECT_EQ(analysis()->getDifferences(), fromZero) << "not while the button is held";
    releaseAt(sliderPoint(startSlider, 0, 12, 2));
    for (int i = 0; i < 5; ++i)
        drawFrame();
    EXPECT_EQ(analysis()->getDifferences(), fromZero);
    for (int i = 0; i < 40 && analysis()->getDifferences().size() == fromZero.size(); ++i)
        drawFrame();
    ASSERT_EQ(analysis()->getDifferences().size(), 11u) << "frames 2 to 12";
    EXPECT_EQ(analysis()->getDifferences().front(), 0.0f);

    // "Test >" plays frames 2 to 9 round and round on the canvas, with the playback bar held off.
    clickAt(centre(analysis()->getTestButtonBox()));
    ASSERT_TRUE(analysis()->getIsTesting());
    QToolButton* play = window->getPlaybackView()->playBtn;
    std::vector<int> shownFrames;
    for (int i = 0; i < 10; ++i) {
        drawAndSettle();
        shownFrames.push_back(int(character()->getRenderTime()));
    }
    EXPECT_FALSE(play->isEnabled());
    // The press's own frame showed the first; the frames follow one by one and wrap after 9.
    const auto first = std::find(shownFrames.begin(), shownFrames.end(), 9);
    ASSERT_NE(first, shownFrames.end());
    ASSERT_LT(first + 2, shownFrames.end());
    EXPECT_EQ(*(first + 1), 2);
    EXPECT_EQ(*(first + 2), 3);
    for (std::size_t i = 1; i < shownFrames.size(); ++i)
        EXPECT_TRUE(shownFrames[i] == shownFrames[i - 1] + 1 || (shownFrames[i - 1] == 9 && shownFrames[i] == 2))
            << shownFrames[i - 1] << " then " << shownFrames[i];
    const QImage testing = drawFrame();
    EXPECT_EQ(analysis()->getSnapButtonBox().x1, 0.0f) << "only Stop while testing";
    clickAt(centre(analysis()->getTestButtonBox()));
    EXPECT_FALSE(analysis()->getIsTesting());
    drawAndSettle();
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("canvas_loop_analysis_steps.png", {snapped, testing}, false));

    // "Set Frame Range" asks, and on OK the active clip exports frames 2 to 9.
    auto answered = tvk::test::answerNextAlert("OK");
    clickAt(centre(analysis()->getSetRangeButtonBox()));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return answered->shown; }));
    EXPECT_EQ(answered->informativeText,
              "Found Best Looping Frame Range: 2 - 9 . Set this Frame Range during Game Engine Export?");
    ASSERT_EQ(engine_state::getExportFrameRangeMap().count(engine_state::getActiveClipName()), 1u);
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at(engine_state::getActiveClipName()), std::make_pair(2, 9));
}

TEST_F(CanvasAnalysis, TheMakeLoopButtonsAutoLoopOffersTheSixFrameLoop)
{
    makeSixFrameLoop();
    start();
    engine_state::setCurrentTime(4);
    canvas->updateToTime(4.0f);
    drawFrame();
    auto answered = tvk::test::answerNextAlert("OK");
    auto* button = window->getMainToolBar()
                       ->widgetForAction(window->getToolbarItem("MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID"))
                       ->findChild<QToolButton*>();
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { button->click(); },
                                          "Auto Loop Inference for Game Engine Export ( Easy, Non-destructive )"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return answered->shown; }));
    EXPECT_EQ(answered->informativeText,
              "Found Best Looping Frame Range: 0 - 6 . Set this Frame Range during Game Engine Export?");
    ASSERT_EQ(engine_state::getExportFrameRangeMap().count(engine_state::getActiveClipName()), 1u);
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at(engine_state::getActiveClipName()), std::make_pair(0, 6));
    EXPECT_FALSE(canvas->getAnimationAnalysisOn()) << "the search shows no window";
    EXPECT_EQ(character()->getRenderTime(), 4.0f) << "posed where it was";

    // Cancelled, the range stays as it was.
    answered = tvk::test::answerNextAlert("Cancel");
    engine_state::getExportFrameRangeMap().clear();
    window->myAnimMenuAutoLoop();
    EXPECT_TRUE(answered->shown);
    EXPECT_TRUE(engine_state::getExportFrameRangeMap().empty());
}

// "Snap to Closest" and the auto loop's choice of an ending frame, over lists of differences.
TEST(LoopAnalysisSearch, SnapLooksFifteenPercentEitherSideAndLoopEndsSkipAQuarter)
{
    std::vector<float> hundred(100, 5.0f);
    hundred[4] = hundred[36] = 0.0f;
    hundred[5] = hundred[35] = 1.0f;
    EXPECT_EQ(WinAnimAnalysis::snapIndex(hundred, 20), 5) << "indices 5 to 35, the first of equal lows";
    hundred[20] = 0.5f;
    EXPECT_EQ(WinAnimAnalysis::snapIndex(hundred, 20), 20) << "nothing strictly lower: it stays";
    EXPECT_EQ(WinAnimAnalysis::snapIndex({0.0f, 1.0f}, 1), 1) << "fewer than 3 values";
    EXPECT_EQ(WinAnimAnalysis::snapIndex({0.0f, 1.0f, 2.0f}, 5), 5) << "past the list: no snap";

    EXPECT_EQ(WinAnimAnalysis::loopEndIndex({0.0f, 0.5f, 1.0f, 2.0f, 1.0f, 0.2f, 0.2f, 3.0f}), 5)
        << "the first two skipped, the first of equal lows";
    EXPECT_EQ(WinAnimAnalysis::loopEndIndex({0.0f}), 0) << "a one-frame range loops on itself";
    EXPECT_EQ(WinAnimAnalysis::loopEndIndex({}), -1);
}

} // namespace
