// The key rows, the key editor page, the playback bar and the clip manager, in the window.

#include "app/animate/anim_clip_manager.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/data_input_window.h"
#include "app/shell/animate_host_adapter.h"
#include "document/clip_operations.h"
#include "model/mesh_anim_clip.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "support/event_wait.h"
#include "window_project_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <thread>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;

// ---- The key row alone ----

// A row over frames 0..9 with 10-pixel cells, at the host's bottom left, label 200 wide.
struct rowFixture {
    rowFixture()
    {
        engine_state::setGlobalTimeRange(0, 9);
        row.setCellWidth(10.0f);
        row.rebuildCells();
        row.setSize(400.0f, 25.0f);
        row.originY = 20.0f;
    }
    // The host point at the middle of the frame's cell.
    glm::vec2 at(int frame) const { return glm::vec2(200.0f + 10.0f * float(frame) + 5.0f, 30.0f); }
    void click(int frame, bool replace = true) { row.selectCellsInBox(at(frame), at(frame) + 0.01f, replace, 0.0f); }
    WinSplineKnots row;
};

TEST(KnotRow, CellsFollowTheRangeAndKeepTheirSelectionOnlyWhileTheCountStays)
{
    rowFixture f;
    ASSERT_EQ(f.row.getCells().size(), 10u);
    EXPECT_EQ(f.row.getCells()[3].frame, 3);
    EXPECT_FLOAT_EQ(f.row.getCells()[3].x, 230.0f);
    // Scrolled half way: n − 1 cells from three cells on, n below.
    f.row.setHorizontalScroll(0.5f);
    EXPECT_FLOAT_EQ(f.row.getScrollOffset(), -45.0f);
    engine_state::setGlobalTimeRange(0, 1);
    f.row.rebuildCells();
    EXPECT_FLOAT_EQ(f.row.getScrollOffset(), -10.0f);
    f.row.setHorizontalScroll(0.0f);

    engine_state::setGlobalTimeRange(0, 9);
    f.row.rebuildCells();
    f.click(4);
    // The same length elsewhere keeps the bit on the same cell.
    engine_state::setGlobalTimeRange(10, 19);
    f.row.rebuildCells();
    EXPECT_EQ(f.row.getSelectedFrames(), std::vector<int32_t>{14});
    engine_state::setGlobalTimeRange(10, 20);
    f.row.rebuildCells();
    EXPECT_TRUE(f.row.getSelectedFrames().empty());

    // Dots: half the cell below 5/0.6 pixels, else 5.
    for (const auto& [width, radius] : {std::pair{8.0f, 4.0f}, std::pair{9.0f, 5.0f}, std::pair{100.0f, 5.0f}}) {
        f.row.setCellWidth(width);
        EXPECT_FLOAT_EQ(f.row.getDotRadius(), radius) << width;
    }
}

TEST(KnotRow, BoxesSelectToggleAndPlaceTheRetimeMarkers)
{
    rowFixture f;
    // A click beside every cell (in the label) hits none but the label.
    EXPECT_EQ(f.row.findCellInBox(glm::vec2(100, 30), glm::vec2(100.01f, 30.01f), 0.0f), -1);
    EXPECT_TRUE(f.row.hitLabel(glm::vec2(100, 30), glm::vec2(100.01f, 30.01f), 0.0f));
    // The vertical displacement moves the row: the same point misses once the rows scrolled.
    EXPECT_EQ(f.row.findCellInBox(f.at(2), f.at(2) + 0.01f, 0.0f), 2);
    EXPECT_EQ(f.row.findCellInBox(f.at(2), f.at(2) + 0.01f, 100.0f), -1);

    f.click(2);
    int32_t frame = -1;
    EXPECT_FALSE(f.row.pickCellFrame(f.at(5), f.at(5) + 0.01f, &frame, false, 0.0f)) << "not chosen";
    EXPECT_TRUE(f.row.pickCellFrame(f.at(5), f.at(5) + 0.01f, &frame, true, 0.0f));
    EXPECT_EQ(frame, 5);

    // One chosen cell: no markers; none chosen: markers stay.
    f.row.scaleStartFrame = 1;
    f.row.scaleEndFrame = 8;
    f.row.updateScaleMarkers();
    EXPECT_EQ(f.row.scaleStartFrame, -1);
    EXPECT_EQ(f.row.scaleEndFrame, -1);
    EXPECT_EQ(f.row.selectCellsInBox(f.at(6), f.at(6) + 0.01f, false, 0.0f), 1);
    f.click(8, false);
    f.click(6, false);
    EXPECT_EQ(f.row.getSelectedFrames(), (std::vector<int32_t>{2, 8}));
    f.row.updateScaleMarkers();
    EXPECT_EQ(f.row.scaleStartFrame, 2);
    EXPECT_EQ(f.row.scaleEndFrame, 8);
    // The start marker is the first fifth of its cell, the end marker the last fifth.
    const glm::vec2 startEdge(221.0f, 30.0f), endEdge(289.0f, 30.0f);
    EXPECT_TRUE(f.row.hitScaleMarker(startEdge, startEdge + 0.01f, true, 0.0f));
    EXPECT_FALSE(f.row.hitScaleMarker(f.at(2), f.at(2) + 0.01f, true, 0.0f));
    EXPECT_TRUE(f.row.hitScaleMarker(endEdge, endEdge + 0.01f, false, 0.0f));
    f.row.clearCellSelection();
    f.row.selectCellsAtFrame(7);
    EXPECT_EQ(f.row.getSelectedFrames(), std::vector<int32_t>{7});
    // A marker frame the cells no longer have is never hit.
    f.row.scaleEndFrame = 40;
    EXPECT_FALSE(f.row.hitScaleMarker(endEdge, endEdge + 0.01f, false, 0.0f));
}

TEST(KnotRow, KeyFramesComeFromBezierKeysOrTheSwapMap)
{
    WinSplineKnots row;
    EXPECT_TRUE(row.getKeyFrames().empty()) << "no curve";
    bezierPathSplineInterpolator bezier(0.0f, 1.0f);
    bezier.setKey(7.6f, 2.0f);
    row.setInterpolator(&bezier);
    EXPECT_EQ(row.getKeyFrames(), (std::set<int32_t>{0, 7}));
    fixedValueInterpolator swaps;
    swaps.setValue(3, 1);
    swaps.setValue(12, 2);
    swaps.tag = meshUVSwapMotor::imageCurveTag;
    row.setInterpolator(&swaps);
    EXPECT_EQ(row.getKeyFrames(), (std::set<int32_t>{3, 12}));
    swaps.tag = -1;
    EXPECT_TRUE(row.getKeyFrames().empty()) << "an untagged stepped curve holds no knots";
}

// ---- In the window ----

class AnimateWindow : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        ASSERT_TRUE(window->createProjectFromPath(path("anim.tvkProj"), writeBarsImage()));
        buildRig();
        tvk::test::showAnimatePage(*window);
        bar = window->getPlaybackView();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar->isVisible(); }));
        keys = window->getTimelineView()->getKnotHolderView();
        canvas = window->getRigRenderView();
    }
    int32_t now() const { return engine_state::getCurrentTime(); }
    void waitForFrame(int32_t frame)
    {
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return now() == frame && bar->timeCurrentBtn->text().toInt() == frame;
        })) << now();
    }

    PlaybackView* bar = nullptr;
    KnotEditorHolderView* keys = nullptr;
    RigRenderView* canvas = nullptr;
};

// Counts the notifications of the names, in order, while it lives.
struct notificationLog {
    // From any poster, or only from the one given.
    explicit notificationLog(std::initializer_list<const char*> names, const void* from = nullptr)
    {
        for (const char* name : names)
            tvk::NotificationCenter::defaultCenter().addObserver(
                this,
                [this, name, from](const tvk::Notification& n) {
                    if (!from || n.object == from) posted.push_back(name);
                },
                name);
    }
    ~notificationLog() { tvk::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::string> posted;
};

TEST_F(AnimateWindow, TheBarStepsSkipsScrubsAndMapsEveryFrameOfALongRangeExactly)
{
    engine_state::setGlobalTimeRange(0, 24);
    bar->updateFrameRangeData();
    bar->forwardSkipBtn->click();
    waitForFrame(24);
    bar->forwardBtn->click();
    EXPECT_EQ(now(), 24) << "no step past the end";
    bar->backSkipBtn->click();
    bar->backwardBtn->click();
    EXPECT_EQ(now(), 0) << "no step before the start";
    bar->forwardBtn->click();
    EXPECT_EQ(now(), 1);

    // setTime outside the range lands on its nearer end.
    bar->setTime(-30);
    waitForFrame(0);
    bar->setTime(300);
    waitForFrame(24);

    // A long clip: each frame reached through the slider, from another thread too.
    engine_state::setGlobalTimeRange(0, 100000);
    bar->updateFrameRangeData();
    for (int32_t frame : {1, 33333, 77777, 99999}) {
        bar->setTime(frame);
        waitForFrame(frame);
    }
    std::thread([this] { bar->setTime(54321); }).join();
    waitForFrame(54321);
    EXPECT_EQ(bar->getSliderFrame(), 54321);
    // Dragging the slider is a user's frame change.
    notificationLog log({MAIN_NOTIFY_USER_FRAME_CHANGE});
    bar->timeSlider->setValue(12345);
    EXPECT_EQ(now(), 12345);
    EXPECT_EQ(log.posted.size(), 1u);
}

TEST_F(AnimateWindow, RangeEntriesAreCheckedAndKeepTheFrameInside)
{
    engine_state::setGlobalTimeRange(0, 40);
    bar->setTime(30);
    waitForFrame(30);
    // A start at or past the end is refused, yet the rest of the update runs.
    {
        notificationLog log({MAIN_NOTIFY_USER_FRAME_CHANGE, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE});
        auto asked = answerNextAlert("OK", "40");
        bar->timeStartBtn->click();
        EXPECT_EQ(asked->message, "Enter Start Frame:");
        EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 40));
        EXPECT_EQ(log.posted, (std::vector<std::string>{MAIN_NOTIFY_USER_FRAME_CHANGE,
                                                        MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE}));
    }
    // A shorter range sends a frame past its end back to the start.
    answerNextAlert("OK", "20");
    bar->timeEndBtn->click();
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 20));
    EXPECT_EQ(now(), 0);
    EXPECT_EQ(engine_state::findAnimClip(engine_state::getActiveClipName())->end_time, 20) << "the clip keeps its range";
    EXPECT_EQ(bar->timeEndBtn->text(), "20");
    // Cancel changes nothing; a lone sign counts as 0.
    answerNextAlert("Cancel", "12");
    bar->timeCurrentBtn->click();
    EXPECT_EQ(now(), 0);
    engine_state::setCurrentTime(5);
    auto typed = answerNextAlert("OK", "-");
    bar->timeCurrentBtn->click();
    EXPECT_EQ(typed->message, "Enter Frame to jump to:");
    EXPECT_EQ(now(), 0);
}

TEST_F(AnimateWindow, PlayStopsAtTheEndWithoutRepeatAndReturnsToTheFrameItStartedFrom)
{
    engine_state::setGlobalTimeRange(0, 12);
    bar->updateFrameRangeData();
    bar->setTime(4);
    waitForFrame(4);
    // The canvas's bakes post these too; the bar's own are counted.
    notificationLog log({MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_ANIM_END_PLAYING}, bar);
    bar->playBtn->click();
    EXPECT_TRUE(bar->isPlaying());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !bar->isPlaying(); }));
    waitForFrame(4);
    EXPECT_TRUE(bar->forwardBtn->isEnabled());
    EXPECT_FALSE(canvas->getShouldPlayback());
    EXPECT_EQ(log.posted, (std::vector<std::string>{MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_ANIM_END_PLAYING}));

    // With repeat it runs on past the end until Stop, and repeat off stops it at the next end.
    bar->repeatBtn->click();
    bar->playBtn->click();
    EXPECT_FALSE(bar->forwardBtn->isEnabled());
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return !window->getAnimClipView()->clipBtn->isEnabled(); }));
    EXPECT_TRUE(keys->getDisableView());
    // Range and frame entries are held off while playing (repeating, it cannot end meanwhile);
    // setTime moves only the slider.
    bar->timeCurrentBtn->click();
    bar->setTime(9);
    int wraps = 0, last = now();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        wraps += now() < last;
        last = now();
        return wraps >= 1;
    }));
    EXPECT_TRUE(bar->isPlaying());
    bar->repeatBtn->click();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !bar->isPlaying(); }));
    waitForFrame(4);

    // The menu's play and step commands reach the bar.
    choose("animateActionsPlayForwardItem");
    EXPECT_EQ(now(), 5);
    choose("animateActionsJumpEndItem");
    EXPECT_EQ(now(), 12);
}

TEST_F(AnimateWindow, ClipsAreListedFilteredCreatedDuplicatedAndDeletedFromThePicker)
{
    ASSERT_EQ(engine_state::getActiveClipName(), "default");
    window->stopAllRenders();
    for (const char* name : {"run", "Walk"}) {
        ASSERT_TRUE(engine_state::createAnimClip(name));
        engine_state::setActiveClipByName(name);
    }
    window->refreshRigRenderView();
    canvas->setDrawActive(true);
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_CLIP_CHANGE, nullptr);
    AnimClipViewController* picker = window->getAnimClipView();
    EXPECT_EQ(picker->clipBtn->text(), "Walk");

    // The picker is held off while the canvas bakes.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return picker->clipBtn->isEnabled(); }));
    picker->clipBtn->click();
    AnimClipManagerWindowController* manager = delegate.getAnimClipManagerWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return manager->isVisible(); }));
    EXPECT_EQ(manager->getAnimStrList(), (std::vector<std::string>{"Walk", "default", "run"})) << "byte order";
    manager->filterText->setText("R");
    EXPECT_EQ(manager->getAnimStrList(), std::vector<std::string>{"run"});
    manager->clipListView->setCurrentRow(0);
    EXPECT_FALSE(manager->deleteBtn->isEnabled()) << "one name shown";
    EXPECT_TRUE(manager->loadBtn->isEnabled());
    manager->filterText->clear();
    manager->clipListView->setCurrentRow(2);
    EXPECT_TRUE(manager->deleteBtn->isEnabled());

    // Duplicating under a taken name is refused before any clip is switched.
    const auto liveBones = engine_state::getGlobalBonesMotorManager();
    auto refused = answerNextAlert("OK", "default");
    manager->duplicateBtn->click();
    EXPECT_EQ(refused->message, "Enter name of duplicated animation clip:");
    EXPECT_EQ(engine_state::getActiveClipName(), "Walk");
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager(), liveBones);
    EXPECT_EQ(engine_state::getAnimClips().size(), 3u);
    EXPECT_TRUE(manager->isVisible());

    // Create proposes the first free "default" name and makes it active.
    auto created = answerNextAlert("OK");
    manager->createBtn->click();
    EXPECT_EQ(created->message, "Enter name of new animation clip:");
    EXPECT_EQ(engine_state::getActiveClipName(), "default0");
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(picker->clipBtn->text(), "default0");

    // Deleting another clip keeps the active one; deleting the active one goes to the list's first.
    // The picker is held off while the canvas bakes.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return picker->clipBtn->isEnabled(); }));
    picker->clipBtn->click();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return manager->isVisible(); }));
    manager->clipListView->setCurrentRow(3);
    answerNextAlert("OK", QString(), "Delete this animation clip?");
    manager->deleteBtn->click();
    EXPECT_FALSE(engine_state::hasAnimClip("run"));
    EXPECT_EQ(engine_state::getActiveClipName(), "default0");
    // The picker is held off while the canvas bakes.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return picker->clipBtn->isEnabled(); }));
    picker->clipBtn->click();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return manager->isVisible(); }));
    manager->clipListView->setCurrentRow(2);
    ASSERT_EQ(manager->clipListView->currentItem()->text(), "default0");
    answerNextAlert("OK", QString(), "Delete this animation clip?");
    manager->deleteBtn->click();
    EXPECT_EQ(engine_state::getActiveClipName(), "Walk");
    EXPECT_EQ(picker->clipBtn->text(), "Walk");
    EXPECT_EQ(engine_state::getCurrentTime(), engine_state::getGlobalTimeRange().first);
}

TEST_F(AnimateWindow, KeyRowsFollowTheSelectedMotorAndAreRebuiltWhenItsMotorsGoAway)
{
    engine_state::setSelectedBoneMotor(engine_state::getGlobalBonesMotorManager()->findMotorByName("turn"));
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return keys->getEditorViews().size() == 3; }));
    EXPECT_EQ(keys->addInterpolateManager(engine_state::getGlobalBonesMotorManager()->findMotorByName("turn")), false);
    // Curves in name order, stacked up from 20, highlighted as the selected motor's.
    EXPECT_EQ(keys->getEditorViews()[0]->getPropertyName(), "angle");
    EXPECT_EQ(keys->getEditorViews()[1]->getPropertyName(), "posX");
    EXPECT_FLOAT_EQ(keys->getEditorViews()[1]->originY, 45.0f);
    EXPECT_TRUE(keys->getEditorViews()[0]->getHighlighted());

    // The motor replaced behind the page's back, as a clip or snapshot read replaces them: the
    // rows find the new one by its name before they are used again.
    meshFKMotor* again = nullptr;
    canvas->runUnderDrawLock([&] {
        meshBonesMotorManager* motors = engine_state::getGlobalBonesMotorManager();
        motors->removeAndDeleteMotor(motors->findMotorByName("turn"));
        engine_state::setSelectedBoneMotor(nullptr);
        again = new meshFKMotor();
        again->setName("turn");
        again->setBoneChain({engine_state::getGlobalBoneComposition()->getRootBone()});
        for (const char* curve : {"angle", "posX", "posY"})
            again->setInterpolator(curve, new bezierPathSplineInterpolator(0.0f, 0.0f));
        motors->addMotor(again);
    });
    keys->processValueDisplay();
    ASSERT_EQ(keys->getEditorViews().size(), 3u);
    EXPECT_EQ(keys->getEditorViews()[0]->getInterpolateManager(), again);
    EXPECT_EQ(keys->getEditorViews()[0]->getInterpolator(), turnAngle());
    // A motor removed outright takes its rows with it.
    canvas->runUnderDrawLock([] {
        meshBonesMotorManager* motors = engine_state::getGlobalBonesMotorManager();
        meshBonesMotor* turn = motors->findMotorByName("turn");
        motors->removeAndDeleteMotor(turn);
        engine_state::setSelectedBoneMotor(nullptr);
    });
    keys->processValueDisplay();
    EXPECT_TRUE(keys->getEditorViews().empty());
}

} // namespace

// ---- The timeline alone ----

TEST(TimelineTabs, PagesComeInOrderOnlyAfterInitUIAndTheMarkerDrawsItsTriangleAndLine)
{
    animateHostAdapter noWindow([] { return nullptr; });
    TimelineView timeline(noWindow);
    EXPECT_EQ(timeline.getKnotHolderView(), nullptr);
    timeline.resize(600, 300);
    timeline.initUI();
    ASSERT_NE(timeline.getKnotHolderView(), nullptr);
    QTabWidget* tabs = timeline.getTabView();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Keys/Knots");
    EXPECT_EQ(tabs->tabText(1), "Spline");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->widget(0)->property("identifier").toString(), "Keys/Knots");
    // Resizing the timeline resizes its tab view.
    timeline.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline, tvk::test::kWaitDeadlineMs));
    timeline.resize(800, 250);
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return tabs->geometry() == QRect(0, 0, 800, 250); }))
        << "the tabs are at " << tabs->x() << ", " << tabs->y() << ", " << tabs->width() << " by "
        << tabs->height();

    // A 20 by 100 marker: the triangle hangs 10 pixels from the top edge, the line runs down
    // the middle.
    FrameLineView marker;
    marker.resize(20, 100);
    const QImage picture = marker.grab().toImage();
    const QColor ground = picture.pixelColor(2, 60);
    auto drawn = [&](int x, int y) { return picture.pixelColor(x, y) != ground; };
    EXPECT_TRUE(drawn(10, 2));
    EXPECT_TRUE(drawn(3, 1));
    EXPECT_FALSE(drawn(3, 8)) << "outside the triangle";
    EXPECT_TRUE(drawn(10, 60));
    EXPECT_TRUE(drawn(10, 98));
    EXPECT_FALSE(drawn(15, 60));
}
