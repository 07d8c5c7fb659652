// Editing keys in the key editor page through the window: choosing cells with the mouse,
// dragging them to shift, dragging the retime markers, the toolbar and the Animate menu.

#include "app/animate/anim_range_windows.h"
#include "app/animate/expression_window_controller.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/sound_asset_window.h"
#include "app/animate/spline_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "model/mesh_bone.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/scene/sound_motor.h"
#include "motors/scene/sound_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "sound/sound_asset_manager.h"
#include "support/armed_answers.h"
#include "support/event_wait.h"
#include "support/tone_wav.h"
#include "key_cells.h"
#include "window_project_fixture.h"

#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

#include <set>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;

class KnotEditor : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        window->resize(1400, 900);
        ASSERT_TRUE(window->createProjectFromPath(path("keys.tvkProj"), writeBarsImage()));
        buildRig();
        tvk::test::showAnimatePage(*window);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getPlaybackView()->isVisible(); }));
        keys = window->getTimelineView()->getKnotHolderView();
        canvas = window->getRigRenderView();
        // The page has emptied its rows for the new mode.
        waitIdle();
        engine_state::setGlobalTimeRange(0, 60);
        engine_state::setSelectedBoneMotor(engine_state::getGlobalBonesMotorManager()->findMotorByName("turn"));
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return keys->getEditorViews().size() == 3; }));
        // Narrow cells, so that frames 0 to 45 show.
        keys->zoom_slider->setValue(15);
        waitIdle();
    }

    // The canvas has baked and the page takes the mouse again.
    void waitIdle()
    {
        // A bake asked for by a queued handler is asked for first.
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return !canvas->getRecomputeCache() && !canvas->isRecomputing() && !keys->getDisableView();
        }));
    }
    const WinSplineKnots& row(const std::string& curve) const
    {
        const WinSplineKnots* shown = tvk::test::keyRow(*keys, curve);
        return shown ? *shown : *keys->getEditorViews().front();
    }
    QPointF cellPoint(const std::string& curve, int frame, float dx = 0.0f) const
    {
        return tvk::test::keyCellPoint(*keys, curve, frame, dx);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        tvk::test::keySurfaceMouse(*keys, type, at, buttons, modifiers);
    }
    // Presses wait for the lock-out of a bake to lift, as a user would.
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        waitIdle();
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
    }
    void drag(QPointF from, QPointF to)
    {
        waitIdle();
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2.0, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    static bezierPathSplineInterpolator* curve(const char* name)
    {
        meshBonesMotor* turn = engine_state::getGlobalBonesMotorManager()->findMotorByName("turn");
        return dynamic_cast<bezierPathSplineInterpolator*>(turn->getInterpolator(name));
    }
    static std::vector<float> keyTimes(const char* name)
    {
        std::vector<float> times;
        const bezierPathSplineInterpolator* shown = curve(name);
        for (int index : shown->getKeyPointIndices())
            times.push_back(shown->getPoints()[size_t(index)].x);
        return times;
    }
    size_t undoSteps() const { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    // A second motor, "lift" with an angle curve, shown beside the highlighted turn.
    meshFKMotor* showLiftBesideTurn()
    {
        auto* lift = new meshFKMotor();
        lift->setName("lift");
        lift->setBoneChain({engine_state::getGlobalBoneComposition()->getRootBone()});
        lift->setInterpolator("angle", new bezierPathSplineInterpolator(0.0f, 0.0f));
        canvas->runUnderDrawLock([&] { engine_state::getGlobalBonesMotorManager()->addMotor(lift); });
        EXPECT_TRUE(keys->addInterpolateManager(lift));
        keys->createEditorViews();
        keys->highlightSelectedMotor("turn");
        return lift;
    }

    KnotEditorHolderView* keys = nullptr;
    RigRenderView* canvas = nullptr;
};

TEST_F(KnotEditor, ADragOfChosenKeysShiftsThemByTheFramesMovedInOneUndoStepAndARefusedShiftSaysSo)
{
    // The angle is keyed at 0 and 15.
    click(cellPoint("angle", 15));
    EXPECT_EQ(keys->getSelectedKnotCopyData().size(), 1u) << "the last key has no handles";
    EXPECT_TRUE(keys->shiftBtn->isEnabled());

    // Released on the frame it was pressed on: no sheet (the release runs one in its handler).
    auto asked = answerNextAlert("OK");
    drag(cellPoint("angle", 15, -0.3f), cellPoint("angle", 15, 0.3f));
    tvk::test::runQueued();
    EXPECT_FALSE(asked->shown);

    // While dragging, the rows preview the keys' new place.
    waitIdle();
    mouse(QEvent::MouseButtonPress, cellPoint("angle", 15), Qt::LeftButton);
    mouse(QEvent::MouseMove, cellPoint("angle", 18), Qt::LeftButton);
    keys->gl_view->update();
    const QImage preview = keys->gl_view->grabFramebuffer();
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("key_editor_shift_preview.png", {keys->grab().toImage()}, false));
    const size_t before = undoSteps();
    mouse(QEvent::MouseButtonRelease, cellPoint("angle", 18), Qt::NoButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return asked->shown; }));
    EXPECT_EQ(asked->message, "Shift Key Values by number of frames:");
    EXPECT_EQ(keyTimes("angle"), (std::vector<float>{0.0f, 18.0f}));
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_TRUE(row("angle").getSelectedFrames().empty()) << "the choice is dropped";
    // The preview shades the cells the keys would land on.
    const QPointF landing = cellPoint("angle", 18);
    const QColor shaded = preview.pixelColor(landing.toPoint() + QPoint(0, 6));
    const QColor plain = preview.pixelColor(cellPoint("angle", 30).toPoint() + QPoint(0, 6));
    EXPECT_GT(shaded.red() + shaded.green() - shaded.blue(), plain.red() + plain.green() - plain.blue())
        << "yellow over the landing cell";

    // A shift onto the key before is refused whole, and the user is told.
    click(cellPoint("angle", 18));
    auto frames = answerNextAlert("OK", "-18");
    auto refused = answerNextAlert("OK", QString(), "Cannot move the selected Key Knots");
    waitIdle();
    keys->shiftBtn->click();
    EXPECT_EQ(frames->message, "Shift Key Values by number of frames:");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
    EXPECT_EQ(keyTimes("angle"), (std::vector<float>{0.0f, 18.0f}));
    EXPECT_EQ(undoSteps(), before + 1);

    waitIdle();
    choose("undoMenuItem");
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        return keyTimes("angle") == std::vector<float>{0.0f, 15.0f};
    }));
}

TEST_F(KnotEditor, ARubberBandPlacesTheRetimeMarkersWhoseDragsRescaleTheKeysAboutTheOtherEnd)
{
    canvas->runUnderDrawLock([] {
        curve("angle")->setKey(10.0f, 30.0f);
        curve("angle")->setKey(20.0f, 60.0f);
    });
    canvas->setRecomputeCache(true);
    waitIdle();
    ASSERT_EQ(keyTimes("angle"), (std::vector<float>{0.0f, 10.0f, 15.0f, 20.0f}));

    // A band from 10 to 20 chooses the cells between, keyed or not.
    drag(cellPoint("angle", 10), cellPoint("angle", 20));
    EXPECT_EQ(row("angle").getSelectedFrames(),
              (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_TRUE(row("posX").getSelectedFrames().empty());
    EXPECT_EQ(row("angle").scaleStartFrame, 10);
    EXPECT_EQ(row("angle").scaleEndFrame, 20);
    EXPECT_EQ(keys->getSelectMinTime(), 10);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("key_editor_retime_markers.png", {keys->grab().toImage()}, false));

    // The end marker dragged to 30: the keys' timing doubles about 10.
    drag(cellPoint("angle", 20, 0.4f), cellPoint("angle", 30));
    EXPECT_EQ(keyTimes("angle"), (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f}));
    EXPECT_TRUE(row("angle").getSelectedFrames().empty());
    EXPECT_EQ(row("angle").scaleEndFrame, -1);

    // The start marker dragged from 10 to 20 halves it about the end, 30; it cannot pass the
    // end marker's frame.
    drag(cellPoint("angle", 10), cellPoint("angle", 30));
    waitIdle();
    mouse(QEvent::MouseButtonPress, cellPoint("angle", 10, -0.4f), Qt::LeftButton);
    mouse(QEvent::MouseMove, cellPoint("angle", 35), Qt::LeftButton);
    EXPECT_EQ(row("angle").scaleStartFrame, 10) << "not past the end";
    mouse(QEvent::MouseMove, cellPoint("angle", 20), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, cellPoint("angle", 20), Qt::NoButton);
    EXPECT_EQ(keyTimes("angle"), (std::vector<float>{0.0f, 20.0f, 25.0f, 30.0f}));
}

TEST_F(KnotEditor, KeysCopiedAt12And15ArePastedAt40And43AndTheMenuFollowsTheClipboard)
{
    canvas->runUnderDrawLock([] {
        curve("posX")->setKey(12.0f, 4.0f);
        curve("posX")->setKey(15.0f, 7.0f);
    });
    waitIdle();
    engine_state::clearKnotClipboard();
    auto allowed = [&](const char* item) { return window->validateMenuItem(window->getMenuItem(item)); };
    EXPECT_FALSE(allowed("animateCopyKnotsItem"));
    EXPECT_FALSE(allowed("animatePasteKnotsItem"));

    // Ctrl toggles single cells into the choice.
    click(cellPoint("posX", 12));
    click(cellPoint("posX", 15), Qt::ControlModifier);
    click(cellPoint("posX", 30), Qt::ControlModifier);
    click(cellPoint("posX", 30), Qt::ControlModifier);
    EXPECT_EQ(row("posX").getSelectedFrames(), (std::vector<int32_t>{12, 15}));
    EXPECT_TRUE(allowed("animateCopyKnotsItem"));
    choose("animateCopyKnotsItem");
    EXPECT_TRUE(allowed("animatePasteKnotsItem"));
    EXPECT_TRUE(keys->pasteBtn->isEnabled());

    auto asked = answerNextAlert("OK", "40");
    const size_t before = undoSteps();
    waitIdle();
    keys->pasteBtn->click();
    EXPECT_EQ(asked->message, "Paste Key Values starting at frame:");
    EXPECT_EQ(keyTimes("posX"), (std::vector<float>{0.0f, 12.0f, 15.0f, 40.0f, 43.0f}));
    EXPECT_FLOAT_EQ(curve("posX")->getPointValueAtTime(43.0f), 7.0f);
    EXPECT_EQ(undoSteps(), before + 1);

    // Cut takes the keys chosen now, not those of an earlier choice.
    click(cellPoint("posX", 40));
    choose("animateCutKnotsItem");
    EXPECT_EQ(keyTimes("posX"), (std::vector<float>{0.0f, 12.0f, 15.0f, 43.0f}));
    ASSERT_EQ(engine_state::getKnotClipboard().size(), 3u) << "the key and its two handles";
    EXPECT_EQ(engine_state::getKnotClipboard().front().time, 40.0f);
    // Clearing the sheet empties the clipboard with it.
    keys->clear_menu->actions().at(0)->trigger();
    EXPECT_TRUE(keys->getEditorViews().empty());
    EXPECT_FALSE(allowed("animatePasteKnotsItem"));
    // The menu brings back every motor keyed on the current frame.
    engine_state::setCurrentTime(12);
    choose("animateActionsAddCurKeyFrameKnotsItem");
    EXPECT_EQ(keys->getEditorViews().size(), 3u);
    EXPECT_TRUE(row("posX").getHighlighted());
}

TEST_F(KnotEditor, RemovingTakesTheChosenKeysInOneStepEvenACurvesOnlyKeyAndAnEmptyChoiceTakesNoStep)
{
    // Frames without keys: nothing to remove, no undo step.
    click(cellPoint("posY", 5));
    EXPECT_FALSE(keys->remove_btn->isEnabled());
    EXPECT_FALSE(window->validateMenuItem(window->getMenuItem("animateActionsRemoveSelectedKnotsItem")));
    const size_t before = undoSteps();
    keys->removeSelectedKnot(false);
    EXPECT_EQ(undoSteps(), before);

    waitIdle();
    // Every row's key at frame 0: the only keys of posX and posY, and the first of the angle.
    engine_state::setCurrentTime(0);
    choose("animateKnotsSelectCurTime");
    EXPECT_EQ(row("posY").getSelectedFrames(), std::vector<int32_t>{0});
    choose("animateActionsRemoveSelectedKnotsItem");
    EXPECT_TRUE(curve("posY")->getPoints().empty()) << "a curve's only key goes too";
    EXPECT_TRUE(curve("posX")->getPoints().empty());
    EXPECT_EQ(keyTimes("angle"), std::vector<float>{15.0f});
    EXPECT_EQ(undoSteps(), before + 1);
    waitIdle();
    choose("undoMenuItem");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return curve("posY")->getPoints().size() == 1u; }));
    EXPECT_EQ(keyTimes("angle"), (std::vector<float>{0.0f, 15.0f}));
}

TEST_F(KnotEditor, BreakdownKeysTheSelectedBonesMotorsAtTheCurrentFrameOrSaysABoneIsNeeded)
{
    ASSERT_EQ(canvas->getRigMode(), rigModes::kBones);
    engine_state::getSelectedBones().clear();
    auto warned = answerNextAlert("OK");
    keys->breakdownBtn->click();
    EXPECT_EQ(warned->message, "Cannot write out Knot Values");
    EXPECT_EQ(warned->informativeText, "A bone motor needs to be selected!");

    engine_state::getSelectedBones() = {engine_state::getGlobalBoneComposition()->getRootBone()};
    engine_state::setCurrentTime(6);
    // The value the curve has there, from a rebuilt copy.
    bezierPathSplineInterpolator copy(0.0f, 0.0f);
    copy.copyFrom(*curve("angle"));
    copy.rebuildCurve();
    const float angle = copy.valueAt(6.0f * copy.step);
    keys->breakdownBtn->click();
    for (const char* name : {"angle", "posX", "posY"})
        EXPECT_TRUE(curve(name)->hasKeyAtTime(6.0f)) << name;
    EXPECT_NEAR(curve("angle")->getPointValueAtTime(6.0f), angle, 1e-4f);
}

TEST_F(KnotEditor, TheClearMenuDropsTheHighlightedMotorsRows)
{
    ASSERT_TRUE(row("angle").getHighlighted());
    meshFKMotor* other = showLiftBesideTurn();
    ASSERT_EQ(keys->getEditorViews().size(), 4u);

    keys->clear_btn->click();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return keys->clear_menu->isVisible(); }));
    EXPECT_EQ(keys->clear_menu->title(), "Clear Animation Timeline");
    keys->clear_menu->actions().at(1)->trigger();
    keys->clear_menu->close();
    ASSERT_EQ(keys->getEditorViews().size(), 1u);
    EXPECT_EQ(keys->getEditorViews().front()->getMotorName(), "lift");
    EXPECT_EQ(keys->getInterpolateManagers(), std::vector<interpolatorManager*>{other});
}

// The rows are made anew when every key in the range is removed and when the range changes;
// the picked motor's rows stay highlighted through both, in the key and the curve editors, the
// other motor's do not.
TEST_F(KnotEditor, ThePickedMotorsRowsStayHighlightedWhenTheRowsAreMadeAnew)
{
    showLiftBesideTurn();
    const WinSplineControlsModule& curves = *window->getTimelineView()->getSplineHolderView()->controlsModule();
    const auto highlightedIn = [](const std::vector<std::unique_ptr<WinSplineKnots>>& rows) {
        std::set<std::string> motors;
        for (const auto& shown : rows)
            if (shown->getHighlighted()) motors.insert(shown->getMotorName());
        return motors;
    };
    const auto highlightedMotors = [&] { return highlightedIn(keys->getEditorViews()); };
    ASSERT_EQ(highlightedMotors(), std::set<std::string>{"turn"});
    ASSERT_EQ(highlightedIn(curves.getPanels()), std::set<std::string>{"turn"});
    QSignalSpy madeAnew(keys, &KnotEditorHolderView::shownMotorsChanged);

    waitIdle();
    tvk::test::answerNextModal<RangeInputWindowController>(
        "OK in the range entry", [](RangeInputWindowController& shown) { shown.okBtn->click(); });
    choose("animateRemoveAllKnotsRange");
    tvk::test::runQueued();
    ASSERT_GE(madeAnew.count(), 1) << "the rows were not made anew for the emptied curves";
    EXPECT_EQ(highlightedMotors(), std::set<std::string>{"turn"}) << "after the range's keys were removed";
    EXPECT_EQ(highlightedIn(curves.getPanels()), std::set<std::string>{"turn"}) << "in the curve editor";

    madeAnew.clear();
    answerNextAlert("OK", "30");
    window->getPlaybackView()->timeEndBtn->click();
    ASSERT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 30));
    ASSERT_GE(madeAnew.count(), 1) << "the rows were not made anew for the new range";
    EXPECT_EQ(highlightedMotors(), std::set<std::string>{"turn"}) << "after a change of range";
}

TEST_F(KnotEditor, APlainKeyOnTheRowsRunsTheHotKeyBoundToIt)
{
    int runs = 0;
    AppSideUtil::getHotKeyActions()["Count"] = [&] { ++runs; };
    AppSideUtil::setHotKey('j', "Count");
    QTest::keyClick(keys->gl_view, Qt::Key_J);
    EXPECT_EQ(runs, 1);
    QTest::keyClick(keys->gl_view, Qt::Key_J, Qt::ShiftModifier);
    QTest::keyClick(keys->gl_view, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(runs, 1) << "keys with a modifier are not hot keys";
}

TEST_F(KnotEditor, TheSoundItemShowsTheFirstSoundMotorsKeysOnceAndDoesNothingWithoutOne)
{
    QMenu* animate = window->menuBar()->findChild<QMenu*>("animateActionsMenu");
    const auto chooseSound = [&] {
        waitIdle();
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { animate->popup(window->mapToGlobal(QPoint(300, 60))); },
                                              "Add Sound to Animation Knots Timeline"));
    };
    // A clip starts with one sound motor; once the clip has none the item adds nothing.
    soundMotorManager& sounds = *engine_state::getSoundMotorManager();
    canvas->runUnderDrawLock([&] {
        const std::vector<soundMotor*> motors = sounds.getMotors();
        for (soundMotor* motor : motors) {
            sounds.removeMotor(motor);
            delete motor;
        }
    });
    ASSERT_NO_FATAL_FAILURE(chooseSound());
    EXPECT_EQ(keys->getEditorViews().size(), 3u);
    EXPECT_EQ(window->statusBar()->currentMessage(), "The clip has no sound motor to key");

    // Two sound motors; the first plays a sound at frames 10 and 30.
    auto* steps = new soundMotor();
    steps->setName("steps");
    steps->getSoundCurve()->setValue(10, 0);
    steps->getSoundCurve()->setValue(30, 1);
    auto* voice = new soundMotor();
    voice->setName("voice");
    canvas->runUnderDrawLock([&] {
        sounds.addMotor(steps);
        sounds.addMotor(voice);
    });
    ASSERT_NO_FATAL_FAILURE(chooseSound());
    ASSERT_EQ(keys->getEditorViews().size(), 4u);
    // The row may be empty: the user is told how a sound is keyed.
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "The \"sound\" row is on the Keys/Knots timeline: choose a cell of it, then the key button to play "
              "a sound at that frame");
    const WinSplineKnots& sound = row("sound");
    EXPECT_EQ(sound.getMotorName(), "steps");
    EXPECT_EQ(sound.getInterpolateManager(), steps);
    EXPECT_EQ(sound.getInterpolator(), steps->getSoundCurve());
    EXPECT_EQ(sound.getKeyFrames(), (std::set<int32_t>{10, 30}));

    // The sound's keyed cells are drawn like any key.
    keys->gl_view->update();
    const QImage shown = keys->gl_view->grabFramebuffer();
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("key_editor_sound_row.png", {keys->grab().toImage()}, false));
    const auto cellColour = [&](int frame) { return shown.pixelColor(cellPoint("sound", frame).toPoint()); };
    EXPECT_NE(cellColour(10), cellColour(11));
    EXPECT_NE(cellColour(30), cellColour(29));
    EXPECT_EQ(cellColour(10), cellColour(30));

    // Chosen again, the row is not doubled; a resync finds the motor again by its name.
    ASSERT_NO_FATAL_FAILURE(chooseSound());
    EXPECT_EQ(keys->getEditorViews().size(), 4u);
    keys->resyncEditorViews();
    ASSERT_EQ(keys->getEditorViews().size(), 4u);
    EXPECT_EQ(row("sound").getInterpolateManager(), steps);
}

TEST_F(KnotEditor, TheCalculatorRunsAFormulaOnTheChosenKeysCurveInOneUndoStep)
{
    // The angle is keyed at 0 and 15 (90 degrees); one cell chosen shows the value buttons.
    EXPECT_FALSE(keys->calcBtn->isVisible());
    click(cellPoint("angle", 15));
    ASSERT_TRUE(keys->calcBtn->isVisible());
    EXPECT_TRUE(keys->valueTipsBtn->isVisible());
    const QImage valueArea = keys->grab().toImage();
    const size_t steps = undoSteps();
    QTest::mouseClick(keys->calcBtn, Qt::LeftButton);
    auto* expression = qobject_cast<ExpressionWindowController*>(
        delegate.getControllers().getController("ExpressionWindowController"));
    ASSERT_NE(expression, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return expression->isVisible(); }));
    EXPECT_EQ(expression->targetLabel->text(), "turn/angle");
    expression->expressionTextField->setText("x*2");
    QTest::mouseClick(expression->okBtn, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !expression->isVisible(); }));
    EXPECT_NEAR(curve("angle")->valueAtStep(15.0f), 180.0f, 1e-3f);
    EXPECT_EQ(undoSteps(), steps + 1);

    // The tips button tells what the value does.
    const auto told = answerNextAlert("OK");
    QTest::mouseClick(keys->valueTipsBtn, Qt::LeftButton);
    EXPECT_TRUE(told->shown);
    EXPECT_EQ(told->message, "turn/angle");
    EXPECT_FALSE(told->informativeText.empty());
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("key_editor_value_buttons.png", {valueArea}, false));
}

TEST_F(KnotEditor, TheValueButtonOfASoundKeyPicksASoundAssetThatPlaysAtItsFrame)
{
    soundMotorManager& sounds = *engine_state::getSoundMotorManager();
    ASSERT_FALSE(sounds.getMotors().empty()) << "a clip starts with a sound motor";
    soundMotor* steps = sounds.getMotors().front();
    const std::string tone = path("tone.wav");
    ASSERT_TRUE(tvk::test::writeToneWav(tone));
    ASSERT_TRUE(engine_state::getSoundAssetManager()->addSound("Bell", tone));
    const int bell = engine_state::getSoundAssetManager()->getSoundId("Bell");
    waitIdle();
    QMenu* animate = window->menuBar()->findChild<QMenu*>("animateActionsMenu");
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { animate->popup(window->mapToGlobal(QPoint(300, 60))); },
                                          "Add Sound to Animation Knots Timeline"));
    ASSERT_EQ(keys->getEditorViews().size(), 4u);

    click(cellPoint("sound", 20));
    ASSERT_TRUE(keys->keyBtn->isVisible());
    const size_t before = undoSteps();
    tvk::test::answerNextModal<SoundAssetWindowController>("Bell set", [](SoundAssetWindowController& picker) {
        const auto found = picker.assetList->findItems("Bell", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(picker.assetList->viewport(), Qt::LeftButton, {},
                          picker.assetList->visualItemRect(found.front()).center());
        QTest::mouseClick(picker.setBtn, Qt::LeftButton);
    });
    QTest::mouseClick(keys->keyBtn, Qt::LeftButton);
    ASSERT_TRUE(steps->getSoundCurve()->hasValue(20));
    EXPECT_EQ(steps->getSoundCurve()->getValues().at(20), bell);
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(row("sound").getKeyFrames(), std::set<int32_t>{20});
    // The key chosen shows the sound's name; an empty cell says it has none.
    click(cellPoint("sound", 21));
    EXPECT_EQ(keys->valueTextField->text(), "No Key");
    click(cellPoint("sound", 20));
    EXPECT_EQ(keys->valueTextField->text(), "Bell");

    // Played from the start, the motor starts the sound at that frame. Playback's clock moves a
    // frame's time on with each drawn frame, so no frame is dropped however loaded the machine.
    PlaybackView* bar = window->getPlaybackView();
    ASSERT_LT(engine_state::getCurrentTime(), 20);
    double seconds = 0.0;
    canvas->setPlaybackClock([&] { return seconds; });
    QTest::mouseClick(bar->playBtn, Qt::LeftButton);
    ASSERT_TRUE(canvas->getShouldPlayback());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        seconds += 1.0001 / 60.0;
        canvas->grabFramebuffer();
        return steps->getLastPlayed() == bell;
    })) << "frame " << engine_state::getCurrentTime() << ", sound " << steps->getCurrentSound();
    EXPECT_GE(engine_state::getCurrentTime(), 20);
    QTest::mouseClick(bar->playBtn, Qt::LeftButton);

    // Undone, the sound key goes.
    window->getMenuItem("undoMenuItem")->trigger();
    tvk::test::runQueued();
    EXPECT_FALSE(engine_state::getSoundMotorManager()->getMotors().front()->getSoundCurve()->hasValue(20));
}

} // namespace
