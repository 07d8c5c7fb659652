// Motion capture from a video guide's movie through the guide panel's motion button: markers
// tracked on a worker with a progress sheet that cancels, a marker picked in the reference view
// and extracted into a path laid over the guide's picture; a movie that cannot be read is
// reported. The track bone dialog keys a free FK motor from another bone's baked motion.

#include "../motors/motor_panel_fixture.h"
#include "app/capture/motion_capture_window.h"
#include "app/capture/track_bone_dialog.h"
#include "app/motors/guide_edit_view.h"
#include "app/outline/parts_view.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_cache_managers.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/scene/mesh_guide_motor.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/notification_names.h"
#include "state/posed_character_mesh.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "support/report_capture.h"
#include "support/test_movie.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>
#include <fstream>

namespace engine_state = tvk::engine_state;

namespace {

// The marker circles the movie's middle once over its 40 frames.
void circlePath(int k, float& x, float& y)
{
    // One turn takes 40 frames: frame 0 is at (230, 120), frame 10 at (160, 170), and frame 40
    // would be back at the start. A longer movie simply goes round again.
    const float a = float(k) / 40.0f * 6.2831853f;
    x = 160.0f + 70.0f * std::cos(a);
    y = 120.0f + 50.0f * std::sin(a);
}

// The tests share one path: a marker movie is written and installed as a video guide, the guide
// panel's button opens the capture window, and Compute starts a run whose result arrives through
// the event loop. The helpers have to be called in that order, since each relies on what the one
// before left showing. The movie follows a known circle, so tracked positions can be checked
// against circlePath. The track bone test needs no movie and works on the rig's motors alone.
class MotionCaptureWindow : public tvk::test::motorPanelProject {
protected:
    void SetUp() override
    {
        motorPanelProject::SetUp();
        start();
        // Frames 0 to 39 match the 40 frames of the default movie, and the track bone dialog takes
        // its default times from this range.
        engine_state::setGlobalTimeRange(0, 39);
    }
    void TearDown() override
    {
        // The global selection is cleared while the guide still exists, before the base class
        // takes the project down.
        engine_state::setSelectedGuideMotor(nullptr);
        motorPanelProject::TearDown();
    }
    MotionCaptureWindowController* capture()
    {
        // The window is looked up afresh at each call, and the result is null if no controller of
        // that name and type is registered.
        return qobject_cast<MotionCaptureWindowController*>(
            delegate.getControllers().getController("MotionCaptureWindowController"));
    }
    // A video guide of the marker movie, selected, its panel showing.
    meshGuideVideo* installMarkerGuide(int frames = 40)
    {
        tvk::test::markerMovie movie;
        movie.count = frames;
        movie.centre = circlePath;
        const std::string file = (folder / "markers.mp4").string();
        // This helper returns a value, so it can use only EXPECT: the ASSERT macros return from
        // the function and need it to be void.
        EXPECT_TRUE(tvk::test::writeMarkerMovie(file, movie));
        tvk::test::captureReports();
        EXPECT_TRUE(canvas->addGuide(RigRenderView::kVideoGuide, file));
        tvk::test::takeReports();
        // The guide just added is the last in the manager's list.
        auto* guide = dynamic_cast<meshGuideVideo*>(engine_state::getGuideMotorManager()->getMotors().back());
        // Loading finishes through the event loop, so the guide is not used until it says that it
        // is loaded.
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return guide->isLoaded(); }));
        QTabBar* tabs = window->getPartsView()->getTabView()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Guides") QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        // The selection is stored before it is announced, so whoever hears the notification finds
        // the new guide in place.
        engine_state::setSelectedGuideMotor(guide);
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_GUIDE_SELECTION_CHANGE, nullptr);
        EXPECT_TRUE(
            tvk::test::processEventsUntil([&] { return window->getGuideEditView()->mocapBtn->isVisible(); }));
        return guide;
    }
    void openCapture()
    {
        ASSERT_NE(capture(), nullptr);
        tvk::test::captureReports();
        clickWidget(window->getGuideEditView()->mocapBtn);
        tvk::test::takeReports();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(capture(), tvk::test::kWaitDeadlineMs));
    }
    // Compute clicked, nothing more: until the event loop is back the run is surely under way,
    // as its result comes back from the worker through the loop.
    void pressCompute()
    {
        QPushButton* button = capture()->computeBtn;
        // A click on a hidden or disabled button would do nothing, and the run would never start.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return button->isVisible() && button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(capture()->isComputing());
    }
    void compute()
    {
        // A failed ASSERT in pressCompute leaves only that function. Without this wrapper the wait
        // below would pass at once, as nothing would be computing.
        ASSERT_NO_FATAL_FAILURE(pressCompute());
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !capture()->isComputing(); }));
        settle();
    }
};

TEST_F(MotionCaptureWindow, TracksAMarkerPickedInTheReferenceViewIntoAPathOverTheGuide)
{
    meshGuideVideo* guide = installMarkerGuide();
    openCapture();
    MotionCaptureWindowController& w = *capture();
    EXPECT_EQ(w.markers_table->rowCount(), 0);
    EXPECT_FALSE(w.extractBtn->isEnabled());

    w.video1_slider->setValue(250);
    // Slider position 250 stands for frame 9, the reference frame that the marker is looked for in
    // further down.
    EXPECT_EQ(w.getSliderTime(w.video1_slider), 9);
    ASSERT_NO_FATAL_FAILURE(pressCompute());
    EXPECT_TRUE(w.getProgressWindow()->isVisible());
    // The casts give the braced list a single element type, which the loop needs to deduce it. The
    // event loop is not run between the click and these checks, so the run cannot end in the
    // middle of them.
    for (QWidget* control : {static_cast<QWidget*>(w.computeBtn), static_cast<QWidget*>(w.video1_slider),
                             static_cast<QWidget*>(w.markers_table)})
        EXPECT_FALSE(control->isEnabled());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !w.isComputing(); }));
    // The end of the run and the filled table are waited for separately, because the first row may
    // be selected after the computing flag has dropped.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !w.markers_table->selectedItems().isEmpty(); }));
    EXPECT_FALSE(w.getProgressWindow()->isVisible());
    EXPECT_GT(w.getProgressWindow()->levelIndicator->value(), 50);
    ASSERT_GT(w.markers_table->rowCount(), 0);
    EXPECT_EQ(w.markers_table->item(0, 0)->text(), "Marker 0");
    EXPECT_TRUE(w.extractBtn->isEnabled());

    // The marker at the disc's centre in the reference frame, clicked in the first view.
    const detectSample& sample = *w.getMotionMatcher()->getSample();
    float cx = 0, cy = 0;
    // At frame 9 the disc's centre is near (170.9, 169.4).
    circlePath(9, cx, cy);
    // Linear search for the detected point nearest to the centre, starting from point 0; on a tie
    // the lower index stays.
    int picked = 0;
    for (std::size_t i = 1; i < sample.reg_points.size(); ++i)
        if (cv::norm(sample.reg_points[i] - cv::Point2f(cx, cy)) <
            cv::norm(sample.reg_points[std::size_t(picked)] - cv::Point2f(cx, cy)))
            picked = int(i);
    // The nearest point could still belong to something else in the picture, so it has to be
    // within two pixels of the centre.
    ASSERT_LT(cv::norm(sample.reg_points[std::size_t(picked)] - cv::Point2f(cx, cy)), 2.0);
    const QPointF corner = w.video1_view->getScaledPoint(sample.reg_points[std::size_t(picked)].x,
                                                         sample.reg_points[std::size_t(picked)].y);
    // The offset (3, 4) is five points long, the limit of a marker's reach, before rounding to
    // whole pixels.
    QTest::mouseClick(w.video1_view, Qt::LeftButton, {}, (corner + QPointF(3, 4)).toPoint());
    // Table rows and detected points share their order, so the row number is the marker's index.
    ASSERT_EQ(w.markers_table->selectedItems().front()->row(), picked);
    // A click further than five points from every marker keeps the selection.
    QTest::mouseClick(w.video1_view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w.markers_table->selectedItems().front()->row(), picked);

    // The second view shows the tracked position at its own frame.
    w.video2_slider->setValue(750);
    settle();
    // The frame is read back from the slider, so the expected position follows whatever frame 750
    // maps to.
    const int frame2 = w.getSliderTime(w.video2_slider);
    const cv::Point2f tracked = w.getMotionMatcher()->getMarkers().at(picked).positions.at(frame2);
    float tx = 0, ty = 0;
    circlePath(frame2, tx, ty);
    // The picked point is seldom exactly the centre. Its distance from the centre at frame 9 is
    // carried over to the second frame, so only the tracking error is measured.
    const cv::Point2f offset = sample.reg_points[std::size_t(picked)] - cv::Point2f(cx, cy);
    EXPECT_LT(cv::norm(tracked - (cv::Point2f(tx, ty) + offset)), 1.5);
    ASSERT_TRUE(tvk::test::settledForPicture(&w));
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("motion_capture_window", shot));
    EXPECT_TRUE(tvk::test::displayShowsExpected("motion_capture_window", &w));
    // The picture is of the whole window, so the point goes from movie pixels to the view and from
    // there to window coordinates.
    const QPoint inView2 = w.video2_view->mapTo(&w, w.video2_view->getScaledPoint(tracked.x, tracked.y).toPoint());
    const QColor drawn = shot.pixelColor(inView2);
    EXPECT_GT(drawn.red(), 200);
    EXPECT_GT(drawn.green(), 200);
    EXPECT_LT(drawn.blue(), 80) << "the selected marker is drawn yellow";

    // Extract: one new path keyed over the range, laid over the guide's picture.
    const size_t paths = engine_state::getPathMotorManager()->getMotors().size();
    // Taken just before the click, so that the new path is shown to cost exactly one undo step.
    const size_t undos = animationUndoCount();
    clickWidget(w.extractBtn);
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(engine_state::getPathMotorManager()->getMotors().size(), paths + 1);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    const meshPathMotor* path = engine_state::getPathMotorManager()->getMotors().back();
    // The matcher still has its markers after the window is hidden, so the expected path can be
    // asked of it here.
    const markerPath keys = w.getMotionMatcher()->getMarkerPath(picked, 0, 39);
    ASSERT_EQ(path->getPoints().begin()->first, 0);
    EXPECT_EQ(path->getPoints().rbegin()->first, 39);
    const glm::vec2 first = path->getPoints().at(0);
    const b2Vec2 centre = guide->getPicturePosition();
    const float gw = guide->getPictureWidth(), gh = guide->getPictureHeight();
    ASSERT_GT(gw, 0.0f);
    // Movie pixels become a fraction of the 320 pixel width measured from the middle: x = 160
    // lands on the picture's centre, x = 240 a quarter of its width to the right.
    EXPECT_NEAR(first.x, gw * (keys.points[0].x / 320.0f - 0.5f) + centre.x, 1e-3);
    // Pixel rows count downwards and the scene's y upwards, so the row is flipped first: y = 0
    // gives half the height above the centre, y = 120 the centre itself.
    EXPECT_NEAR(first.y, centre.y + gh * ((240.0f - keys.points[0].y) / 240.0f - 0.5f), 1e-3);
}

TEST_F(MotionCaptureWindow, ACancelledRunLeavesNoMarkersAndAnUnreadableMovieIsReported)
{
    // The movie is three times as long as in the test above, while the global range stays at 0 to
    // 39.
    meshGuideVideo* guide = installMarkerGuide(120);
    openCapture();
    MotionCaptureWindowController& w = *capture();
    // Cancel clicked while the run is under way, whether or not the worker has tracked its
    // last frame yet.
    ASSERT_NO_FATAL_FAILURE(pressCompute());
    ASSERT_TRUE(w.getProgressWindow()->cancelBtn->isVisible());
    QTest::mouseClick(w.getProgressWindow()->cancelBtn, Qt::LeftButton);
    // The sheet goes away with the click itself. The worker may still be busy then, which is why
    // the end of the run is waited for next.
    EXPECT_FALSE(w.getProgressWindow()->isVisible());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !w.isComputing(); }));
    settle();
    // Checked after the loop has settled, so a result that the worker delivered late would have
    // shown up by now.
    EXPECT_EQ(w.markers_table->rowCount(), 0);
    EXPECT_TRUE(w.computeBtn->isEnabled());
    // Compute again starts from scratch.
    compute();
    EXPECT_GT(w.markers_table->rowCount(), 0);
    // Closing only hides the window; the controller lives on, and the same reference is used again
    // at the end.
    clickWidget(w.cancelBtn);
    EXPECT_FALSE(w.isVisible());

    // The guide is already loaded, so its panel and button stay usable, and the broken file is met
    // when the capture window tries to read it.
    std::ofstream(guide->getAssetFilename(), std::ios::trunc) << "no movie any more";
    auto reported = tvk::test::answerNextAlert("OK", QString(), "Cannot read the guide's movie");
    clickWidget(window->getGuideEditView()->mocapBtn);
    EXPECT_TRUE(reported->shown);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MotionCaptureWindow, TheTrackBoneDialogKeysAMotorFromAnotherBonesBakedMotion)
{
    // Without a motor that takes samples the dialog refuses.
    engine_state::setSelectedBoneMotor(nullptr);
    // The answer is armed before the menu item is triggered, since the alert is raised and
    // answered inside trigger().
    auto refused = tvk::test::answerNextAlert("OK", QString(), "No Bone Selected!");
    window->getMenuItem("animateTrackBone")->trigger();
    EXPECT_EQ(refused->informativeText, "Cannot run Track Bone");

    // An FK motor, the one a bone gets by default, cannot be keyed from a tracked bone: the user
    // is told which motors tracking needs.
    meshBonesMotorManager* motors = engine_state::getGlobalBonesMotorManager();
    meshBonesMotor* fk = nullptr;
    for (meshBonesMotor* motor : motors->getMotors())
        if (motor->getTypeName() == "meshFKMotor") fk = motor;
    ASSERT_NE(fk, nullptr);
    engine_state::setSelectedBoneMotor(fk);
    auto untrackable = tvk::test::answerNextAlert("OK", QString(), "Selected Bone Motor cannot be used for Tracking!");
    window->getMenuItem("animateTrackBone")->trigger();
    // The whole text is compared, with the motor's own name put in, so a change to the list of
    // usable motors or to the wording has to be made here too.
    EXPECT_EQ(untrackable->informativeText,
              "The selected motor, " + fk->getName() +
                  " (FK Motor), cannot be keyed from a tracked bone. Tracking needs one of these on the bone: IK "
                  "Motor, IK Rotate Motor, Smooth IK Motor, Smooth IK Rotate Motor, Leg Motor, Free FK Motor or "
                  "Pin Rope Motor. Install one with Install Motor on the Bones tab, select it and apply the "
                  "tracking again.");

    // Receives the reason if the installation is refused, and is printed with the failure.
    std::string message;
    ASSERT_TRUE(meshBoneUtil::installMotorWithConditions(0.0f, motors, {engine_state::getGlobalBoneComposition()->getRootBone()->findBoneByName("arm_bone")}, "meshFreeFKMotor", message))
        << message;
    meshBonesMotor* free = nullptr;
    for (meshBonesMotor* motor : motors->getMotors())
        if (motor->getTypeName() == "meshFreeFKMotor") free = motor;
    ASSERT_NE(free, nullptr);
    engine_state::setSelectedBoneMotor(free);

    // Counted after the installation, so its own undo step does not enter the comparisons below.
    const size_t undos = animationUndoCount();
    tvk::test::answerNextModal<TrackBoneDialog>("the track bone dialog's cancel", [&](TrackBoneDialog& d) {
        QTest::mouseClick(d.cancelBtn, Qt::LeftButton);
    });
    window->getMenuItem("animateTrackBone")->trigger();
    EXPECT_EQ(animationUndoCount(), undos);

    meshBoneCacheManager* cache = engine_state::getRenderPoseEntity()->getBoneCacheManager();
    // The expected position is read before the dialog keys anything. Frame 11 lies inside the
    // range 10 to 12 typed below, not on one of its ends.
    const auto [rootStart, rootEnd] = cache->interpolateBoneAtTime("root", 11.0f);
    tvk::test::answerNextModal<TrackBoneDialog>("the track bone dialog", [&](TrackBoneDialog& d) {
        // The first entry is left chosen, so the root is the bone that gets tracked.
        EXPECT_EQ(d.boneList->itemText(0), "root");
        EXPECT_EQ(d.startTimeText->text(), "0");
        EXPECT_EQ(d.endTimeText->text(), "39");
        d.startTimeText->setText("10");
        d.endTimeText->setText("12");
        d.offsetXText->setText("5");
        EXPECT_TRUE(tvk::test::looksAsExpected("track_bone_dialog", &d));
        QTest::mouseClick(d.okBtn, Qt::LeftButton);
    });
    window->getMenuItem("animateTrackBone")->trigger();
    EXPECT_EQ(animationUndoCount(), undos + 1);
    auto* posX = dynamic_cast<bezierPathSplineInterpolator*>(free->getInterpolator("posX"));
    auto* posY = dynamic_cast<bezierPathSplineInterpolator*>(free->getInterpolator("posY"));
    // Either cast gives null if the motor has no such curve or one of another kind, and both are
    // used right after this.
    ASSERT_TRUE(posX && posY);
    // The X offset typed in the dialog is added to the root's baked start point. Y was given no
    // offset and has to match it directly.
    EXPECT_NEAR(posX->valueAt(11.0f * posX->step), rootStart.x + 5.0f, 1e-2);
    EXPECT_NEAR(posY->valueAt(11.0f * posY->step), rootStart.y, 1e-2);
}

} // namespace
