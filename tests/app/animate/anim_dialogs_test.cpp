// The timeline's dialogs through the window: export frame ranges, the loop window, the range
// entry of "Remove All Motor Animation Knots in Range" and the onion-skin settings.

#include "app/animate/anim_range_windows.h"
#include "app/animate/ghosting_window_controller.h"
#include "app/window_project_fixture.h"
#include "document/app_preferences.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "motors/bone/mesh_free_fk_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/user_defaults.h"
#include "state/posed_character_mesh.h"
#include "support/armed_answers.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextModal;

// Starts each test on the animate page of a new project with a built rig, a time range of frames 0
// to 30 and an idle canvas. The tests reach the dialogs through the window's menu and toolbar or
// through the delegate's controllers.
class AnimDialogs : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        window->resize(1600, 1000);
        ASSERT_TRUE(window->createProjectFromPath(path("dialogs.tvkProj"), writeBarsImage()));
        buildRig();
        tvk::test::showAnimatePage(*window);
        canvas = window->getRigRenderView();
        engine_state::setGlobalTimeRange(0, 30);
        waitIdle();
    }
    // Requests a recompute itself before waiting. Without that the condition could hold at once,
    // before the canvas has taken up a change just made.
    void waitIdle()
    {
        canvas->setRecomputeCache(true);
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return !canvas->getRecomputeCache() && !canvas->isRecomputing(); }));
    }
    template <class Controller> Controller* controller(const char* name)
    {
        // The cast gives null when the controller found under the name is of another class.
        return qobject_cast<Controller*>(delegate.getControllers().getController(name));
    }
    QAction* animateItem(const char* outlet) const { return window->menuBar()->findChild<QAction*>(outlet); }
    // The curve is read by time, so the frame number is multiplied by the curve's step.
    static float angleAt(float frame) { return turnAngle()->valueAt(frame * turnAngle()->step); }
    // Tests take this count before an action and compare it afterwards, to show that the action
    // added one undo step or none.
    size_t undoSteps() const { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }

    RigRenderView* canvas = nullptr;
};

// Reloading corrects the stored ranges as well as the table, so the map is checked beside the
// cells.
TEST_F(AnimDialogs, TheFrameRangeTableKeepsEachClipsExportRangeInsideTheClip)
{
    auto* ranges = controller<AnimFrameRangeWindowController>("AnimFrameRangeWindowController");
    ASSERT_TRUE(ranges);
    struct clipCase {
        const char* name;
        std::pair<int32_t, int32_t> stored, shown;
    };
    // Every clip runs from 10 to 40. For "outside", 5 becomes 10 and 50 becomes 40. "crossed"
    // keeps 35 and 12, because each end is inside the clip and their order is not corrected. The
    // -1 pair means that no range is stored, and such a clip gets its whole length.
    const clipCase cases[] = {{"outside", {5, 50}, {10, 40}}, {"inside", {20, 30}, {20, 30}},
                              {"crossed", {35, 12}, {35, 12}}, {"new", {-1, -1}, {10, 40}}};
    engine_state::getAnimClips().clear();
    engine_state::getExportFrameRangeMap().clear();
    for (const clipCase& c : cases) {
        engine_state::getAnimClips().emplace_back(c.name, 10, 40);
        if (c.stored.first >= 0) engine_state::getExportFrameRangeMap()[c.name] = c.stored;
    }
    ranges->reloadData();
    ASSERT_EQ(ranges->animList->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const clipCase& c = cases[row];
        EXPECT_EQ(ranges->animList->item(row, 0)->text().toStdString(), c.name);
        EXPECT_EQ(ranges->animList->item(row, 1)->text().toInt(), c.shown.first) << c.name;
        EXPECT_EQ(ranges->animList->item(row, 2)->text().toInt(), c.shown.second) << c.name;
        EXPECT_EQ(engine_state::getExportFrameRangeMap().at(c.name), c.shown) << c.name;
    }
    // The name column is read-only; the range is typed into the other two.
    EXPECT_FALSE(ranges->animList->item(0, 0)->flags() & Qt::ItemIsEditable);

    // A typed start is stored as it is (text without a number as 0) until the next opening.
    ranges->animList->item(1, 1)->setText("15");
    // The text has no number, so 0 is stored. On reloading, this end lies outside the clip and
    // becomes the clip's last frame, 40, not the nearer limit 10.
    ranges->animList->item(1, 2)->setText("end");
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at("inside"), std::make_pair(15, 0));
    ranges->reloadData();
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at("inside"), std::make_pair(15, 40));

    // Cleared first, so that the flag found after the close button was set in between.
    engine_state::setProjectChanged(false);
    ranges->show();
    EXPECT_TRUE(tvk::test::looksAsExpected("frame_range_window", ranges));
    ranges->closeBtn->click();
    EXPECT_TRUE(engine_state::getProjectChanged()) << "closing marks the project changed";
    EXPECT_FALSE(ranges->isVisible());
}

TEST_F(AnimDialogs, TheRangeEntryRemovesEveryKeyInTheRangeInOneStepAndCancelRemovesNothing)
{
    // Adds a third key, so that the range 10 to 30 will hold two of them, at 15 and 25.
    turnAngle()->setKey(25.0f, 30.0f);
    turnAngle()->rebuildCurve();
    QAction* item = animateItem("animateRemoveAllKnotsRange");
    ASSERT_TRUE(item && item->isEnabled());
    auto* range = controller<RangeInputWindowController>("RangeInputWindowController");

    // Counted after the key is added, so that only the dialog's own steps show in the comparison.
    const size_t steps = undoSteps();
    // The answer is armed before the trigger, because the dialog is worked while trigger() runs.
    // The entry opens with the project's time range, 0 to 30.
    answerNextModal<RangeInputWindowController>("Cancel in the range entry", [](RangeInputWindowController& shown) {
        EXPECT_EQ(shown.startText->text(), "0");
        EXPECT_EQ(shown.endText->text(), "30");
        EXPECT_TRUE(tvk::test::looksAsExpected("range_input_window", &shown));
        shown.cancelBtn->click();
    });
    item->trigger();
    // The done value tells the two ways out apart: 0 after Cancel, 1 after OK.
    EXPECT_EQ(range->getDoneVal(), 0);
    EXPECT_EQ(turnAngle()->getKeyCount(), 3);
    EXPECT_EQ(undoSteps(), steps);

    answerNextModal<RangeInputWindowController>("a range in the range entry", [](RangeInputWindowController& shown) {
        shown.startText->setText("10");
        shown.endText->setText("30");
        shown.okBtn->click();
    });
    item->trigger();
    EXPECT_EQ(range->getDoneVal(), 1);
    EXPECT_EQ(turnAngle()->getKeyCount(), 1) << "the keys at 15 and 25 are gone";
    // Two keys were removed, yet a single undo step covers both.
    EXPECT_EQ(undoSteps(), steps + 1);
}

TEST_F(AnimDialogs, TheLoopWindowGivesAClipOfFKMotorsEqualEnds)
{
    QAction* item = animateItem("animateActionsLoopItem");
    ASSERT_TRUE(item);
    // The item may not be enabled straight after the page is shown, so the test waits for it
    // before triggering.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return item->isEnabled(); }));
    const size_t steps = undoSteps();
    answerNextModal<AnimLoopWindowController>("OK in the loop window", [](AnimLoopWindowController& shown) {
        // A blend of 0 frames is enough here, where the rig has only its FK motor.
        shown.blendTextField->setText("0");
        EXPECT_TRUE(tvk::test::looksAsExpected("anim_loop_window", &shown));
        shown.okBtn->click();
    });
    item->trigger();
    // Both ends of the time range must have the same angle, or the motion would jump when it
    // repeats.
    EXPECT_NEAR(angleAt(0.0f), 45.0f, 0.01f);
    EXPECT_NEAR(angleAt(30.0f), 45.0f, 0.01f);
    EXPECT_EQ(undoSteps(), steps + 1);
}

TEST_F(AnimDialogs, TheLoopWindowSaysWhyItMakesNoLoopAndChangesNothing)
{
    // A free FK motor beside the FK one: the loop converts the baked motion through a blend.
    meshBone* root = engine_state::getGlobalBonesMotorManager()->findMotorByName("turn")->getBones().front();
    auto* sway = new meshFreeFKMotor();
    sway->setName("sway");
    sway->setBoneChain({root});
    engine_state::getGlobalBonesMotorManager()->addMotor(sway);
    // The new motor changes the motion, so the canvas has to finish recomputing before the loop is
    // tried.
    waitIdle();
    QAction* item = animateItem("animateActionsLoopItem");
    ASSERT_TRUE(item);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return item->isEnabled(); }));
    const size_t steps = undoSteps();
    const auto range = engine_state::getGlobalTimeRange();
    // The alert comes up while the loop window is handling its OK click, so its answer is armed
    // before the window opens. The returned record is read once both are closed.
    const auto said = tvk::test::answerNextAlert("OK");
    bool stayedOpen = false;
    answerNextModal<AnimLoopWindowController>("a blend of 5 frames, then Cancel", [&](AnimLoopWindowController& shown) {
        shown.blendTextField->setText("5");
        shown.okBtn->click();
        // Noted before Cancel is clicked, since afterwards the window would be closed in either
        // case.
        stayedOpen = shown.isVisible();
        shown.cancelBtn->click();
    });
    item->trigger();
    EXPECT_TRUE(said->shown);
    EXPECT_EQ(said->message, "Could not make the loop");
    EXPECT_TRUE(stayedOpen) << "the blend can be mended";
    EXPECT_EQ(undoSteps(), steps);
    // Both motors, "turn" and "sway", are still there: the failed attempt has neither replaced nor
    // added one.
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager()->getMotors().size(), 2u);
    EXPECT_EQ(engine_state::getGlobalTimeRange(), range);
    // The middle of the motion is checked too, so a change to the curve that left the motors and
    // the range alone would still be noticed.
    EXPECT_NEAR(angleAt(15.0f), 90.0f, 0.01f);
}

TEST_F(AnimDialogs, OnionSkinSettingsShowTheCanvasStateAndTheirColoursReachTheCanvas)
{
    canvas->enableGhostingRender(2, 3, 1);
    auto* ghosting = controller<GhostingWindowController>("GhostingWindowController");
    ASSERT_TRUE(ghosting);
    // Frame 12 leaves room for the ghosts chosen later: four earlier frames at a step of 2 reach
    // back 8 frames.
    engine_state::setCurrentTime(12);
    canvas->updateToTime(12.0f);
    // Ghosts are off for the first picture, which serves as the baseline for the green count at
    // the end.
    canvas->clearGhostingRender();
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    const QImage plain = canvas->grabFramebuffer();

    QAction* item = window->getToolbarItem("MAIN_APP_TOOLBAR_GHOSTING_ID");
    ASSERT_TRUE(item);
    auto* button = window->getMainToolBar()->widgetForAction(item)->findChild<QToolButton*>();
    ASSERT_TRUE(button && button->isEnabled());
    // Turned on again so that the window has a known state to show: 2 previous frames, 3 next
    // frames and a step of 1.
    canvas->enableGhostingRender(2, 3, 1);
    answerNextModal<GhostingWindowController>("the onion-skin settings", [&](GhostingWindowController& shown) {
        EXPECT_EQ(shown.prevFramesLabel->text(), "Previous Frames: 2");
        EXPECT_EQ(shown.nextFramesLabel->text(), "Next Frames: 3");
        EXPECT_EQ(shown.frameStepLabel->text(), "Frame Step: 1");
        EXPECT_TRUE(shown.enableBtn->isChecked());
        // Off, a slider moves its label and keeps the ghosts off.
        shown.enableBtn->setChecked(false);
        shown.nextFramesSlider->setValue(0);
        EXPECT_EQ(shown.nextFramesLabel->text(), "Next Frames: 0");
        EXPECT_FALSE(canvas->getGhostingEnable());
        shown.prevFramesSlider->setValue(4);
        shown.frameStepSlider->setValue(2);
        // Switching on again applies the values chosen while the ghosts were off: 4 previous, 0
        // next and a step of 2, as checked on the canvas below.
        shown.enableBtn->setChecked(true);
        // A second answer is armed inside the first, because the colour dialog opens on top of the
        // settings window when the colour well is clicked.
        answerNextModal<QColorDialog>("a green in the colour dialog", [](QColorDialog& colours) {
            colours.setCurrentColor(QColor(0, 255, 0));
            colours.accept();
        });
        shown.prevColorWell->click();
        // Once active again after the colour dialog.
        EXPECT_TRUE(tvk::test::looksAsExpected("ghosting_window", &shown));
        shown.backBtn->click();
    });
    button->click();
    EXPECT_TRUE(canvas->getGhostingEnable());
    EXPECT_EQ(canvas->getGhostingBackTimes(), 4);
    EXPECT_EQ(canvas->getGhostingFrontTimes(), 0);
    EXPECT_EQ(canvas->getGhostingStepTimes(), 2);
    EXPECT_EQ(engine_state::getRenderPoseEntity()->getGhostPrevColor(), glm::vec3(0.0f, 1.0f, 0.0f));

    // The colour is a preference: found again when the preferences are read back.
    engine_state::setGhostPrevColor(1.0f, 0.0f, 0.0f);
    // The colour in memory was just set to red, so green can only come back from the stored
    // preferences.
    loadAppPreferences();
    EXPECT_EQ(engine_state::getGhostPrevColor(), glm::vec3(0.0f, 1.0f, 0.0f));

    // The canvas draws the earlier frames tinted green over its neutral grey.
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    const QImage ghosted = canvas->grabFramebuffer();
    // Looks at every second pixel on both axes, a quarter of the picture. Green must exceed red
    // and blue by more than 4, so (100, 105, 100) counts and (100, 104, 100) does not, which
    // leaves out nearly grey pixels.
    auto greenPixels = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) {
                const QRgb c = picture.pixel(x, y);
                if (qGreen(c) > qRed(c) + 4 && qGreen(c) > qBlue(c) + 4) ++count;
            }
        return count;
    };
    // Measured against the plain picture, so green that is on the canvas anyway does not count as
    // a ghost. The margin of 100 samples stands for about 400 pixels.
    EXPECT_GT(greenPixels(ghosted), greenPixels(plain) + 100);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("onion_skin_canvas.png", {plain, ghosted}, false));
}

} // namespace
