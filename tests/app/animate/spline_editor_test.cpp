// The curve editor page through the window: choosing, dragging and scaling a curve's points,
// the handle commands, the ruler, and the expression dialog.

#include "app/animate/anim_ease_window.h"
#include "app/animate/expression_window_controller.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/spline_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "app/window_project_fixture.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "support/armed_answers.h"
#include "support/display_picture.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "tools/easing/qv_ease_functions.h"
#include "widgets/button.h"
#include "widgets/combobox.h"
#include "widgets/graph.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;

class SplineEditor : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        window->resize(1600, 1000);
        ASSERT_TRUE(window->createProjectFromPath(path("curves.tvkProj"), writeBarsImage()));
        buildRig();
        tvk::test::showAnimatePage(*window);
        canvas = window->getRigRenderView();
        TimelineView* timeline = window->getTimelineView();
        curves = timeline->getSplineHolderView();
        timeline->getTabView()->setCurrentWidget(curves);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return curves->isVisible(); }));
        waitIdle();
        engine_state::setGlobalTimeRange(0, 30);
        engine_state::setSelectedBoneMotor(engine_state::getGlobalBonesMotorManager()->findMotorByName("turn"));
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return module().getPanels().size() == 3 && module().focusPanel; }));
        // Rows as tall as the surface leaves below the ruler (as they are at the smallest size),
        // cells narrow enough that frames 0 to 30 show.
        curves->zoom_slider->setValue(20);
        waitIdle();
        ASSERT_TRUE(tvk::test::framesShown(curves->gl_view));
    }

    WinSplineControlsModule& module() const { return *curves->controlsModule(); }
    WinSplineKnots& angleRow() const { return *module().focusPanel; }
    void waitIdle()
    {
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return !canvas->getRecomputeCache() && !canvas->isRecomputing() && !curves->getDisableView();
        }));
    }
    // The surface y (down) of the focused row's top: it is drawn where the first row lies.
    float rowTop() const
    {
        return float(curves->gl_view->height()) -
               (module().getPanels().front()->originY + module().vertScroll + angleRow().getHeight());
    }
    // The surface point (y down) of the curve's point.
    QPointF pointAt(int index)
    {
        WinSplineKnots& row = angleRow();
        row.mapPointsToPixels();
        const glm::vec2 local = row.getPointPixels().at(size_t(index));
        return QPointF(local.x, rowTop() + local.y);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* surface = curves->gl_view;
        QMouseEvent event(type, at, surface->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(surface, &event);
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        waitIdle();
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        waitIdle();
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseMove, (from + to) / 2.0, Qt::NoButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    std::vector<glm::vec2> anglePoints() const { return turnAngle()->getPoints(); }
    struct ScaledRun {
        std::vector<glm::vec2> before;
        float average = 0.0f; // the value the scale pivots on
        size_t steps = 0;     // undo steps before the drag
    };
    // Three keys (0 at 0, 90 at 15, 30 at 25) chosen whole by a rubber band; then the scale handle
    // dragged up by the run's height in one step, which doubles the distances from the mean
    // where it acts in full (each step scales by its movement over the height it began with).
    ScaledRun scaleWholeRunWith(int handleIndex)
    {
        turnAngle()->setKey(25.0f, 30.0f);
        turnAngle()->rebuildCurve();
        angleRow().computeValueRange();
        ScaledRun run;
        run.before = anglePoints();
        drag(QPointF(pointAt(0).x() - 10, rowTop() + 2),
             QPointF(pointAt(6).x() + 10, rowTop() + angleRow().getHeight() - 2));
        EXPECT_EQ(angleRow().getSelectedPoints().size(), 7u);
        run.average = turnAngle()->averageValue(0, 6);
        run.steps = undoSteps();
        angleRow().mapPointsToPixels();
        const auto bounds = angleRow().getSelectedPointsBounds();
        const auto handle = angleRow().getScaleHandleRect(handleIndex, bounds);
        const QPointF grip(0.5 * (handle.first.x + handle.second.x),
                           rowTop() + 0.5 * (handle.first.y + handle.second.y));
        waitIdle();
        const QPointF to = grip - QPointF(0, bounds.second.y - bounds.first.y);
        mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        return run;
    }
    // The curve's value at the frame, as the bake reads it.
    static float angleAt(float frame) { return turnAngle()->valueAt(frame * turnAngle()->step); }
    size_t undoSteps() const { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    void screenshot(const std::string& name)
    {
        ASSERT_TRUE(tvk::test::framesShown(curves->gl_view));
        ASSERT_TRUE(tvk::test::saveScreenshotSheet(name, {curves->grab().toImage()}, false));
    }

    RigRenderView* canvas = nullptr;
    SplineEditorHolderView* curves = nullptr;
};

TEST_F(SplineEditor, ShowsTheSelectedMotorsCurvesAndFocusesOneWhoseCurveIsDrawnOverTheCells)
{
    EXPECT_EQ(angleRow().getPropertyName(), "angle");
    EXPECT_TRUE(angleRow().getCurveMode());
    ASSERT_EQ(curves->focusPropertyCombo->count(), 3);
    EXPECT_EQ(curves->focusPropertyCombo->itemText(1).toStdString(), "posX");
    EXPECT_TRUE(curves->linearBtn->isVisible());
    // The curve climbs from the key at frame 0 to the key at frame 15: upward on screen.
    EXPECT_LT(pointAt(3).y(), pointAt(0).y());
    EXPECT_NEAR(pointAt(3).x() - pointAt(0).x(), 15.0 * angleRow().getCellWidth(), 0.01);
    const QImage shown = curves->gl_view->grabFramebuffer();
    const QPoint key = pointAt(3).toPoint();
    EXPECT_GT(qBlue(shown.pixel(key)), 200) << "the key dot is drawn";
    screenshot("spline_editor_focus.png");

    // All stacks every curve; the filter empties.
    curves->viewModeCombo->setCurrentIndex(1);
    EXPECT_EQ(module().viewMode, WinSplineControlsModule::VIEW_ALL);
    EXPECT_EQ(curves->focusPropertyCombo->count(), 0);
    screenshot("spline_editor_all.png");
}

// The rows' whole look pinned: cells, curves reaching past both edges, handles, key dots, a
// chosen run with its scale handles and cell shading, labels and value read-outs.
TEST_F(SplineEditor, TheAllViewDrawsEveryRowsCurveHandlesAndChosenRunAsExpected)
{
    turnAngle()->setKey(25.0f, 30.0f);
    turnAngle()->rebuildCurve();
    auto* posX = dynamic_cast<bezierPathSplineInterpolator*>(
        engine_state::getGlobalBonesMotorManager()->findMotorByName("turn")->getInterpolator("posX"));
    ASSERT_TRUE(posX);
    for (int frame = 4; frame <= 120; frame += 4)
        posX->setKey(float(frame), 40.0f * std::sin(0.3f * float(frame)) + 0.2f * float(frame));
    posX->rebuildCurve();
    engine_state::setGlobalTimeRange(0, 120);
    curves->zoom_slider->setValue(0);
    for (const auto& row : module().getPanels())
        row->computeValueRange();
    waitIdle();
    drag(QPointF(pointAt(0).x() - 5, rowTop() + 2), QPointF(pointAt(6).x() + 5, rowTop() + angleRow().getHeight() - 2));
    ASSERT_EQ(angleRow().getSelectedPoints().size(), 7u);

    // The lowest rows: the surface shows two and a part of the third.
    curves->size_slider->setValue(0);
    curves->viewModeCombo->setCurrentIndex(1);
    curves->horizontal_scroller->setValue(500);
    waitIdle();
    ASSERT_TRUE(tvk::test::framesShown(curves->gl_view));
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("spline_editor_all_rows", curves->gl_view->grabFramebuffer()));
}

TEST_F(SplineEditor, DraggingAKeyChangesItsValueWithItsHandlesAndAHandleMovesInTimeEachInOneUndoStep)
{
    const std::vector<glm::vec2> before = anglePoints();
    const size_t steps = undoSteps();
    drag(pointAt(3), pointAt(3) - QPointF(30, 40));
    std::vector<glm::vec2> after = anglePoints();
    EXPECT_FLOAT_EQ(after[3].x, 15.0f) << "a key keeps its time";
    EXPECT_GT(after[3].y, before[3].y + 1.0f);
    EXPECT_FLOAT_EQ(after[2].y - before[2].y, after[3].y - before[3].y) << "its handle follows";
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(curves->getSingleKnotIndex(), 3);
    EXPECT_EQ(curves->valueTextField->text(), QString::asprintf("%.2f", after[3].y));

    waitIdle();
    // The outgoing handle of the first key moves in time, never past the next point.
    drag(pointAt(1), pointAt(1) - QPointF(2.0 * angleRow().getCellWidth(), 0));
    after = anglePoints();
    EXPECT_NEAR(after[1].x, before[1].x - 2.0f, 0.05f);
    waitIdle();
    drag(pointAt(1), pointAt(1) + QPointF(8.0 * angleRow().getCellWidth(), 0));
    EXPECT_FLOAT_EQ(anglePoints()[1].x, anglePoints()[2].x);
    EXPECT_EQ(undoSteps(), steps + 3);

    // A press and release that changes nothing leaves no undo step.
    click(QPointF(pointAt(0).x() + 40, rowTop() + 4));
    EXPECT_EQ(undoSteps(), steps + 3);
    screenshot("spline_editor_dragged.png");
}

TEST_F(SplineEditor, ARubberBandChoosesARunOfPointsWhoseValuesTheTopHandleScales)
{
    const ScaledRun run = scaleWholeRunWith(2);
    const std::vector<glm::vec2> after = anglePoints();
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i].y - run.average, 2.0f * (run.before[i].y - run.average), 0.5f) << "point " << i;
    EXPECT_EQ(undoSteps(), run.steps + 1);
    screenshot("spline_editor_scaled.png");
}

TEST_F(SplineEditor, TheTopLeftHandleRampsTheScaleFromTheFirstPointOfTheRunToNoneAtTheLast)
{
    const ScaledRun run = scaleWholeRunWith(0);
    const std::vector<glm::vec2> after = anglePoints();
    const float first = run.before.front().x, last = run.before.back().x;
    for (size_t i = 0; i < after.size(); ++i) {
        const float weight = 1.0f - (run.before[i].x - first) / (last - first);
        EXPECT_NEAR(after[i].y - run.average, (1.0f + weight) * (run.before[i].y - run.average), 0.5f)
            << "point " << i;
    }
    EXPECT_EQ(undoSteps(), run.steps + 1);
    screenshot("spline_editor_ramped.png");
}

TEST_F(SplineEditor, TheCurveMenuMakesSegmentsLinearOrFlatAndDeletingTheKeyTakesOneStep)
{
    click(pointAt(0));
    ASSERT_EQ(curves->getSingleKnotIndex(), 0);
    struct command {
        const char* item;
        glm::vec2 first, second;
    };
    for (const command& c : {command{"Set All Knots to Linear", {7.5f, 45.0f}, {7.5f, 45.0f}},
                             command{"Set All Knots to S-Curve", {7.5f, 0.0f}, {7.5f, 90.0f}}}) {
        const size_t steps = undoSteps();
        for (QAction* action : curves->curveMenu()->actions())
            if (action->text() == c.item) action->trigger();
        const std::vector<glm::vec2> points = anglePoints();
        EXPECT_FLOAT_EQ(points[1].x, c.first.x) << c.item;
        EXPECT_FLOAT_EQ(points[1].y, c.first.y) << c.item;
        EXPECT_FLOAT_EQ(points[2].x, c.second.x) << c.item;
        EXPECT_FLOAT_EQ(points[2].y, c.second.y) << c.item;
        EXPECT_EQ(undoSteps(), steps + 1) << c.item;
        // The baked animation follows the new handles at once.
        EXPECT_NEAR(angleAt(7.5f), 45.0f, 1.0f) << c.item;
        waitIdle();
    }

    // Without a chosen key the buttons say why.
    click(QPointF(100, rowTop() + 50));
    const auto refused = answerNextAlert("OK");
    curves->linearBtn->click();
    EXPECT_EQ(refused->message, "Cannot convert to Linear Curve");
    EXPECT_EQ(refused->informativeText, "Select a non-tangent knot to perform this operation!");

    click(pointAt(3));
    const size_t steps = undoSteps();
    curves->remove_btn->click();
    EXPECT_EQ(anglePoints().size(), 1u);
    EXPECT_EQ(curves->valueTextField->text(), "No Key");
    EXPECT_EQ(undoSteps(), steps + 1);
    // The only key left stays: nothing removed, no undo step.
    waitIdle();
    click(pointAt(0));
    curves->remove_btn->click();
    EXPECT_EQ(anglePoints().size(), 1u);
    EXPECT_EQ(undoSteps(), steps + 1);
}

TEST_F(SplineEditor, APressInTheRulerMovesTheCurrentFrameAndEasingAskForTwoKeys)
{
    const QPointF key = pointAt(3);
    click(QPointF(key.x(), 8));
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 15; }));
    click(QPointF(150, 8));
    tvk::test::runQueued();
    EXPECT_EQ(engine_state::getCurrentTime(), 15) << "the label column picks no frame";

    click(pointAt(3));
    waitIdle();
    const QImage withoutHint = tvk::test::displayedPicture(curves->gl_view);
    curves->easeBtn->click();
    EXPECT_EQ(module().hintText, "At least 2 Key Knots need to be selected!");
    EXPECT_EQ(module().hintCountdown, 20);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return tvk::test::displayedPicture(curves->gl_view) != withoutHint; }))
        << "the hint shows";
    screenshot("spline_editor_hint.png");
    // Read, it goes though nothing else moves in the view.
    EXPECT_TRUE(tvk::test::processEventsUntil(
        [&] { return tvk::test::displayedPicture(curves->gl_view) == withoutHint; }))
        << "the hint stays";
}

TEST_F(SplineEditor, TheExpressionDialogRewritesTheCurveAndRefusesAFormulaThatFailsChangingNothing)
{
    click(pointAt(3));
    curves->calcBtn->click();
    auto* dialog = qobject_cast<ExpressionWindowController*>(
        delegate.getControllers().getController("ExpressionWindowController"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->targetLabel->text(), "turn/angle");
    EXPECT_EQ(dialog->startTimeText->text(), "0");
    EXPECT_EQ(dialog->endTimeText->text(), "30");

    const std::vector<glm::vec2> before = anglePoints();
    const size_t steps = undoSteps();
    dialog->expressionTextField->setText("x+");
    const auto refused = answerNextAlert("OK");
    dialog->okBtn->click();
    EXPECT_EQ(refused->message, "Error in expression!");
    EXPECT_FALSE(refused->informativeText.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(anglePoints(), before);
    EXPECT_EQ(undoSteps(), steps);

    dialog->expressionTextField->setText("sin(t)*10");
    dialog->timeAwareBtn->setChecked(true);
    // Back from the alert, once active again: not at whatever point its activation reached.
    EXPECT_TRUE(tvk::test::looksAsExpected("expression_dialog", dialog));
    dialog->okBtn->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(undoSteps(), steps + 1);
    for (int f : {0, 3, 7, 12, 20, 30})
        EXPECT_NEAR(angleAt(float(f)), std::sin(float(f)) * 10.0f, 1.0f) << "frame " << f;
    waitIdle();
    screenshot("spline_editor_expression.png");
}

TEST_F(SplineEditor, AnOptionDragShiftsTheChosenKeysAndTheEndMarkerRetimesThemEachInOneStep)
{
    turnAngle()->setKey(25.0f, 30.0f);
    turnAngle()->rebuildCurve();
    angleRow().computeValueRange();
    // The surface point over the frame's cell, dx along it from its left edge (0) to its right (1).
    auto cellAt = [&](int frame, float dx) {
        const float x = angleRow().getCells().at(size_t(frame)).x + angleRow().getScrollOffset();
        return QPointF(x + dx * angleRow().getCellWidth(), rowTop() + 0.5f * angleRow().getHeight());
    };
    auto chooseKeysFrom15 = [&] {
        drag(QPointF(pointAt(3).x() - 5, rowTop() + 2), QPointF(pointAt(6).x() + 5, rowTop() + angleRow().getHeight() - 2));
        ASSERT_EQ(angleRow().countSelectedKeys(), 2);
    };
    chooseKeysFrom15();
    const size_t steps = undoSteps();
    drag(cellAt(20, 0.5f), cellAt(22, 0.5f), Qt::AltModifier);
    std::vector<float> keys;
    for (int index : turnAngle()->getKeyPointIndices())
        keys.push_back(anglePoints()[size_t(index)].x);
    EXPECT_EQ(keys, (std::vector<float>{0.0f, 17.0f, 27.0f}));
    EXPECT_EQ(undoSteps(), steps + 1);

    waitIdle();
    chooseKeysFrom15();
    // The end marker sits in the right third of the last chosen cell; dragged back 5 cells it
    // halves the span from the first key.
    drag(cellAt(27, 0.9f), cellAt(22, 0.9f));
    keys.clear();
    for (int index : turnAngle()->getKeyPointIndices())
        keys.push_back(anglePoints()[size_t(index)].x);
    EXPECT_EQ(keys, (std::vector<float>{0.0f, 17.0f, 22.0f}));
    EXPECT_EQ(undoSteps(), steps + 2);

    // A shift that would carry a key onto the one before it is refused and leaves no step.
    waitIdle();
    chooseKeysFrom15();
    drag(cellAt(20, 0.5f), cellAt(2, 0.5f), Qt::AltModifier);
    EXPECT_FLOAT_EQ(anglePoints()[3].x, 17.0f);
    EXPECT_EQ(undoSteps(), steps + 2);
}

TEST_F(SplineEditor, PlaybackHoldsOffTheCurveButtonsAndPressesUntilItEnds)
{
    const std::vector<QToolButton*> buttons = {curves->remove_btn, curves->clear_btn, curves->valueTipsBtn,
                                               curves->keyBtn,     curves->calcBtn,   curves->linearBtn,
                                               curves->scurveBtn,  curves->easeBtn};
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    centre.postNotificationName(MAIN_NOTIFY_ANIM_START_PLAYING, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return curves->getDisableView(); }));
    for (QToolButton* button : buttons)
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    const std::vector<glm::vec2> before = anglePoints();
    const QPointF key = pointAt(3);
    mouse(QEvent::MouseButtonPress, key, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, key - QPointF(0, 40), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, key - QPointF(0, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(anglePoints(), before);
    EXPECT_TRUE(angleRow().getSelectedPoints().empty());

    centre.postNotificationName(MAIN_NOTIFY_ANIM_END_PLAYING, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !curves->getDisableView(); }));
    for (QToolButton* button : buttons)
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
}

TEST_F(SplineEditor, TheEasingToolReplacesTheStretchBetweenTwoChosenKeysByTheChosenShapeInOneStep)
{
    // Keys 0 at 0, 0 at 10, 100 at 20, 100 at 30.
    bezierPathSplineInterpolator* angle = turnAngle();
    angle->resetToSingleKey(0.0f, 0.0f);
    for (auto [frame, value] : {std::pair{10.0f, 0.0f}, {20.0f, 100.0f}, {30.0f, 100.0f}})
        angle->addKey(frame, value);
    angle->rebuildCurve();
    angleRow().computeValueRange();
    const std::vector<glm::vec2> before = anglePoints();
    // A band over the keys at 10 and 20 and the handles between them.
    drag(QPointF(pointAt(3).x() - 5, rowTop() + 2), QPointF(pointAt(6).x() + 5, rowTop() + angleRow().getHeight() - 2));
    ASSERT_EQ(angleRow().getSelectedPoints(), (std::vector<int>{3, 4, 5, 6}));
    const size_t steps = undoSteps();

    tvk::test::answerNextModal<AnimEaseGLViewController>("Apply in the easing tool", [&](AnimEaseGLViewController& shown) {
        AnimEaseGLView* view = shown.getView();
        // The tool starts drawing a second after the window opens.
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return view->isActive() && view->getModule() && view->getModule()->applyButton; }));
        ASSERT_TRUE(tvk::test::framesShown(view));
        QVEaseFunc::QVEaseFunctions* tool = view->getModule();
        EXPECT_EQ(tool->graphTypeBox->caption(), "Cubic");
        EXPECT_EQ(tool->easeTypeBox->caption(), "Ease In");
        EXPECT_EQ(tool->easeGraph->values().size(), 60u);
        EXPECT_FLOAT_EQ(tool->easeGraph->values().front(), 0.0f);
        EXPECT_FLOAT_EQ(tool->easeGraph->values().back(), 1.0f);
        ASSERT_TRUE(tvk::test::pointerOffWindow(&shown));
        // The graph's marker runs along the curve as frames are drawn: pictured at its start.
        QImage picture;
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            picture = view->grabFramebuffer();
            return tool->easeGraph->markerIndex() == 0;
        }));
        EXPECT_TRUE(tvk::test::matchesExpectedPicture("easing_tool", picture));
        // The user presses Apply.
        const nanogui::Vector2i at = tool->applyButton->absolutePosition() + tool->applyButton->size() / 2;
        const QPointF point(at.x(), at.y());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, view->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
        // A press that missed the button must not leave the window open for ever.
        if (!tvk::test::processEventsUntil([&] { return !shown.isVisible(); })) {
            ADD_FAILURE() << "Apply did not close the easing tool";
            shown.closeOutWindow();
        }
    });
    curves->easeBtn->click();
    tvk::test::runQueued();

    const std::vector<glm::vec2> after = anglePoints();
    // What lies before the key at 10 and after the key at 20 stays.
    for (size_t i : {0u, 1u, 2u})
        EXPECT_EQ(after[i], before[i]) << "point " << i;
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(after[after.size() - 1 - k], before[before.size() - 1 - k]);
    // The fitted keys follow the cubic within the fit's error, and end on the two keys.
    for (int f = 10; f <= 20; ++f) {
        const float u = float(f - 10) / 10.0f;
        EXPECT_NEAR(angleAt(float(f)), 100.0f * u * u * u, 5.0f) << "frame " << f;
    }
    EXPECT_NEAR(angleAt(10.0f), 0.0f, 0.01f);
    EXPECT_NEAR(angleAt(20.0f), 100.0f, 0.01f);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_TRUE(angleRow().getSelectedPoints().empty());
}

} // namespace
