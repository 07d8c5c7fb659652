/*
 * Drives the main window's menus as a user would and checks what each command does to the window
 * and the global engine_state. A fixture builds a project with a rig, and its helpers switch
 * pages, ask the window's rules which items are allowed, and trigger items by object name. The
 * tests then read the results back from the global state, the canvases, the status bar, alerts and
 * files on disk. Mode, selection and undo stacks live in engine_state rather than in the fixture,
 * so a test has to set the page it needs before it acts. Dialog answers have to be armed before
 * the command that opens the dialog, because a modal dialog holds up the call that triggered it.
 */
#include <algorithm>

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/segmented_control.h"
#include "app/export/export_main_mode_popover.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_mode_popover.h"
#include "document/engine_values.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/posed_character_mesh.h"
#include "support/display_picture.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "window_project_fixture.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <filesystem>
#include <set>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;

// A project from the bars picture with a bone over both regions and its turning motor.
class WindowMenus : public tvk::test::WindowProject {
protected:
    // The order matters: the base makes the window, the project has to exist before a rig is built
    // into it, and the size is set last. If the project cannot be created, the assertion leaves
    // before buildRig, and GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        WindowProject::SetUp();
        ASSERT_TRUE(window->createProjectFromPath(path("menus.tvkProj"), writeBarsImage()));
        buildRig();
        window->resize(1400, 800);
    }
    void TearDown() override
    {
        // Selections are global and hold raw pointers, some of them to regions on a test's stack.
        // They are emptied before the base takes the window down, so nothing left there can be
        // followed during or after that.
        engine_state::getSelectedRegions().clear();
        engine_state::setSelectedBoneMotor(nullptr);
        WindowProject::TearDown();
    }

    // Sets the global mode first and then has the window focus its split view. Just the full body
    // mode waits for its canvas. On the other two pages the call returns at once, so a test that
    // needs their canvas to be ready has to wait for it itself.
    void switchMode(int32_t mode)
    {
        engine_state::setMainMode(mode);
        window->focusSplitView();
        if (mode != engine_state::MAIN_MODE_FULL_BODY) return;
        // Until the first bake has framed the character.
        waitForRigCanvasIdle();
        // What the bake's end hands to the window.
        tvk::test::runQueued();
    }
    // Every item of the window's menus, submenus included.
    std::vector<QAction*> allItems() const
    {
        std::vector<QAction*> items;
        // findChildren searches all levels by default, so submenus turn up here as menus of their
        // own. That is why an action that merely opens a submenu can be skipped: the submenu's
        // items are collected when its own turn comes.
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            for (QAction* item : menu->actions())
                if (!item->isSeparator() && !item->menu()) items.push_back(item);
        return items;
    }
    // Asks the window's rule for each item rather than reading isEnabled(), which says nothing
    // here: while menus are closed their items stay enabled so that shortcuts reach them. The
    // result is keyed by object name, the same names getMenuItem takes.
    std::set<std::string> enabledItems() const
    {
        std::set<std::string> enabled;
        for (QAction* item : allItems())
            if (window->validateMenuItem(item)) enabled.insert(item->objectName().toStdString());
        return enabled;
    }
    // Chooses the item as the user does, the rules deciding; queued commands are let run.
    void choose(const char* name)
    {
        // An unknown name fails the test, but the assertion leaves just this helper and the
        // calling test carries on. trigger() has no effect on a disabled QAction, so this depends
        // on the menus being closed. Running the queued work afterwards lets the caller check
        // results on its next line.
        QAction* item = window->getMenuItem(name);
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
        tvk::test::runQueued();
    }
    // Gives null both for an unknown identifier and for an action without a widget in the toolbar,
    // so callers have to check before using the result.
    QWidget* toolbarControl(const char* identifier) const
    {
        QAction* item = window->getToolbarItem(identifier);
        return item ? window->getMainToolBar()->widgetForAction(item) : nullptr;
    }
};

// The items allowed on all three pages while nothing plays. During playback five of them drop out
// (new, open, save, save as and restore previous), so the playback check spells out its own list
// instead of starting from this one.
const std::set<std::string> kProjectItems = {"createNewDocItem", "openDocItem", "saveDocItem", "saveAsDocItem",
                                             "restorePreviousItem", "exportItem", "quitItem", "preferencesItem", "aboutItem", "helpActionsShowShortcut",
                                             "meshingItem", "rigItem", "animateItem", "animateAnimPreviewItem",
                                             "animateChildrenSelect", "animateParentSelect", "toolActionsSPConvert"};

// Takes the set by value, so the shared constant stays as it is and each caller gets its own
// enlarged copy. A name given twice counts once.
std::set<std::string> with(std::set<std::string> items, std::initializer_list<std::string> more)
{
    items.insert(more);
    return items;
}

TEST_F(WindowMenus, EveryItemIsEnabledAsItsRuleSaysInEachMode)
{
    // Each entry is the complete set for its page. The sets are compared for equality, so an item
    // wrongly allowed fails the test just as one wrongly refused does. A new menu item that is
    // allowed on some page has to be added here.
    const struct {
        int32_t mode;
        std::set<std::string> enabled;
    } modes[] = {
        {engine_state::MAIN_MODE_TEXTURE,
         with(kProjectItems, {"viewZoomInItem", "viewZoomOutItem", "viewFrameAllItem", "toolActionsMeshImagerPacker",
                              "toolActionsMoveRegionPicture", "toolActionsTextureGridWindow",
                              "toolActionsRegionsListWindow", "toolActionsMeshPSDCreate"})},
        {engine_state::MAIN_MODE_BODY_PART,
         with(kProjectItems,
              {"rigActionsSwitchRegionItem", "rigActionsSwitchBoneItem", "rigActionsSwitchTestItem",
               "rigTransferItem", "viewZoomInItem", "viewZoomOutItem", "viewFrameAllItem", "rigActionsNudgeDownItem",
               "rigActionsNudgeUpItem", "rigActionsNudgeLeftItem", "rigActionsNudgeRightItem",
               "rigActionsSwitchTransformItem", "rigActionsTransformItem", "rigActionsMoveFrontItem",
               "rigActionsMoveBackItem", "rigOverlayImageItem", "rigSwapImageItem", "rigActionsSkinSwapItem",
               "toolActionsSyncMeshToRig", "toolActionsRigPSDCreate", "toolActionsRigDirectPSDCreate"})},
        {engine_state::MAIN_MODE_FULL_BODY,
         with(kProjectItems,
              {"viewZoomInItem", "viewZoomOutItem", "viewFrameAllItem", "rigActionsNudgeDownItem", "rigActionsNudgeUpItem",
               "rigActionsNudgeLeftItem", "rigActionsNudgeRightItem", "rigActionsSwitchTransformItem",
               "animateActionsPlayForwardItem", "animateActionsPlayBackwardItem",
               "animateActionsPlayStartStopItem", "animateActionsJumpStartItem", "animateActionsJumpEndItem",
               "animateActionsNextKeyFrameItem", "animateActionsPrevKeyFrameItem", "animateCopySelectedMotor",
               "animatePasteSelectedMotor", "animateAnimFixInvalidBoneMotorsItem", "animateFixBoneChain",
               "animateActionsAddCurKeyFrameKnotsItem", "animateKnotsSelectCurTime", "animateMouseRecord",
               "animateAnimAnchorPointItem", "animateAnimVertexAttachItem", "animateAnimGuideCanvasItem",
               "animateSkinSwapItem", "animateActionsLoopAnalysisItem", "animateActionsLoopItem",
               "animateRemoveAllKnotsRange", "animateAnimSoundKnotsItem", "animateAnimSoundAssetItem",
               "animateAnimLightingItem", "animateAnimControllerItem",
               "animateAnimComposeToolItem", "animateMotionEnhanceMotor0", "animateMotionEnhanceMotor1",
               "animateMotionEnhanceMotor2", "animatePoseCaptureItem", "animateAnimCaptureItem", "animateTrackBone",
               "animateAnimLayerOrderItem", "animateAnimRigLayoutItem", "animateAnimRegionNodeItem",
               "animateAnimParticlesToolItem", "toolActionsSpriteDimensions"})},
    };
    for (const auto& mode : modes) {
        switchMode(mode.mode);
        EXPECT_EQ(enabledItems(), mode.enabled) << "mode " << mode.mode;
    }
    // An item that is refused on every page is missing from the sets above whether it exists or
    // not. This lower bound notices when a large part of the menus has gone.
    EXPECT_GT(allItems().size(), 80u);

    // On the rig page's bone segment the bone items open; weighting needs a selected bone.
    switchMode(engine_state::MAIN_MODE_BODY_PART);
    choose("rigActionsSwitchBoneItem");
    EXPECT_EQ(engine_state::getBoneEditMode(), 2);
    // Asks the rule directly, without opening a menu or triggering the item, so the checks below
    // do not change any state.
    const auto allowed = [&](const char* item) { return window->validateMenuItem(window->getMenuItem(item)); };
    EXPECT_TRUE(allowed("rigActionsCreateBoneItem"));
    EXPECT_TRUE(allowed("rigActionsSelectBoneItem"));
    EXPECT_FALSE(allowed("rigActionsWeightBoneItem")) << "no bone selected";
    EXPECT_TRUE(allowed("rigBonesDebugItem"));

    // The rig test opens when the rig can be tested; a playing animation holds the rest off.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_TEST_EMPTY, nullptr);
    // No queued work is run between posting the notification and asking the rule, so the window
    // has to take the change in at once.
    EXPECT_FALSE(allowed("rigActionsSwitchTestItem"));
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_TEST_AVAILABLE, nullptr);
    EXPECT_TRUE(allowed("rigActionsSwitchTestItem"));
    switchMode(engine_state::MAIN_MODE_FULL_BODY);
    window->getRigRenderView()->setShouldPlayback(true);
    // Export stays allowed during playback even though the command itself then refuses: choosing
    // it reports in the status bar that playback has to stop. Start/stop and the two jumps stay as
    // well, while the single-step items drop out.
    EXPECT_EQ(enabledItems(),
              with({"exportItem", "quitItem", "preferencesItem", "aboutItem", "helpActionsShowShortcut", "toolActionsSPConvert", "animateAnimPreviewItem", "viewZoomInItem",
                    "viewZoomOutItem", "viewFrameAllItem", "meshingItem", "rigItem", "animateItem", "animateChildrenSelect",
                    "animateParentSelect", "animateMouseRecord", "animateSkinSwapItem", "animateAnimSoundKnotsItem",
                    "animateAnimSoundAssetItem", "animateAnimControllerItem", "animateAnimComposeToolItem",
                    "animateAnimRegionNodeItem", "animateAnimParticlesToolItem"},
                   {"rigActionsNudgeDownItem", "rigActionsNudgeUpItem", "rigActionsNudgeLeftItem",
                    "rigActionsNudgeRightItem", "rigActionsSwitchTransformItem", "animateActionsPlayStartStopItem",
                    "animateActionsJumpStartItem", "animateActionsJumpEndItem"}));
    window->getRigRenderView()->setShouldPlayback(false);
}

TEST_F(WindowMenus, ItemsCarryTheirTitlesKeysAndMarksAndNoneIsHeldOffAsUnbuilt)
{
    QStringList titles;
    for (QAction* menu : window->menuBar()->actions())
        titles << menu->text();
    // The ampersand is Qt's mark for the letter that opens a menu with Alt, and text() returns it
    // unchanged. View, Rig, Animate and Tools have none.
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "View", "Rig", "Animate", "Tools", "&Help"}));

    const struct {
        const char* item;
        const char* title;
        // Written in Qt's portable form, which is not translated, so the comparison does not
        // depend on the language of the system. An empty string means the item has no shortcut.
        const char* keys;
    } items[] = {
        {"viewZoomInItem", "Zoom In", "Ctrl+="},
        {"rigActionsSwitchRegionItem", "Rig Region", "Alt+4"},
        {"rigActionsTransformItem", "Transform", "Alt+Shift+T"},
        {"rigActionsMoveFrontItem", "Move Front", "Shift+PgDown"},
        {"animateActionsPlayStartStopItem", "Play/Stop", "Shift+Space"},
        {"animateActionsPlayForwardItem", "Step Forward", "."},
        {"animateCutKnotsItem", "Cut Animation Knots", "Ctrl+X"},
        {"animateCopySelectedMotor", "Copy values of Selected Motor", "Ctrl+Shift+D"},
        {"animateParentSelect", "Select Bone Next Parent", "Shift+N"},
        {"animateActionsRemoveSelectedKnotsItem", "Remove Selected Knots", "Backspace"},
        {"animateFixBoneChain", "Fix Bone Chain to Curve", "Shift+F"},
        {"toolActionsSPConvert", "Spine to Tarvick Project Convert", ""},
        {"revertItem", "Revert to Saved", ""},
        {"exportItem", "Export…", "Ctrl+E"},
    };
    for (const auto& expected : items) {
        QAction* item = window->getMenuItem(expected.item);
        ASSERT_NE(item, nullptr) << expected.item;
        EXPECT_EQ(item->text(), expected.title);
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), expected.keys) << expected.item;
    }
    // Radio marks: one mode, one rig switch, one bone edit item; the preview follows its switch.
    EXPECT_TRUE(window->getMenuItem("meshingItem")->isChecked());
    EXPECT_TRUE(window->getMenuItem("rigActionsSwitchRegionItem")->isChecked());
    EXPECT_TRUE(window->getMenuItem("rigActionsSelectBoneItem")->isChecked());
    // Compared with the current setting rather than a fixed value, because the preview switch is a
    // stored preference and may start out either way.
    EXPECT_EQ(window->getMenuItem("animateAnimPreviewItem")->isChecked(), engine_state::getAnimPreview());

    // An open menu enables what its rules allow; once closed, every item is enabled again so its
    // shortcut reaches it.
    QMenu* animate = window->menuBar()->findChild<QMenu*>("animateActionsMenu");
    switchMode(engine_state::MAIN_MODE_FULL_BODY);
    QMenu* effects = window->menuBar()->findChild<QMenu*>("animateEffectsMenu");
    // Emitting the signals by hand runs the enabling without putting a menu on screen. The submenu
    // has a signal of its own, so the parent's alone would not cover it. They are opened from the
    // outside in and closed in the reverse order, as a user's menus are.
    emit animate->aboutToShow();
    emit effects->aboutToShow();
    QAction* particles = window->getMenuItem("animateAnimParticlesToolItem");
    EXPECT_TRUE(particles->isEnabled());
    emit effects->aboutToHide();
    emit animate->aboutToHide();
    for (QAction* item : allItems())
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();

    // The menus as the user opens them; a disabled item's text is clearly dimmer than an
    // enabled one's.
    std::vector<QImage> menus;
    for (const char* name : {"viewActionsMenu", "rigActionsMenu", "animateActionsMenu", "toolActionsMenu"}) {
        QMenu* menu = window->menuBar()->findChild<QMenu*>(name);
        // popup() returns at once, unlike exec(), so the test can go on to wait until the menu is
        // the active popup. Item geometry and the grabbed picture are taken after that.
        menu->popup(window->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return QApplication::activePopupWidget() == menu; }))
            << name;
        tvk::test::runQueued();
        menus.push_back(menu->grab().toImage());
        // Index 0 holds the disabled level and index 1 the enabled one. The value -1 means that no
        // item of that kind has been measured yet.
        int brightest[2] = {-1, -1};
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || item->menu()) continue;
            int& level = brightest[item->isEnabled() ? 1 : 0];
            // Just the first item of each kind is measured. Later ones are passed over once the
            // level has left -1.
            if (level >= 0) continue;
            const QImage text = menus.back().copy(menu->actionGeometry(item));
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x)
                    level = std::max(level, qGray(text.pixel(x, y)));
        }
        // A menu whose items are all enabled or all disabled has nothing to compare and is passed
        // over. Otherwise the disabled text has to stay under six tenths of the enabled one: with
        // an enabled level of 200 the limit is 200 * 6 / 10 = 120, so 119 passes and 120 fails.
        if (brightest[0] >= 0 && brightest[1] >= 0) {
            EXPECT_LT(brightest[0], brightest[1] * 6 / 10) << name;
        }
        menu->hide();
    }
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_window_menus.png", menus, false));
}

TEST_F(WindowMenus, ADisabledItemSaysWhyInItsTipAndARefusedShortcutSaysItInTheStatusBar)
{
    // Signals every menu and submenu at once without showing any. The tips are read between the
    // opening and the closing call, because closing enables the items again.
    const auto openMenus = [&](bool open) {
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            emit(open ? menu->aboutToShow() : menu->aboutToHide());
    };
    // On each page, as its menus open: an item is disabled exactly when it has a tip of its
    // own, saying why (without one, an item's tip is its text).
    for (int32_t mode : {engine_state::MAIN_MODE_TEXTURE, engine_state::MAIN_MODE_BODY_PART, engine_state::MAIN_MODE_FULL_BODY}) {
        switchMode(mode);
        openMenus(true);
        for (QAction* item : allItems())
            EXPECT_EQ(item->isEnabled(), item->toolTip() == item->iconText())
                << "mode " << mode << ": " << item->objectName().toStdString() << " \"" << item->toolTip().toStdString()
                << "\"";
        openMenus(false);
    }

    // The same item can give different reasons: deleteItem names the Rig page while on the Meshing
    // page, and asks for a region once on the Rig page.
    const struct {
        int32_t mode;
        bool playing;
        const char* item;
        const char* tip;
    } cases[] = {
        {engine_state::MAIN_MODE_TEXTURE, false, "deleteItem", "Delete works on the Rig page."},
        {engine_state::MAIN_MODE_TEXTURE, false, "animateActionsPlayStartStopItem", "Only on the Animate page."},
        {engine_state::MAIN_MODE_BODY_PART, false, "deleteItem", "Select a region first."},
        {engine_state::MAIN_MODE_BODY_PART, false, "toolActionsMeshImagerPacker", "Only on the Meshing page."},
        {engine_state::MAIN_MODE_FULL_BODY, false, "animateActionsRemoveSelectedKnotsItem", "Select knots in the timeline first."},
        {engine_state::MAIN_MODE_FULL_BODY, true, "saveDocItem", "Stop playback first."},
        {engine_state::MAIN_MODE_BODY_PART, false, "revertItem",
         "Not available: Restore Previous… goes back to a checkpoint the project saved."},
    };
    for (const auto& c : cases) {
        switchMode(c.mode);
        // Playback is set before the menus open, since the reasons are worked out at that moment.
        // It is switched off again at the end of the pass, so the next case starts from a still
        // canvas.
        window->getRigRenderView()->setShouldPlayback(c.playing);
        openMenus(true);
        EXPECT_EQ(window->getMenuItem(c.item)->toolTip(), c.tip) << c.item;
        openMenus(false);
        window->getRigRenderView()->setShouldPlayback(false);
    }

    // The tip shows where the mouse rests on the item in the open menu.
    switchMode(engine_state::MAIN_MODE_TEXTURE);
    QMenu* edit = window->menuBar()->findChild<QMenu*>("editMenu");
    edit->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return QApplication::activePopupWidget() == edit; }));
    // The position is taken once the menu is on screen and laid out. The event needs the same
    // point twice, in the menu's own coordinates and in the screen's.
    const QPoint over = edit->actionGeometry(window->getMenuItem("deleteItem")).center();
    // Sent directly, so the test neither moves the real pointer nor sits through the hover delay.
    QHelpEvent hover(QEvent::ToolTip, over, edit->mapToGlobal(over));
    QApplication::sendEvent(edit, &hover);
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        return QToolTip::text() == "Delete works on the Rig page.";
    })) << QToolTip::text().toStdString();
    edit->hide();

    // Its shortcut, refused, says the same in the status bar.
    ASSERT_TRUE(tvk::test::madeActive(window));
    QTest::keyClick(window, Qt::Key_Delete);
    tvk::test::runQueued();
    EXPECT_EQ(window->statusBar()->currentMessage(), "\"Delete\": Delete works on the Rig page.");

    // The items of the File and Edit menus too: Ctrl+Z on the Meshing page after a change on the
    // Rig page says where that change can be undone.
    engine_state::clearUndoStacks();
    engine_state::pushUndoState(engine_state::UNDO_RIG, false, true);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    tvk::test::runQueued();
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "\"Undo\": Nothing to undo on the Meshing page; each page keeps its own changes: undo on the Rig page.");
}

// The File menu opened with a click on the menu bar on each page: Revert to Saved held off
// with its tip, Export bringing up the Animate page, whose character the exports record, with
// the export chooser under its Export button; while the chooser may not open, Export says why
// in the status bar.
TEST_F(WindowMenus, TheFileMenusExportOpensTheExportChooserFromEachPageAndRevertStaysOff)
{
    QAction* revert = window->getMenuItem("revertItem");
    QAction* exportItem = window->getMenuItem("exportItem");
    popover* chooser = window->getExportModePopover();
    std::vector<QImage> shots;
    for (int32_t mode : {engine_state::MAIN_MODE_TEXTURE, engine_state::MAIN_MODE_BODY_PART, engine_state::MAIN_MODE_FULL_BODY}) {
        SCOPED_TRACE(mode);
        // Choosing Export moves the window to the Animate page, so each pass has to set its
        // starting page anew.
        switchMode(mode);
        ASSERT_TRUE(tvk::test::madeActive(window));
        QMenu* file = tvk::test::openMenuBarMenu(window, "File");
        ASSERT_NE(file, nullptr);
        QStringList titles;
        for (QAction* item : file->actions())
            titles << item->text();
        // The empty strings are the separators, whose actions have no text, so the grouping of the
        // menu is checked along with the order.
        EXPECT_EQ(titles, QStringList({"New Project…", "Open…", "", "Save", "Save As…", "Restore Previous…",
                                       "Revert to Saved", "", "Export…", "", "Quit"}));
        EXPECT_FALSE(revert->isEnabled());
        EXPECT_EQ(revert->toolTip(), "Not available: Restore Previous… goes back to a checkpoint the project saved.");
        ASSERT_TRUE(exportItem->isEnabled());
        shots.push_back(file->grab().toImage());
        // A real click at the item's place in the open menu, not trigger(), so the path from mouse
        // to command is covered as well.
        QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, file->actionGeometry(exportItem).center());
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return chooser->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser, tvk::test::kWaitDeadlineMs));
        // The cast gives null if the popover holds some other controller, which the assertion
        // below catches before the button is touched.
        auto* choices = qobject_cast<ExportMainModeViewController*>(chooser->getContentViewController());
        ASSERT_NE(choices, nullptr);
        EXPECT_TRUE(choices->videoExportBtn->isVisible());
        tvk::test::runQueued();
        EXPECT_EQ(engine_state::getMainMode(), engine_state::MAIN_MODE_FULL_BODY);
        // The tab index has to agree with the global mode: the Animate page is the third tab,
        // counted from zero.
        EXPECT_EQ(window->getMainTabView()->currentIndex(), 2);
        QWidget* button = toolbarControl("MAIN_APP_TOOLBAR_EXPORT_ID");
        ASSERT_NE(button, nullptr);
        // The chooser's top left corner has to meet the button's bottom left one. For a button 30
        // pixels high, that is its local point (0, 30) carried over to the screen.
        EXPECT_EQ(chooser->geometry().topLeft(), button->mapToGlobal(QPoint(0, button->height())));
        shots.push_back(tvk::test::displayedPicture(window));
        // Closed before the next pass. If it stayed open, the wait for a visible chooser would be
        // met at once by the old one.
        chooser->close();
    }

    RigRenderView* canvas = window->getRigRenderView();
    canvas->setShouldPlayback(true);
    // The rule allows Export during playback, so the refusal comes from the command itself. No
    // event wait is needed before the checks, as choose() has already run the queued work.
    choose("exportItem");
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(window->statusBar()->currentMessage(), "\"Export…\": Stop playback first.");
    canvas->setShouldPlayback(false);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("file_menu_export.png", shots, false));
}

// A project without a rig has nothing to export: Export says so and the page stays.
class WindowMenusWithoutRig : public tvk::test::WindowProject {
protected:
    // The same start as the other fixture but without buildRig, so the project has a picture and
    // no regions or bones. It derives from the common base because the SetUp of WindowMenus would
    // build the rig.
    void SetUp() override
    {
        WindowProject::SetUp();
        ASSERT_TRUE(window->createProjectFromPath(path("bare.tvkProj"), writeBarsImage()));
    }
};

TEST_F(WindowMenusWithoutRig, ExportSaysARigIsNeededFirst)
{
    QMenu* file = tvk::test::openMenuBarMenu(window, "File");
    ASSERT_NE(file, nullptr);
    QAction* exportItem = window->getMenuItem("exportItem");
    // Export is enabled even here. The lack of a rig is reported after the item is chosen, in the
    // status bar, and not through a disabled item with a tip.
    ASSERT_TRUE(exportItem->isEnabled());
    QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, file->actionGeometry(exportItem).center());
    tvk::test::runQueued();
    EXPECT_FALSE(window->getExportModePopover()->isVisible());
    // Choosing Export normally leads to the Animate page. Here the refusal has to come before that
    // switch, so the window is still on the page a new project starts on.
    EXPECT_EQ(engine_state::getMainMode(), engine_state::MAIN_MODE_TEXTURE);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "\"Export…\": Export needs a rig with regions and bones: add regions and draw bones on the Rig "
              "page first.");
}

// A shortcut pressed while its item would show disabled does nothing but say why in the status
// bar: in the rig page's Test mode, with the title marking unsaved changes, Ctrl+S saves nothing.
TEST_F(WindowMenus, AShortcutOfADisabledFileOrEditItemSaysWhyInTheStatusBar)
{
    switchMode(engine_state::MAIN_MODE_BODY_PART);
    // The rig can be tested once the page's canvas has taken it.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getBoneModeSegmentControl()->isEnabledForSegment(2); }));
    ASSERT_TRUE(tvk::test::madeActive(window));
    // Keys go where the user's keys go: to the widget with the focus.
    const auto press = [&](const QKeySequence& keys) {
        // Looked up for each press, since a command may move the focus. With no focused widget the
        // key goes to the window itself.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keySequence(focused, keys);
        tvk::test::runQueued();
    };
    press(QKeySequence("Alt+6"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getBoneEditMode() == 3; }));
    // The changes have to be there beforehand, or the check at the end that they are still unsaved
    // would prove nothing.
    ASSERT_TRUE(engine_state::getProjectChanged());
    const std::string csf = window->getCharacterFilePath(engine_state::getProjectPath());
    // The file time is read before any key is pressed. If Ctrl+S did write the character file, the
    // comparison at the end would show it.
    const auto written = std::filesystem::last_write_time(csf);

    // Two kinds of refusal are mixed here: save, save as and open are held off by the Test mode,
    // while undo and redo are refused because their stacks are empty. Save As and Redo are spelled
    // out because the standard keys for them are not the same on every platform.
    const struct {
        QKeySequence keys;
        const char* says;
    } refused[] = {
        {QKeySequence::Save, "\"Save\": Not while the rig is tested: choose Region or Bone first."},
        {QKeySequence("Ctrl+Shift+S"), "\"Save As…\": Not while the rig is tested: choose Region or Bone first."},
        {QKeySequence::Open, "\"Open…\": Not while the rig is tested: choose Region or Bone first."},
        {QKeySequence::Undo, "\"Undo\": Nothing to undo on the Rig page; choosing a page starts undo afresh."},
        {QKeySequence("Ctrl+Shift+Z"), "\"Redo\": Nothing to redo on the Rig page; choosing a page starts undo afresh."},
    };
    for (const auto& key : refused) {
        // Without this, a key that did nothing would be reported with the message of the key
        // before it, which would hide what went wrong.
        window->statusBar()->clearMessage();
        press(key.keys);
        EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), key.says) << key.keys.toString().toStdString();
    }
    EXPECT_TRUE(engine_state::getProjectChanged()) << "nothing was saved";
    EXPECT_EQ(std::filesystem::last_write_time(csf), written);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no picker opened";
}

// Ctrl+Q quits from whichever window of the program is in front: a tool window beside the main
// one, with the keyboard's focus, too.
TEST_F(WindowMenus, QuitsByItsShortcutFromAToolWindowInFront)
{
    switchMode(engine_state::MAIN_MODE_TEXTURE);
    // Saved first so that no unsaved changes stand in the way of quitting.
    ASSERT_TRUE(window->saveProjectFromPath(engine_state::getProjectPath()));
    QAction* opener = window->findChild<QAction*>("toolActionsTextureGridWindow");
    ASSERT_NE(opener, nullptr);
    opener->trigger();
    QWidget* tool = nullptr;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        // The command hands out no pointer to the window it opens, so the window is looked for by
        // its title among the visible top-level ones until it turns up.
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && shown->windowTitle() == "Texture Grid") tool = shown;
        return tool != nullptr;
    }));
    ASSERT_TRUE(tvk::test::madeActive(tool));
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : tool;
    // Makes sure the key starts out from the tool window. With the focus still in the main window,
    // the test would pass without showing anything new.
    ASSERT_EQ(focused->window(), tool);
    QTest::keySequence(focused, QKeySequence::Quit);
    // The test process has to live on, so quitting is judged by the main window disappearing.
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return !window->isVisible(); })) << "the program did not quit";
}

// A window left with Escape hands the keyboard back to the window under it, even with no window
// manager to do it: the main window under a tool window, so that its shortcuts (Quit's) work
// again.
TEST_F(WindowMenus, AToolWindowLeftWithEscapeHandsTheKeyboardBackToTheMainWindow)
{
    switchMode(engine_state::MAIN_MODE_TEXTURE);
    // Returns an AssertionResult instead of asserting inside, so that a failure says which of the
    // steps went wrong: taking the keyboard, closing on Escape, or handing the keyboard back.
    const auto leaveWithEscape = [](QWidget* shown, QWidget* under) -> testing::AssertionResult {
        tvk::test::giveKeyboard(shown);
        if (!QTest::qWaitForWindowActive(shown, tvk::test::kWaitDeadlineMs))
            return testing::AssertionFailure() << shown->windowTitle().toStdString() << " never took the keyboard";
        // Where the user's key goes: the focused control of the window, else the window.
        QWidget* focused = QApplication::focusWidget();
        // The focused widget is used if it belongs to the window being left. A null focus, or one
        // in another window, falls back to the window itself, so Escape cannot go to the wrong
        // place.
        QTest::keyClick(focused && focused->window() == shown ? focused : shown, Qt::Key_Escape);
        // Checked straight after the key without running events, so Escape has to close the window
        // within the key press. The change of active window, by contrast, is given time.
        if (shown->isVisible()) return testing::AssertionFailure() << "Escape left it open";
        if (tvk::test::processEventsUntil([&] { return QApplication::activeWindow() == under; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the keyboard went to "
                                           << (QApplication::activeWindow()
                                                   ? QApplication::activeWindow()->windowTitle().toStdString()
                                                   : std::string("no window"));
    };
    window->findChild<QAction*>("toolActionsTextureGridWindow")->trigger();
    QWidget* tool = nullptr;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && shown->windowTitle() == "Texture Grid") tool = shown;
        return tool != nullptr;
    }));
    EXPECT_TRUE(leaveWithEscape(tool, window));
}

TEST_F(WindowMenus, AnimationCommandsReachTheCanvasTheMotorsAndThePreferences)
{
    // Zoom reaches the canvas of the page shown, the meshing one as well. Heights are compared:
    // a late resize of the canvas changes the camera's width but keeps its height.
    switchMode(engine_state::MAIN_MODE_TEXTURE);
    TextureGridRenderView* meshing = window->getTextureRenderView();
    // switchMode does not wait on this page, so the canvas may still be starting up. The camera
    // height is read once it is ready, or the comparison would begin from a value that is still to
    // change.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return meshing->getInitReady(); }));
    const float meshingHeight = meshing->getCameraHeight();
    choose("viewZoomInItem");
    // Zooming in shows less of the scene, so the camera's height gets smaller.
    EXPECT_LT(meshing->getCameraHeight(), meshingHeight);

    switchMode(engine_state::MAIN_MODE_FULL_BODY);
    RigRenderView* canvas = window->getRigRenderView();

    const float height = canvas->getCameraHeight();
    choose("viewZoomInItem");
    EXPECT_LT(canvas->getCameraHeight(), height);
    // A new starting point for zooming out. The check asks for a larger height than this one and
    // does not require the first height to come back exactly.
    const float zoomed = canvas->getCameraHeight();
    choose("viewZoomOutItem");
    EXPECT_GT(canvas->getCameraHeight(), zoomed);

    // Nudging keys the selected motor at the current frame, with no undo snapshot.
    engine_state::setSelectedBoneMotor(engine_state::getGlobalBonesMotorManager()->findMotorByName("turn"));
    engine_state::setCurrentTime(15);
    choose("rigActionsNudgeRightItem");
    // This relies on the fixture's curve reading 90 at frame 15, so that a different value there
    // shows the nudge was keyed.
    EXPECT_NE(turnAngle()->getPointValueAtTime(15.0f), 90.0f);
    // The empty stack also gives meaning to the check after pasting: an undo state found there has
    // to come from the steps in between.
    EXPECT_FALSE(engine_state::hasUndoState(engine_state::UNDO_ANIMATION));

    // The selected motor's values copied at one frame are pasted at another.
    // Every message the status line showed: the nudge's bake may report its end over them.
    QStringList shown;
    // The lambda writes to a local list through a reference, while the window it is tied to
    // outlives this function. The connection therefore has to be cut by hand before the list goes
    // away.
    const QMetaObject::Connection recording = QObject::connect(
        window->statusBar(), &QStatusBar::messageChanged, window, [&shown](const QString& message) { shown << message; });
    const float nudged = turnAngle()->getPointValueAtTime(15.0f);
    choose("animateCopySelectedMotor");
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) { return m.startsWith("Copied "); }))
        << shown.join(" | ").toStdString();
    engine_state::setCurrentTime(5);
    choose("animatePasteSelectedMotor");
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) { return m.startsWith("Pasted "); }))
        << shown.join(" | ").toStdString();
    QObject::disconnect(recording);
    // The value was read at frame 15 after the nudge and copied there. Finding the same value at
    // frame 5 shows that copy and paste each used the frame that was current when they were
    // chosen.
    EXPECT_FLOAT_EQ(turnAngle()->getPointValueAtTime(5.0f), nudged);
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_ANIMATION));

    // The selected chain is keyed in its current pose at the current frame.
    engine_state::getSelectedBones() = {engine_state::getRenderPoseEntity()->getRenderCompositions().front()->getRootBone()};
    const int keys = turnAngle()->getKeyCount();
    // Frame 7 differs from the frames 15 and 5 used above. Keying a frame that already had a key
    // would not raise the count, so the check for one more key depends on this choice.
    engine_state::setCurrentTime(7);
    choose("animateFixBoneChain");
    EXPECT_EQ(turnAngle()->getKeyCount(), keys + 1);
    engine_state::getSelectedBones().clear();

    // The preview switch is stored with the preferences at once.
    const bool preview = engine_state::getAnimPreview();
    choose("animateAnimPreviewItem");
    EXPECT_EQ(engine_state::getAnimPreview(), !preview);
    EXPECT_EQ(window->getMenuItem("animateAnimPreviewItem")->isChecked(), !preview);
    EXPECT_EQ(tvk::standardUserDefaults().boolForKey("ANIM_PREVIEW"), !preview);
    choose("animateAnimPreviewItem");

    // A motor left without its bones is replaced once the user agrees, as one undo step.
    auto* broken = new meshFKMotor();
    broken->setName("broken");
    engine_state::getGlobalBonesMotorManager()->addMotor(broken);
    // Armed before the command, since the alert is modal and the command does not return until it
    // is answered. Cancel has to leave the broken motor where it is.
    answerNextAlert("Cancel");
    choose("animateAnimFixInvalidBoneMotorsItem");
    EXPECT_NE(engine_state::getGlobalBonesMotorManager()->findMotorByName("broken"), nullptr);
    auto fixed = answerNextAlert("OK");
    choose("animateAnimFixInvalidBoneMotorsItem");
    EXPECT_EQ(fixed->message, "Fix Invalid Bone Motors");
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager()->findMotorByName("broken"), nullptr);
    EXPECT_NE(engine_state::getGlobalBonesMotorManager()->findMotorByName("turn"), nullptr);
    // The turning motor was selected earlier in this test and survives the fix, but the selection
    // is dropped all the same.
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);
}

TEST_F(WindowMenus, TheSpriteRatioNeedsARegionWithAnArea)
{
    switchMode(engine_state::MAIN_MODE_FULL_BODY);
    // No region is selected at this point, so the command has to stop at its first check. The
    // returned record is filled in when the alert is answered and is read once the command is
    // done.
    auto missing = answerNextAlert("OK");
    choose("toolActionsSpriteDimensions");
    EXPECT_EQ(missing->message, "Sprite Dimensions Info Error");
    EXPECT_EQ(missing->informativeText, "You need to select a region for this to run");

    // A region two points wide in the picture: 0.5 by 0.25 of a 64 by 64 image is 2 to 1.
    const meshGrid& grid = *engine_state::getGlobalMeshGrid();
    ASSERT_EQ(grid.getImageWidth(), 64);
    // The triangle names its second point twice and the points are all zero, so the mesh itself
    // has no shape. What counts for the ratio is the two texture corners given by each case.
    uint32_t indices[3] = {0, 1, 1};
    float points[6] = {};
    const struct {
        float uvs[4];
        const char* message;
        const char* text;
    } cases[] = {
        {{0.25f, 0.5f, 0.75f, 0.75f}, "Sprite Dimensions Info", "The ratio of this image for a Sprite in X to Y is: 2 to 1.0"},
        {{0.25f, 0.5f, 0.75f, 0.5f}, "Sprite Dimensions Info Error", "The selected region covers no area of the texture image"},
        {{0.5f, 0.25f, 0.5f, 0.75f}, "Sprite Dimensions Info Error", "The selected region covers no area of the texture image"},
    };
    for (const auto& sample : cases) {
        float uvs[4];
        // The table is const, so the region works on a copy. The copy is declared before the
        // region and so outlives it.
        std::copy(std::begin(sample.uvs), std::end(sample.uvs), uvs);
        meshRenderRegion region(indices, points, uvs, 0, 1, 0, 2);
        engine_state::getSelectedRegions() = {&region};
        auto shown = answerNextAlert("OK");
        choose("toolActionsSpriteDimensions");
        EXPECT_EQ(shown->message, sample.message);
        EXPECT_EQ(shown->informativeText, sample.text);
        // The selection holds the address of a region that ends with this pass, so it has to be
        // emptied first.
        engine_state::getSelectedRegions().clear();
    }

    // The ratio's alert as the user meets it: the active window, its button the default one.
    float uvs[4];
    std::copy(std::begin(cases[0].uvs), std::end(cases[0].uvs), uvs);
    meshRenderRegion region(indices, points, uvs, 0, 1, 0, 2);
    engine_state::getSelectedRegions() = {&region};
    // The callback runs while the alert is open, which is the moment it can be pictured. It has to
    // close the alert itself, or the choose() below would not return.
    tvk::test::answerNextModal<alertDialog>("the sprite ratio, once pictured", [](alertDialog& alert) {
        EXPECT_TRUE(tvk::test::looksAsExpected("sprite_dimensions_info", &alert));
        alert.reject();
    });
    choose("toolActionsSpriteDimensions");
    engine_state::getSelectedRegions().clear();
}

TEST_F(WindowMenus, ARigIsTransferredOnlyFromAProjectAndOnlyOnceTheUserAgreesAndCanBeUndone)
{
    switchMode(engine_state::MAIN_MODE_BODY_PART);
    const std::string source = path("source.tvkProj");
    // Works on a copy in the test's own folder, so the shared test data stays untouched whatever
    // the transfer does.
    std::filesystem::copy(tvk::test::dataPath("formats/project"), source, std::filesystem::copy_options::recursive);
    const std::string empty = path("empty.tvkProj");
    // A folder with the right ending but nothing in it: the name alone must not make it count as a
    // project.
    std::filesystem::create_directories(empty);
    const std::string project = engine_state::getProjectPath();

    // Both answers are armed before the command, because the file dialog and the alert open one
    // after the other within the same call.
    answerNextFileDialog(QString::fromStdString(empty));
    auto invalid = answerNextAlert("OK");
    choose("rigTransferItem");
    EXPECT_EQ(invalid->message, "Invalid Project");
    EXPECT_EQ(invalid->informativeText, "You selected an invalid project to import from.");

    answerNextFileDialog(QString::fromStdString(source));
    auto declined = answerNextAlert("Cancel");
    choose("rigTransferItem");
    EXPECT_EQ(declined->message, "Rig Import and Transfer");
    // Looks the bone up anew on each call instead of keeping a pointer, since the transfer and its
    // undo change the skeleton. A missing root bone counts as the bone not being there.
    const auto armBone = [] {
        meshBone* root = engine_state::getGlobalBoneComposition()->getRootBone();
        return root ? root->findBoneByName("arm_bone") : nullptr;
    };
    // The source was valid and chosen, so nothing but the Cancel keeps its bones out.
    EXPECT_EQ(armBone(), nullptr);

    answerNextFileDialog(QString::fromStdString(source));
    answerNextAlert("OK");
    choose("rigTransferItem");
    ASSERT_NE(armBone(), nullptr) << "the source's bones";
    EXPECT_EQ(engine_state::getProjectPath(), project);
    // The bones come from the source, while the project path and the two regions remain those of
    // the open project. The three checks together tell a transfer from simply opening the other
    // project.
    EXPECT_EQ(engine_state::getGlobalBoneComposition()->getTriPackages().size(), 2u) << "this project's regions";

    // The project as it was comes back with one undo.
    ASSERT_TRUE(engine_state::hasUndoState(engine_state::UNDO_RIG));
    choose("undoMenuItem");
    // Polled rather than checked once, as undo may finish later than the queued work that choose()
    // runs.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return armBone() == nullptr; }));
}

} // namespace
