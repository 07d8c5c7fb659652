/*
 * Drives the main window's toolbar by clicks, menu triggers and posted notifications, then checks
 * that items, panels, canvas and the global engine state agree. The fixture opens a project
 * without a rig in a wide window, and a test calls buildRig first where it needs one. switchMode
 * and click end by running queued events, so checks may follow them at once; slower changes, such
 * as a new rig reaching the canvas, are polled with processEventsUntil. Mode, undo states, time
 * range and current rig live in engine_state, outside the window, so each step builds on what
 * earlier ones left there.
 */
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/segmented_control.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_mode_popover.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/bone_render_component.h"
#include "support/event_wait.h"
#include "support/report_capture.h"
#include "window_project_fixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

namespace engine_state = tvk::engine_state;

// Items are looked up by these strings, and the lists in the tests are compared with the toolbar's
// in order, so a renamed or moved item fails them.
const char* const kMainMode = "MAIN_APP_TOOLBAR_MAIN_MODE_ID";
const char* const kBoneModeEdit = "MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID";
const char* const kBoneTransform = "MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID";
const char* const kBoneEdit = "MAIN_APP_TOOLBAR_BONE_EDIT_ID";
const char* const kBoneWeight = "MAIN_APP_TOOLBAR_BONE_WEIGHT_MODE_ID";
const char* const kAddRegion = "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID";

// A project from the bars picture, with no rig until a test builds one.
class WindowToolbar : public tvk::test::WindowProject {
protected:
    // A fatal failure here keeps the test body from running, so the tests can take the project as
    // open.
    void SetUp() override
    {
        WindowProject::SetUp();
        ASSERT_TRUE(window->createProjectFromPath(path("toolbar.tvkProj"), writeBarsImage()));
        // Wide enough for every item of every page at its full size.
        window->resize(1700, 800);
    }
    // The global mode is set before the window is told to focus the split view, and the queued
    // work then runs, so a caller can check the page's items straight after the call.
    void switchMode(int32_t mode)
    {
        engine_state::setMainMode(mode);
        window->focusSplitView();
        tvk::test::runQueued();
    }
    QStringList identifiers() const { return window->getToolbarItemIdentifiers(); }
    // Gives null when the window has no such item or the toolbar holds no widget for it. The tests
    // use the result unchecked in places, so the identifier must belong to the page now shown.
    QWidget* itemView(const char* identifier) const
    {
        QAction* item = window->getToolbarItem(identifier);
        return item ? window->getMainToolBar()->widgetForAction(item) : nullptr;
    }
    // Clicks the segment as the user does; its handler runs.
    static void click(segmentedControl* control, int segment)
    {
        // ASSERT leaves only this helper: a null control is recorded as a fatal failure and the
        // click skipped, while the calling test goes on to its next line.
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control->segmentButton(segment), Qt::LeftButton);
        tvk::test::runQueued();
    }
};

// Walks the three pages comparing their item lists, then measures the animation page's items while
// it is still up, and last goes back to the rig page for the segmented ones.
TEST_F(WindowToolbar, EachPageShowsItsItemsAtTheirSizesWithTheirTips)
{
    EXPECT_EQ(window->getMainToolBar()->objectName(), "mainToolbar");
    buildRig();
    // The animation page comes last on purpose: the checks after the loop read its title, and the
    // size table below names items that only stand on that page.
    const struct {
        int32_t mode;
        QStringList items;
    } pages[] = {
        {engine_state::MAIN_MODE_TEXTURE,
         {kMainMode, "MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID", "MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID",
          "MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID", "MAIN_APP_TOOLBAR_SPINNER_ID"}},
        {engine_state::MAIN_MODE_BODY_PART, {kMainMode, kBoneModeEdit, kBoneTransform, kAddRegion}},
        {engine_state::MAIN_MODE_FULL_BODY,
         {kMainMode, "MAIN_APP_TOOLBAR_PLAYBACK_ID", "MAIN_APP_TOOLBAR_ANIM_CLIP_ID", "MAIN_APP_TOOLBAR_EXPORT_ID",
          "MAIN_APP_TOOLBAR_GHOSTING_ID", "MAIN_APP_TOOLBAR_POST_PROCESS_ID", "MAIN_APP_TOOLBAR_ANIM_GRAPH_ID",
          "MAIN_APP_TOOLBAR_ANIM_MOCAP_ID", "MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID", "MAIN_APP_TOOLBAR_SPINNER_ID"}},
    };
    std::vector<QImage> toolbars;
    for (const auto& page : pages) {
        switchMode(page.mode);
        EXPECT_EQ(identifiers(), page.items) << "mode " << page.mode;
        toolbars.push_back(window->getMainToolBar()->grab().toImage());
    }
    EXPECT_EQ(window->getMainModeBtn()->text(), "Animate");

    // Every button item takes 150 by 42; segmented items 300 by their height; views their own.
    const struct {
        const char* item;
        QSize size;
        const char* paletteLabel;
        const char* tip;
    } items[] = {
        {kMainMode, {150, 42}, "Main Mode", "Main User Mode"},
        {"MAIN_APP_TOOLBAR_EXPORT_ID", {150, 42}, "Export", "Export animation to video or game engines"},
        {"MAIN_APP_TOOLBAR_GHOSTING_ID", {150, 42}, "Ghosting",
         "Overlays the next and previous frames of the animation. Also known as Onion Skinning."},
        {"MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID", {150, 42}, "Make Loop", "Makes the animation loop"},
        {"MAIN_APP_TOOLBAR_PLAYBACK_ID", {250, 46}, "Playback Controls", "Playback Controls"},
        {"MAIN_APP_TOOLBAR_SPINNER_ID", {32, 32}, "", ""},
    };
    // The action carries label and tip while the widget made for it carries the size, so both are
    // fetched for each row.
    for (const auto& expected : items) {
        QAction* item = window->getToolbarItem(expected.item);
        ASSERT_NE(item, nullptr) << expected.item;
        EXPECT_EQ(itemView(expected.item)->size(), expected.size) << expected.item;
        EXPECT_EQ(item->iconText(), expected.paletteLabel);
        // rfind from position 0 matches only at the start, so this is a prefix test: a tip that
        // begins with "Main User Mode" and then goes on still passes.
        EXPECT_EQ(item->toolTip().toStdString().rfind(expected.tip, 0), 0u) << expected.item;
    }
    // Export opens its chooser and Make Loop its menu.
    // Export is held off while the page's first bake runs, like playback.
    auto* exportBtn = itemView("MAIN_APP_TOOLBAR_EXPORT_ID")->findChild<QToolButton*>();
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return exportBtn->isEnabled(); }));
    EXPECT_TRUE(itemView("MAIN_APP_TOOLBAR_GHOSTING_ID")->findChild<QToolButton*>()->isEnabled());
    EXPECT_TRUE(itemView("MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID")->findChild<QToolButton*>()->isEnabled());

    // The bone items have no widget on the animation page, so the page must change before they are
    // measured.
    switchMode(engine_state::MAIN_MODE_BODY_PART);
    EXPECT_EQ(itemView(kBoneModeEdit)->size(), QSize(300, 32));
    EXPECT_EQ(itemView(kBoneTransform)->size(), QSize(300, 32));
    EXPECT_EQ(itemView(kAddRegion)->size(), QSize(150, 42));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_window_toolbars.png", toolbars, true));
}

// Runs without a rig, so testing and weighting start held off and the test opens them itself, one
// by a notification and the other by a direct call.
TEST_F(WindowToolbar, TheRigPageSegmentsSetTheEditModeThePanelsAndTheItems)
{
    switchMode(engine_state::MAIN_MODE_BODY_PART);
    BoneTabHolderView* panels = window->getBoneTabHolderView();
    segmentedControl* boneMode = window->getBoneModeSegmentControl();
    EXPECT_EQ(boneMode->selectedSegment(), 0);
    EXPECT_FALSE(boneMode->isEnabledForSegment(2)) << "no rig to test yet";
    EXPECT_EQ(boneMode->segmentButton(2)->toolTip(), "Add regions and draw bones first: the test poses them.");
    // The edit mode is the segment's index plus one: segments 0, 1 and 2 stand for modes 1
    // (regions), 2 (bones) and 3 (testing).
    EXPECT_EQ(engine_state::getBoneEditMode(), 1);

    // The toolbar's segments are the page's only mode controls.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == "Test") {
            // Buttons are found by their text across the whole window, so a second "Test" button
            // in a panel would fail here.
            EXPECT_TRUE(window->getMainToolBar()->isAncestorOf(button));
        }

    BoneRenderView* canvas = window->getBoneRenderView();
    click(boneMode, 1);
    EXPECT_EQ(identifiers(), QStringList({kMainMode, kBoneModeEdit, kBoneEdit}));
    EXPECT_EQ(engine_state::getBoneEditMode(), 2);
    // In this control segment 0 adds bones, 1 edits them and 2 weights them. Entering bone mode
    // starts on 1, which the canvas submode, the menu's tick and the panel must all match.
    EXPECT_EQ(canvas->getBoneSubmode(), BoneRenderView::kEditBones);
    EXPECT_EQ(panels->getSelectedTab(), 1);
    EXPECT_TRUE(window->getMenuItem("rigActionsSwitchBoneItem")->isChecked());
    segmentedControl* boneEdit = window->getBoneEditSegmentControl();
    EXPECT_EQ(boneEdit->selectedSegment(), 1);
    EXPECT_FALSE(boneEdit->isEnabledForSegment(2));
    EXPECT_EQ(boneEdit->segmentButton(2)->toolTip(), "Select a bone first.");

    // Weighting chosen twice leaves one weighting item at the end and its panel shown.
    window->setEnableBoneWeightMode(true);
    // No bone can be picked without a rig, so the call above opens the segment directly; the hint
    // to select a bone must go with the lock.
    EXPECT_EQ(boneEdit->segmentButton(2)->toolTip(), QString());
    click(boneEdit, 2);
    click(boneEdit, 2);
    EXPECT_EQ(identifiers(), QStringList({kMainMode, kBoneModeEdit, kBoneEdit, kBoneWeight}));
    // Three panels are there before weighting: blank at 0, bones at 1 and regions at 2. The
    // weighting panel is added after them, which makes the count 4 and its index 3.
    EXPECT_EQ(panels->getTabCount(), 4);
    EXPECT_EQ(panels->getTabType(3), "BoneWeighting");
    EXPECT_EQ(panels->getSelectedTab(), 3);
    EXPECT_TRUE(window->getMenuItem("rigActionsWeightBoneItem")->isChecked());
    EXPECT_EQ(window->getBoneWeightSegmentControl()->selectedSegment(), 1);
    EXPECT_EQ(canvas->getBoneSubmode(), BoneRenderView::kWeightBones);
    // Weighting opens on segment 1, the automatic style; the click on segment 2 below changes the
    // style on the canvas but must not add another panel.
    EXPECT_EQ(canvas->getBoneWeightStyle(), BoneRenderView::kAutoWeight);
    click(window->getBoneWeightSegmentControl(), 2);
    EXPECT_EQ(canvas->getBoneWeightStyle(), BoneRenderView::kSmartWeight);
    EXPECT_EQ(panels->getTabCount(), 4);
    click(boneEdit, 0);
    EXPECT_EQ(identifiers(), QStringList({kMainMode, kBoneModeEdit, kBoneEdit}));
    EXPECT_EQ(canvas->getBoneSubmode(), BoneRenderView::kAddBones);
    EXPECT_EQ(panels->getTabCount(), 3) << "the weighting panel goes with its tool";
    EXPECT_EQ(panels->getSelectedTab(), 1);
    EXPECT_TRUE(window->getMenuItem("rigActionsCreateBoneItem")->isChecked());

    // Testing shows the blank panel and only the mode control; the canvas says nothing is
    // weighted yet.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_TEST_AVAILABLE, nullptr);
    // The answer is set up before the click, because the click is what brings the alert up and
    // something must be ready to close it.
    auto noWeights = tvk::test::answerNextAlert("OK");
    click(boneMode, 2);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return noWeights->shown; }));
    EXPECT_EQ(noWeights->message, "No Bone Weighting");
    EXPECT_EQ(identifiers(), QStringList({kMainMode, kBoneModeEdit}));
    EXPECT_EQ(engine_state::getBoneEditMode(), 3);
    EXPECT_EQ(panels->getSelectedTab(), 0);
    EXPECT_TRUE(window->getMenuItem("rigActionsSwitchTestItem")->isChecked());
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_TEST_EMPTY, nullptr);
    // No events are run between the post and this check, so the toolbar has to handle the
    // notification within the post itself.
    EXPECT_FALSE(boneMode->isEnabledForSegment(2));

    // The menu's region item goes back to region rigging.
    window->getMenuItem("rigActionsSwitchRegionItem")->trigger();
    // Triggering the menu item does not go through the click helper, so the queued work has to be
    // run here before the lists are compared.
    tvk::test::runQueued();
    EXPECT_EQ(identifiers(), QStringList({kMainMode, kBoneModeEdit, kBoneTransform, kAddRegion}));
    EXPECT_EQ(engine_state::getBoneEditMode(), 1);
    EXPECT_EQ(panels->getSelectedTab(), 2);
}

// An undo replaces the rig the canvas shows; the controls reset by it, or by the page coming
// back, reach the canvas before its next frame and must not meet the replaced rig.
TEST_F(WindowToolbar, TheRigPageControlsWorkRightAfterAnUndoOrAPageSwitch)
{
    buildRig();
    switchMode(engine_state::MAIN_MODE_BODY_PART);
    BoneRenderView* canvas = window->getBoneRenderView();
    // True once the canvas draws the current rig and not an equal-looking older one, as bones and
    // packages are compared by pointer. The rig is fetched anew at each call because an undo
    // replaces it, and the size and empty checks come first since front() needs an element.
    const auto showsTheRig = [&] {
        meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
        return canvas->getBoneRenders().size() == 1 && !canvas->getTriPackages()->empty() &&
               canvas->getBoneRenders().front()->getBone() == rig->getRootBone() &&
               canvas->getTriPackages()->front().package == rig->getTriPackages().front();
    };
    ASSERT_TRUE(tvk::test::processEventsUntil(showsTheRig));
    // Pushes a state for the current mode and undoes it at once, which swaps the rig while leaving
    // its content as it was. The wait ends when that mode's list of undo states is empty; the
    // canvas may still lag behind, so callers poll showsTheRig afterwards.
    const auto undo = [&] {
        engine_state::pushUndoState(engine_state::undoContextOfMode(engine_state::getMainMode()), false, true);
        window->myUndo();
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return engine_state::getUndoStates()[engine_state::getMainMode()].empty(); }));
    };

    // Weighting is offered once a bone is picked.
    click(window->getBoneModeSegmentControl(), 1);
    EXPECT_FALSE(window->getBoneEditSegmentControl()->isEnabledForSegment(2));
    // The selection is not taken up at once, so the weighting segment is polled until it opens.
    canvas->delaySelectBone(engine_state::getGlobalBoneComposition()->getRootBone(), true);
    EXPECT_TRUE(tvk::test::processEventsUntil(
        [&] { return window->getBoneEditSegmentControl()->isEnabledForSegment(2); }));
    click(window->getBoneEditSegmentControl(), 2);
    EXPECT_EQ(canvas->getBoneSubmode(), BoneRenderView::kWeightBones);
    undo();
    // Weighting goes on, on the bone of that name in the restored rig.
    EXPECT_EQ(window->getBoneEditSegmentControl()->selectedSegment(), 2);
    EXPECT_TRUE(window->getBoneEditSegmentControl()->isEnabledForSegment(2));
    // Controls and submode are checked before the wait for the new rig, since they must already be
    // right while the canvas is catching up.
    EXPECT_EQ(canvas->getBoneSubmode(), BoneRenderView::kWeightBones);
    EXPECT_EQ(engine_state::getBoneEditMode(), BoneRenderView::kBoneRigMode);
    EXPECT_TRUE(tvk::test::processEventsUntil(showsTheRig));
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        // The root bone is asked for inside the lambda: a pointer taken before the undo would
        // belong to the replaced rig and could not match.
        return canvas->getSelectedBone() == engine_state::getGlobalBoneComposition()->getRootBone();
    }));
    // With the select tool the bone tools stay on selecting, weighting held off until a bone
    // is picked.
    click(window->getBoneEditSegmentControl(), 1);
    undo();
    EXPECT_EQ(window->getBoneEditSegmentControl()->selectedSegment(), 1);
    EXPECT_FALSE(window->getBoneEditSegmentControl()->isEnabledForSegment(2));
    EXPECT_EQ(canvas->getBoneSubmode(), BoneRenderView::kEditBones);
    EXPECT_TRUE(tvk::test::processEventsUntil(showsTheRig));

    // Third case, region rigging: the undo must keep its items on the toolbar and not bring back
    // those of bone mode.
    click(window->getBoneModeSegmentControl(), 0);
    undo();
    EXPECT_EQ(identifiers(), QStringList({kMainMode, kBoneModeEdit, kBoneTransform, kAddRegion}));
    EXPECT_EQ(engine_state::getBoneEditMode(), BoneRenderView::kRegionRigMode);
    EXPECT_TRUE(tvk::test::processEventsUntil(showsTheRig));

    // An undo on the animation page replaces the rig while the rig page is away.
    click(window->getBoneModeSegmentControl(), 1);
    switchMode(engine_state::MAIN_MODE_FULL_BODY);
    // The current mode is now the animation's, so this pushes to and empties that page's undo
    // states and not the rig page's.
    undo();
    switchMode(engine_state::MAIN_MODE_BODY_PART);
    // Segment 1 was chosen before leaving, so finding 0 shows that coming back to the page starts
    // again at region rigging.
    EXPECT_EQ(window->getBoneModeSegmentControl()->selectedSegment(), 0);
    EXPECT_EQ(engine_state::getBoneEditMode(), BoneRenderView::kRegionRigMode);
    EXPECT_TRUE(tvk::test::processEventsUntil(showsTheRig));
}

// Opens the popover first without a rig and then with one, follows the choice to the animation
// page, and leaves it again through the window's own meshing command.
TEST_F(WindowToolbar, TheModePopoverSwitchesPagesAndOffersAnimationOnlyWithARig)
{
    MainModePopOverViewController* choices = window->getMainModePopOverController();
    QTest::mouseClick(window->getMainModeBtn(), Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getMainModePopover()->isVisible(); }));
    EXPECT_FALSE(choices->getFullBodyBtn()->isEnabled()) << "no rig";
    // Grabbed while the popover is open and before a rig exists, so the saved sheet shows the
    // animation choice turned off.
    QImage popover = window->getMainModePopover()->grab().toImage();

    // The page's own mode only closes the popover.
    tvk::test::captureReports();
    QTest::mouseClick(choices->getTextureBtn(), Qt::LeftButton);
    tvk::test::runQueued();
    // The whole captured text is compared, so any further report made by the click would fail as
    // well.
    EXPECT_EQ(tvk::test::takeReports(), "Texture Mode clicked.\n");
    EXPECT_FALSE(window->getMainModePopover()->isVisible());
    EXPECT_EQ(engine_state::getMainMode(), engine_state::MAIN_MODE_TEXTURE);

    buildRig();
    QTest::mouseClick(window->getMainModeBtn(), Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getMainModePopover()->isVisible(); }));
    // The popover was closed by the last choice; opening it again after buildRig must show the
    // choice as available.
    EXPECT_TRUE(choices->getFullBodyBtn()->isEnabled());
    QTest::mouseClick(choices->getFullBodyBtn(), Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    // The mode, the tab index, the button's title and the menu's tick are separate pieces of state
    // that have to move together.
    EXPECT_EQ(window->getMainTabView()->currentIndex(), 2);
    EXPECT_EQ(window->getMainModeBtn()->text(), "Animate");
    EXPECT_TRUE(window->getMenuItem("animateItem")->isChecked());

    // Inert while a path is edited.
    RigRenderView* canvas = window->getRigRenderView();
    // The canvas has to have its animation renderer before its rig mode can be tried.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getPoseAnimRender() != nullptr; }));
    // The block runs only when the canvas accepts the mode. It sets mode 100 again at the end, so
    // that the button works normally for the steps below.
    if (canvas->setRigMode(104)) {
        QTest::mouseClick(window->getMainModeBtn(), Qt::LeftButton);
        tvk::test::runQueued();
        EXPECT_FALSE(window->getMainModePopover()->isVisible());
        canvas->setRigMode(100);
    }

    // Leaving the animation takes the time back to the range's start first.
    engine_state::setGlobalTimeRange(3, 20);
    // Time 9 lies well inside the range 3 to 20, so the 3 expected below can only come from a move
    // to the start; merely clamping to the range would have left 9.
    engine_state::setCurrentTime(9);
    window->myModeMeshing();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_TEXTURE; }));
    EXPECT_EQ(engine_state::getCurrentTime(), 3);
    EXPECT_EQ(window->getMainModeBtn()->text(), "Meshing");
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_mode_popover.png", {popover}, false));
}

// Posts the start and end notifications itself instead of playing, so it checks how the window
// answers them and needs no running animation.
TEST_F(WindowToolbar, PlayingHoldsOffThePanelsAndButtonsThatWouldChangeIt)
{
    buildRig();
    switchMode(engine_state::MAIN_MODE_FULL_BODY);
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    centre.postNotificationName(MAIN_NOTIFY_ANIM_START_PLAYING, nullptr);
    // The mode button going off is the sign that the start was handled; the panels are then
    // checked without a further wait.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !window->getMainModeBtn()->isEnabled(); }));
    // isHidden tells whether the widget itself was hidden, where isVisible would also be false
    // because of a hidden parent.
    EXPECT_TRUE(window->getMotorEditHolderView()->getTabView()->isHidden());
    centre.postNotificationName(MAIN_NOTIFY_ANIM_END_PLAYING, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getMainModeBtn()->isEnabled(); }));
    EXPECT_FALSE(window->getMotorEditHolderView()->getTabView()->isHidden());
    EXPECT_TRUE(itemView("MAIN_APP_TOOLBAR_EXPORT_ID")->findChild<QToolButton*>()->isEnabled());
    EXPECT_TRUE(itemView("MAIN_APP_TOOLBAR_GHOSTING_ID")->findChild<QToolButton*>()->isEnabled());
    EXPECT_TRUE(itemView("MAIN_APP_TOOLBAR_POST_PROCESS_ID")->findChild<QToolButton*>()->isEnabled());
}

TEST_F(WindowToolbar, InANarrowerWindowTheAnimatePageKeepsEveryItemInSightWithItsWholeTitle)
{
    buildRig();
    switchMode(engine_state::MAIN_MODE_FULL_BODY);
    QToolBar* toolbar = window->getMainToolBar();
    // Laid out side by side, none past the toolbar's end.
    const auto everyItemShows = [&] {
        int right = 0;
        for (QAction* item : toolbar->actions()) {
            QWidget* holder = toolbar->widgetForAction(item);
            const QRect place = holder->geometry();
            if (!holder->isVisible() || !toolbar->rect().contains(place) || place.left() < right) return false;
            right = place.right();
        }
        return true;
    };
    // Qt gives its overflow button this object name. The search yields null if there is none,
    // which the check in the loop counts as nothing pushed aside.
    const QToolButton* extension = toolbar->findChild<QToolButton*>("qt_toolbar_ext_button");
    std::vector<QImage> shots;
    // The widest size comes last, so the run also shows the items growing back, and the full-size
    // check after the loop depends on that order.
    for (const int width : {1280, 1024, 1700}) {
        SCOPED_TRACE(width);
        window->resize(width, 800);
        // The toolbar's width is part of the wait because layout follows the resize: on the step
        // from 1700 to 1280 the old, wider layout must not pass for the new one.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return toolbar->width() <= width && everyItemShows(); }))
            << "toolbar " << toolbar->width() << " wide";
        EXPECT_TRUE(extension == nullptr || !extension->isVisible()) << "no item is pushed behind the extension";
        EXPECT_EQ(window->getMainModeBtn()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << "the page is named";
        for (const char* id : {"MAIN_APP_TOOLBAR_EXPORT_ID", "MAIN_APP_TOOLBAR_ANIM_GRAPH_ID",
                               "MAIN_APP_TOOLBAR_ANIM_MOCAP_ID", "MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID"}) {
            auto* button = itemView(id)->findChild<QToolButton*>();
            // A title shows whole or not at all; the tip always names the button.
            if (button->toolButtonStyle() != Qt::ToolButtonIconOnly) {
                // The size hint covers icon and title together, so a button narrower than its hint
                // would cut the title short.
                EXPECT_GE(button->width(), button->sizeHint().width()) << id;
            }
            // A button's geometry is given in its parent's coordinates, so it is compared with the
            // parent's own rect to catch a button that sticks out of its item.
            EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry())) << id;
            EXPECT_FALSE(window->getToolbarItem(id)->toolTip().isEmpty()) << id;
        }
        shots.push_back(toolbar->grab().toImage());
    }
    EXPECT_EQ(itemView("MAIN_APP_TOOLBAR_EXPORT_ID")->size(), QSize(150, 42)) << "full size again where there is room";
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_window_toolbar_narrow.png", shots, true));
}

} // namespace
