// The main window's menus, the rules that enable every menu item and the marks of the mode
// items.

#include "app/shell/main_window_controller.h"

#include "app/animate/anim_menu_commands.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/lighting_window.h"
#include "app/animate/sound_asset_window.h"
#include "app/animate/timeline_view.h"
#include "app/canvas/panels/shortcut_tips.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "app/capture/anim_capture_windows.h"
#include "app/capture/pose_capture_window.h"
#include "app/capture/track_bone_dialog.h"
#include "app/controls/segmented_control.h"
#include "app/shell/animate_host_adapter.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/motor_hosts_adapter.h"
#include "app/shell/tool_window_commands.h"
#include "document/engine_values.h"
#include "document/undo_snapshots.h"
#include "motors/forward_bone_motors.h"
#include "state/engine_state.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace {

namespace engine_state = tvk::engine_state;

// Tells under which condition an item may be chosen; refusalOf turns the value into a check and a
// message. A new value needs a case of its own there, because without one it reaches the end of
// that function, which allows the item.
enum class itemRule {
    undo,
    redo,
    openSaveRestore,
    save,
    createNew,
    remove,
    modeSwitch,
    animateMode,
    meshTools,
    regionRigTools,
    boneRigTools,
    byMenuChecks,
    playback,
    loopTools,
    animationStopped,
    rigModeOnly,
    animateModeOnly,
    nudgeAndTransform,
    removeSelectedKnots,
    always,
    never,
};

struct itemRow {
    // This is a view of an array made from the braces, not a container that owns its names. It
    // stays valid because the rows below are initialised in place in a table of static lifetime; a
    // row returned from a function with a local list would point at a dead array.
    std::initializer_list<std::string_view> items;
    itemRule rule;
};

// In the order they are matched: the first row naming the item decides.
const itemRow kItemRows[] = {
    {{"undoMenuItem"}, itemRule::undo},
    {{"redoMenuItem"}, itemRule::redo},
    {{"openDocItem", "saveAsDocItem", "restorePreviousItem"}, itemRule::openSaveRestore},
    {{"saveDocItem"}, itemRule::save},
    {{"createNewDocItem"}, itemRule::createNew},
    {{"deleteItem"}, itemRule::remove},
    {{"meshingItem", "rigItem"}, itemRule::modeSwitch},
    {{"animateItem"}, itemRule::animateMode},
    {{"toolActionsMeshPSDCreate", "toolActionsMeshImagerPacker", "toolActionsTextureGridWindow",
      "toolActionsRegionsListWindow", "toolActionsMoveRegionPicture"},
     itemRule::meshTools},
    {{"toolActionsRigPSDCreate", "toolActionsRigDirectPSDCreate", "toolActionsSyncMeshToRig"}, itemRule::regionRigTools},
    {{"rigBonesDebugItem"}, itemRule::boneRigTools},
    {{"rigActionsCreateBoneItem", "rigActionsSelectBoneItem", "rigActionsWeightBoneItem", "rigActionsSwitchRegionItem",
      "rigActionsSwitchBoneItem", "rigActionsSwitchTestItem", "animateCopyKnotsItem", "animateCutKnotsItem",
      "animatePasteKnotsItem"},
     itemRule::byMenuChecks},
    {{"animateActionsPlayBackwardItem", "animateActionsPlayForwardItem", "animateActionsPlayStartStopItem",
      "animateActionsJumpStartItem", "animateActionsJumpEndItem"},
     itemRule::playback},
    {{"animateActionsLoopAnalysisItem", "animateActionsLoopItem"}, itemRule::loopTools},
    {{"animateRemoveAllKnotsRange", "animateTrackBone", "animateKnotsSelectCurTime", "animateFixBoneChain",
      "animateCopySelectedMotor", "animatePasteSelectedMotor", "animateActionsNextKeyFrameItem",
      "animateActionsPrevKeyFrameItem", "animateActionsAddCurKeyFrameKnotsItem", "animatePoseCaptureItem",
      "animateAnimCaptureItem", "animateAnimLightingItem", "animateAnimRigLayoutItem",
      "animateAnimFixInvalidBoneMotorsItem", "animateAnimLayerOrderItem", "toolActionsSpriteDimensions"},
     itemRule::animationStopped},
    {{"rigOverlayImageItem", "rigSwapImageItem", "rigActionsSkinSwapItem"}, itemRule::rigModeOnly},
    {{"animateSkinSwapItem", "animateAnimControllerItem", "animateAnimRegionNodeItem", "animateAnimParticlesToolItem",
      "animateAnimComposeToolItem"},
     itemRule::animateModeOnly},
    {{"rigTransferItem"}, itemRule::rigModeOnly},
    {{"animateAnimSoundAssetItem", "animateAnimSoundKnotsItem"}, itemRule::animateModeOnly},
    {{"rigActionsNudgeDownItem", "rigActionsNudgeUpItem", "rigActionsNudgeLeftItem", "rigActionsNudgeRightItem",
      "rigActionsTransformItem", "rigActionsSwitchTransformItem", "rigActionsMoveBackItem", "rigActionsMoveFrontItem"},
     itemRule::nudgeAndTransform},
    {{"animateAnimAnchorPointItem", "animateAnimVertexAttachItem", "animateAnimGuideCanvasItem"},
     itemRule::animationStopped},
    {{"animateActionsRemoveSelectedKnotsItem"}, itemRule::removeSelectedKnots},
    {{"animateMouseRecord"}, itemRule::animateModeOnly},
    {{"exportItem"}, itemRule::always},
    {{"revertItem"}, itemRule::never},
};

// The "Motion Enhance" items are named by this and their index.
constexpr const char* kMotionEnhanceItemPrefix = "animateMotionEnhanceMotor";

// Compares the whole object name with the names in the table. A name in no row, such as
// viewZoomInItem or preferencesItem, gets the rule always, so a misspelled object name makes an
// item available instead of blocking it.
itemRule ruleOf(const QString& name)
{
    const std::string item = name.toStdString();
    for (const itemRow& row : kItemRows)
        if (std::find(row.items.begin(), row.items.end(), item) != row.items.end()) return row.rule;
    return itemRule::always;
}

// The item runs the command when its rule allows it now. Refused (its shortcut reaches it while
// the menu would show it disabled), the status bar says why.
void runWhenAllowed(MainWindowController* window, QAction* item, std::function<void()> command)
{
    // The rule is asked when the item fires, since a shortcut opens no menu and the state may have
    // changed since the last opening. The window is the context of the connection, which therefore
    // ends with it.
    QObject::connect(item, &QAction::triggered, window, [window, item, command = std::move(command)] {
        if (window->validateMenuItem(item))
            command();
        else
            window->explainRefusedMenuItem(item);
    });
}

} // namespace

namespace {

// Shared by several rules and by exportRefusal, so the same obstacle is worded alike wherever it
// comes up.
const QString kStopPlayback = "Stop playback first.";
const QString kFinishEdit = "Finish the edit on the canvas first (the mode's Done button).";
// Begins in lower case because it is joined on after a colon, here and in exportRefusal.
const QString kDrawRigFirst = "add regions and draw bones on the Rig page first.";

// Each page keeps undo steps of its own, and choosing a page clears them all: a page with none
// to undo (or redo) says so and names the pages that have some.
QString nothingOnThisPage(bool undo, int32_t mode)
{
    // The mode is translated to its undo context first so that the loop below can leave out the
    // current page. If the Rig page has nothing to undo while both others have, the two are listed
    // and joined by "or".
    const engine_state::undoContext here = engine_state::undoContextOfMode(mode);
    QStringList others;
    for (const engine_state::undoContext page :
         {engine_state::UNDO_TEXTURE, engine_state::UNDO_RIG, engine_state::UNDO_ANIMATION})
        if (page != here && (undo ? engine_state::hasUndoState(page) : engine_state::hasRedoState(page)))
            others << QString("the %1 page").arg(undoPageName(page));
    const QString action = undo ? "undo" : "redo";
    QString said = QString("Nothing to %1 on the %2 page").arg(action, undoPageName(here));
    // Both values go into one arg call, which fills the two places in a single pass; a percent
    // sign inside a page name would not be taken for a place of its own.
    if (!others.isEmpty())
        said += QString("; each page keeps its own changes: %1 on %2").arg(action, others.join(" or "));
    else
        said += "; choosing a page starts undo afresh";
    return said + ".";
}

// Why the window's menu item may not be chosen now, as its tip and the status bar say it;
// empty when it may. poseableRig: the engine holds a rig the Animate page can pose.
QString refusalOf(const MainWindowController& window, const QAction* item, bool poseableRig)
{
    // The first obstacle found is the answer, so the order of the tests decides what the user
    // reads. These two come before every rule, including always, so even an item without a row is
    // refused while the window is busy or holds its menus.
    if (window.isBusy()) return "Wait until the work in progress has finished.";
    if (!window.getAllowMenus()) return "Finish the task in progress first.";
    // The canvas is used without a null test, so the window must have created it before an item is
    // validated.
    const RigRenderView* canvas = window.getRigRenderView();
    const int32_t mode = engine_state::getMainMode();
    // The messages below show what the numbers mean: 1 is Region, 2 is Bone and 3 is the test of
    // the rig.
    const int32_t boneEditMode = engine_state::getBoneEditMode();
    const int32_t rigMode = canvas->getRigMode();
    const bool editSubMode = rigModes::isEditMode(rigMode);
    const bool playing = canvas->getShouldPlayback();
    const bool animating = mode == engine_state::MAIN_MODE_FULL_BODY;
    // An empty text is the answer for an allowed item, and the callers test it with isEmpty().
    const QString ok;
    const QString onAnimatePage = "Only on the Animate page.";
    const QString leaveTest = "Not while the rig is tested: choose Region or Bone first.";
    // Animate-page commands that need the clip still.
    const auto whileStopped = [&] { return !animating ? onAnimatePage : playing ? kStopPlayback : ok; };

    // The Motion Enhance items have numbered names that the table does not list, so they are
    // caught by their prefix here. Left to ruleOf, they would be allowed on every page and during
    // playback.
    if (item->objectName().startsWith(kMotionEnhanceItemPrefix)) return whileStopped();

    // What the mode lets a command do: anything while meshing (the meshing canvas's remesh,
    // sculpt and polygon modes will hold undo off; that canvas is not in the window yet),
    // nothing while a rig is tested, and, while animating, nothing during playback or an edit
    // mode; a mode that does not exist answers `otherModes`.
    const auto byMode = [&](const QString& otherModes) {
        // The argument counts only when the mode is none of the three pages: undo and redo pass
        // ok, the file rules pass noProject.
        switch (mode) {
        case engine_state::MAIN_MODE_TEXTURE:
            return ok;
        case engine_state::MAIN_MODE_BODY_PART:
            return boneEditMode != 3 ? ok : leaveTest;
        case engine_state::MAIN_MODE_FULL_BODY:
            return playing ? kStopPlayback : editSubMode ? kFinishEdit : ok;
        default:
            return otherModes;
        }
    };
    const QString noProject = "Open or create a project first.";

    switch (ruleOf(item->objectName())) {
    case itemRule::undo:
        // An empty history is reported ahead of playback or an open edit, since ending those would
        // still leave nothing to undo.
        return !engine_state::hasUndoState(engine_state::undoContextOfMode(mode)) ? nothingOnThisPage(true, mode)
                                                                                 : byMode(ok);
    case itemRule::redo:
        // The path and warp edits leave redo on.
        if (!engine_state::hasRedoState(engine_state::undoContextOfMode(mode))) return nothingOnThisPage(false, mode);
        // On the Animate page redo does not go through byMode. Undo is held off in each edit mode,
        // redo in kDeformEdit alone, so in a different edit mode redo can be open while undo is
        // not.
        if (animating) return playing ? kStopPlayback : rigMode == rigModes::kDeformEdit ? kFinishEdit : ok;
        return byMode(ok);
    case itemRule::openSaveRestore:
        return byMode(noProject);
    case itemRule::save:
        // A project without a path is refused before the mode is looked at.
        return engine_state::getProjectPath().empty() ? noProject : byMode(noProject);
    case itemRule::createNew:
        // Unlike the other file rules, this one is not held off while the rig is being tested.
        // Playback and edit modes count only away from the Meshing and Rig pages.
        if (mode == engine_state::MAIN_MODE_TEXTURE || mode == engine_state::MAIN_MODE_BODY_PART) return ok;
        return playing ? kStopPlayback : editSubMode ? kFinishEdit : ok;
    case itemRule::remove:
        // checkMyDelete makes the decision, and the rest picks the message that fits the failure:
        // in mode 1 with nothing selected, for example, the answer is "Select a region first."
        if (mode == engine_state::MAIN_MODE_BODY_PART)
            return window.checkMyDelete() ? ok
                   : boneEditMode == 3 ? leaveTest
                   : boneEditMode == 2 ? QString("Select a bone first.")
                                       : QString("Select a region first.");
        return mode == engine_state::MAIN_MODE_TEXTURE || animating ? QString("Delete works on the Rig page.") : ok;
    case itemRule::modeSwitch:
        // An open edit holds a change of page off; playback does not.
        return editSubMode ? kFinishEdit : ok;
    case itemRule::animateMode:
        // The open edit is tested before the rig, so it is the reason given when both stand in the
        // way.
        if (editSubMode) return kFinishEdit;
        return poseableRig ? ok
                           : "Animate needs a rig with regions and bones: " + kDrawRigFirst;
    case itemRule::meshTools:
        return mode == engine_state::MAIN_MODE_TEXTURE ? ok : QString("Only on the Meshing page.");
    case itemRule::regionRigTools:
        return mode == engine_state::MAIN_MODE_BODY_PART && boneEditMode == 1 ? ok
                                                                    : QString("Only on the Rig page in Region mode.");
    case itemRule::boneRigTools:
        return mode == engine_state::MAIN_MODE_BODY_PART && boneEditMode == 2 ? ok
                                                                    : QString("Only on the Rig page in Bone mode.");
    case itemRule::byMenuChecks: {
        // The name's prefix picks the window's check to ask. "rigActionsSwitch" has to be tested
        // before "rigActions", which also matches those names. rigActionsSwitchTransformItem
        // starts the same way but has the rule nudgeAndTransform, so it does not come here.
        const QString name = item->objectName();
        if (name.startsWith("rigActionsSwitch")) {
            if (window.checkRigSwitchModeMenu(item)) return ok;
            // On the Rig page checkRigSwitchModeMenu can refuse only the Test item, which is why
            // the second message speaks of testing.
            return mode != engine_state::MAIN_MODE_BODY_PART ? QString("Only on the Rig page.")
                                                   : QString("The rig can be tested once its bones weight regions.");
        }
        if (name.startsWith("rigActions")) {
            if (window.checkRigBoneMenu(item)) return ok;
            // In Bone mode checkRigBoneMenu can refuse only the weighting item, and then for want
            // of a selected bone.
            return mode != engine_state::MAIN_MODE_BODY_PART || boneEditMode != 2 ? QString("Only on the Rig page in Bone mode.")
                                                                        : QString("Select a bone first.");
        }
        // The three knot items are what is left here. Paste is judged apart from copy and cut, so
        // it has a message of its own.
        if (window.checkAnimationClipboardMenuStates(item)) return ok;
        if (!animating) return onAnimatePage;
        return name == "animatePasteKnotsItem" ? QString("Copy or cut knots in the timeline first.")
                                               : QString("Select knots in the timeline first.");
    }
    case itemRule::playback: {
        if (!animating) return onAnimatePage;
        const std::string name = item->objectName().toStdString();
        // Play/Stop has to stay available during playback, or the menu could not stop it, and the
        // two jumps are allowed as well. That leaves the two step items as the ones that need
        // playback stopped.
        const bool whilePlaying = name == "animateActionsPlayStartStopItem" || name == "animateActionsJumpStartItem" ||
                                  name == "animateActionsJumpEndItem";
        return playing && !whilePlaying ? kStopPlayback : ok;
    }
    case itemRule::loopTools:
        if (const QString refusal = whileStopped(); !refusal.isEmpty()) return refusal;
        // Both loop items are refused while the analysis is on, the analysis item itself included.
        return canvas->getAnimationAnalysisOn() ? QString("Turn the loop analysis off first.") : ok;
    case itemRule::animationStopped:
        return whileStopped();
    case itemRule::rigModeOnly:
        return mode == engine_state::MAIN_MODE_BODY_PART ? ok : QString("Only on the Rig page.");
    case itemRule::animateModeOnly:
        return animating ? ok : onAnimatePage;
    case itemRule::nudgeAndTransform: {
        // In Region mode the Rig page allows all eight items of the row. The Animate page takes
        // five of them, the four nudges and the switch of the transform tool, and only in the
        // canvas's bones mode. Move Back, for example, is answered there with "Only on the Rig
        // page."
        if (mode == engine_state::MAIN_MODE_BODY_PART) return boneEditMode == 1 ? ok : QString("Only in Region mode.");
        if (!animating) return "Only on the Rig and Animate pages.";
        const std::string name = item->objectName().toStdString();
        const bool nudgeOrSwitch = name.starts_with("rigActionsNudge") || name == "rigActionsSwitchTransformItem";
        if (!nudgeOrSwitch) return "Only on the Rig page.";
        return rigMode == rigModes::kBones ? ok : QString("Only in the canvas's bones mode.");
    }
    case itemRule::removeSelectedKnots:
        if (const QString refusal = whileStopped(); !refusal.isEmpty()) return refusal;
        // The selection is asked for last, so the wrong page or running playback is named before a
        // lack of selected knots.
        return window.getTimelineView()->getKnotHolderView()->hasSelectedKnots() ? ok
                                                                      : QString("Select knots in the timeline first.");
    case itemRule::always:
        return ok;
    case itemRule::never:
        // The Revert item's.
        return "Not available: Restore Previous… goes back to a checkpoint the project saved.";
    }
    // Reached only by a rule that has no case above.
    return ok;
}

} // namespace

bool MainWindowController::validateMenuItem(const QAction* item) const
{
    // A null item counts as refused. It has to be tested first, because refusalOf reads the item's
    // name.
    return item && refusalOf(*this, item, hasPoseableRig()).isEmpty();
}

void MainWindowController::installMenuValidation(QMenu* menu)
{
    // Shown as allowed while the menu is open; between openings every item stays enabled so its
    // shortcut reaches it, and the rules are checked when it fires.
    menu->setToolTipsVisible(true);
    // The actions are read at each opening, so items added to the menu after this call are covered
    // too. Edit and Animate get this installed twice; the second pass finds the same answers and
    // changes nothing more.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* item : menu->actions()) {
            // A submenu's entry is left enabled. Its items are judged when the submenu itself
            // opens, which is why each submenu needs its own call of this method.
            if (item->isSeparator() || item->menu()) continue;
            // A disabled item says why in its tip.
            const QString refusal = refusalOf(*this, item, hasPoseableRig());
            // Set for allowed items as well, so that the reason of an earlier refusal does not
            // linger as their tip.
            item->setToolTip(refusal);
            item->setEnabled(refusal.isEmpty());
        }
    });
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        // Qt does not fire the shortcut of a disabled action. An item left disabled here would
        // stay silent on its shortcut instead of running or explaining itself.
        for (QAction* item : menu->actions())
            item->setEnabled(true);
    });
}

QAction* MainWindowController::getMenuItem(const QString& name) const
{
    // Searches below the menu bar at every depth, so items in submenus are found too, provided
    // their menu descends from the menu bar. Object names have to be unique across the menus, or
    // the wrong item may come back. An unknown name gives null.
    return menuBar()->findChild<QAction*>(name);
}

void MainWindowController::createProjectMenus()
{
    // The object name, not the title, ties an item to its rule in kItemRows and to getMenuItem. A
    // title can be reworded freely, but a changed name needs a matching change in the table and in
    // the lookups.
    const auto addItem = [this](QMenu* menu, const char* name, const QString& title, const QKeySequence& shortcut,
                                void (MainWindowController::*command)()) {
        QAction* item = menu->addAction(title);
        item->setObjectName(name);
        item->setShortcut(shortcut);
        runWhenAllowed(this, item, [this, command] { (this->*command)(); });
        return item;
    };

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("fileMenu");
    addItem(file, "createNewDocItem", "New Project…", QKeySequence::New, &MainWindowController::newDocument);
    addItem(file, "openDocItem", "Open…", QKeySequence::Open, &MainWindowController::openDocument);
    file->addSeparator();
    addItem(file, "saveDocItem", "Save", QKeySequence::Save, &MainWindowController::saveDocument);
    addItem(file, "saveAsDocItem", "Save As…", QKeySequence("Ctrl+Shift+S"), &MainWindowController::saveDocumentAs);
    addItem(file, "restorePreviousItem", "Restore Previous…", QKeySequence(), &MainWindowController::restorePrevious);
    // Held off by its rule, which says what to use instead; it runs nothing.
    file->addAction("Revert to Saved")->setObjectName("revertItem");
    file->addSeparator();
    addItem(file, "exportItem", "Export…", QKeySequence("Ctrl+E"), &MainWindowController::exportProject);
    file->addSeparator();
    QAction* quit = file->addAction("Quit");
    quit->setObjectName("quitItem");
    quit->setShortcut(QKeySequence::Quit);
    // From a tool window in front as well; a modal window still holds it off.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // Quit goes straight to close() and not through runWhenAllowed, so when it comes from the
    // shortcut it is the window's close event that can still refuse.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    installMenuValidation(file);

    QMenu* edit = menuBar()->addMenu("&Edit");
    // createAdditionalMenus finds this menu by its name and appends Delete and the mode items to
    // it.
    edit->setObjectName("editMenu");
    addItem(edit, "undoMenuItem", "Undo", QKeySequence::Undo, &MainWindowController::myUndo);
    addItem(edit, "redoMenuItem", "Redo", QKeySequence("Ctrl+Shift+Z"), &MainWindowController::myRedo);
    edit->addSeparator();
    addItem(edit, "preferencesItem", "Preferences…", QKeySequence("Ctrl+,"), &MainWindowController::openPreferences);
    installMenuValidation(edit);

    // Help has no installMenuValidation, so opening it does not disable anything. Show Shortcuts
    // is still checked when it fires, while About is connected directly and runs unchecked.
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("helpMenu");
    addItem(help, "helpActionsShowShortcut", "Show Shortcuts", QKeySequence(), &MainWindowController::menuShowShortcuts);
    // The window title is read once, while the menu is built, so it has to be set before this
    // runs; a later change does not reach the item.
    QAction* about = help->addAction(QString("About %1").arg(windowTitle()));
    about->setObjectName("aboutItem");
    connect(about, &QAction::triggered, this, [] {
        if (AppDelegate* delegate = getAppDelegate()) delegate->aboutAction();
    });
}

namespace {

using command = void (MainWindowController::*)();

// One item of a menu: no title makes a separator. A command of a window other than the main
// window's own is run instead of an action.
struct menuEntry {
    // An entry with a title needs action or run. With both set run wins, and with neither the item
    // would call through a null member pointer when chosen.
    const char* title = nullptr;
    const char* keys = "";
    const char* outlet = "";
    command action = nullptr;
    // A plain function pointer, so a lambda given here cannot capture anything and has to fetch
    // what it needs when it runs.
    void (*run)() = nullptr;
};

// Appends in the order of the list, so several calls for one menu, with submenus added in between,
// build it up from top to bottom.
void addMenuEntries(MainWindowController* window, QMenu* menu, std::initializer_list<menuEntry> entries)
{
    for (const menuEntry& entry : entries) {
        if (!entry.title) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(entry.title);
        item->setObjectName(entry.outlet);
        // Portable text is read the same way whatever the language of the system, which suits keys
        // written into the code.
        item->setShortcut(QKeySequence(entry.keys, QKeySequence::PortableText));
        // Shortcuts of the window's menus work in every page of the window.
        item->setShortcutContext(Qt::WindowShortcut);
        // Copied out of the entry because the list lasts just for this call, while the lambda
        // lives as long as the item's connection.
        const command action = entry.action;
        void (*run)() = entry.run;
        runWhenAllowed(window, item, [window, action, run] {
            if (run)
                run();
            else
                (window->*action)();
        });
    }
    window->installMenuValidation(menu);
}

// Marks the items as one radio group, the first marked.
void makeRadioGroup(QObject* owner, std::initializer_list<QAction*> items, QAction* marked)
{
    // The owner deletes the group. Since it is exclusive, choosing an item moves the mark before
    // the command has been allowed or has run, which is why a refusal has to put the marks back.
    auto* group = new QActionGroup(owner);
    group->setExclusive(true);
    for (QAction* item : items) {
        // The items are used without a null test, so a menu must be filled before getMenuItem is
        // asked for its items and their group is made.
        item->setCheckable(true);
        group->addAction(item);
    }
    if (marked) marked->setChecked(true);
}

void markOne(const std::vector<QAction*>& items, int index)
{
    // An index outside the list or a null item leaves the marks alone. Setting one mark is enough,
    // because the exclusive group clears the others. setChecked emits toggled and not triggered,
    // so marking an item does not run its command.
    if (index >= 0 && index < int(items.size()) && items[std::size_t(index)])
        items[std::size_t(index)]->setChecked(true);
}

} // namespace

void MainWindowController::createAdditionalMenus()
{
    using MW = MainWindowController;
    // createProjectMenus has to run first: the Edit menu here and the Help menu below are looked
    // up by name and used at once.
    QMenu* edit = menuBar()->findChild<QMenu*>("editMenu");
    edit->addSeparator();
    addMenuEntries(this, edit,
                   {{"Delete", "Del", "deleteItem", &MW::myDelete},
                    {},
                    {"Meshing", "Ctrl+1", "meshingItem", &MW::myModeMeshing},
                    {"Rig", "Ctrl+2", "rigItem", &MW::myModeRig},
                    {"Animate", "Ctrl+3", "animateItem", &MW::myModeAnimate}});
    // Meshing carries the mark until updateModeMenuStates sets it from the main mode.
    makeRadioGroup(this, {getMenuItem("meshingItem"), getMenuItem("rigItem"), getMenuItem("animateItem")},
                   getMenuItem("meshingItem"));

    // New menus are inserted in front of Help, so Help stays last: File, Edit, View, Rig, Animate,
    // Tools, Help.
    QAction* help = menuBar()->findChild<QMenu*>("helpMenu")->menuAction();
    const auto insertMenu = [&](const char* title, const char* name) {
        // The parent is given here because inserting a menu into the bar does not transfer
        // ownership. getMenuItem needs it too, as it searches the menu bar's descendants.
        auto* menu = new QMenu(title, menuBar());
        menu->setObjectName(name);
        menuBar()->insertMenu(help, menu);
        return menu;
    };

    QMenu* view = insertMenu("View", "viewActionsMenu");
    addMenuEntries(this, view,
                   {{"Zoom In", "Ctrl+=", "viewZoomInItem", &MW::myViewMenuZoomIn},
                    {"Zoom Out", "Ctrl+-", "viewZoomOutItem", &MW::myViewMenuZoomOut},
                    {"Frame All", "Ctrl+0", "viewFrameAllItem", &MW::myViewMenuFrameAll}});

    // An upper-case key letter carries Shift, as the letter is typed.
    QMenu* rig = insertMenu("Rig", "rigActionsMenu");
    // The nudges and Cycle Transform Mode serve the Animate page as well, although they are in
    // this menu; their rule tells the two pages apart.
    addMenuEntries(
        this, rig,
        {{"Rig Region", "Alt+4", "rigActionsSwitchRegionItem", &MW::myRigMenuSwitchRegion},
         {"Rig Bone", "Alt+5", "rigActionsSwitchBoneItem", &MW::myRigMenuSwitchBone},
         {"Rig Test", "Alt+6", "rigActionsSwitchTestItem", &MW::myRigMenuSwitchTest},
         {},
         {"Nudge Down", "Shift+Down", "rigActionsNudgeDownItem", &MW::myRigMenuNudgeDown},
         {"Nudge Up", "Shift+Up", "rigActionsNudgeUpItem", &MW::myRigMenuNudgeUp},
         {"Nudge Left", "Shift+Left", "rigActionsNudgeLeftItem", &MW::myRigMenuNudgeLeft},
         {"Nudge Right", "Shift+Right", "rigActionsNudgeRightItem", &MW::myRigMenuNudgeRight},
         {"Transform", "Alt+Shift+T", "rigActionsTransformItem", &MW::myRigMenuTransform},
         {"Cycle Transform Mode", "Alt+A", "rigActionsSwitchTransformItem", &MW::myRigMenuSwitchTransform},
         {"Move Front", "Shift+PgDown", "rigActionsMoveFrontItem", &MW::myRigMenuMoveFront},
         {"Move Back", "Shift+PgUp", "rigActionsMoveBackItem", &MW::myRigMenuMoveBack},
         {},
         {"Bone Create", "Alt+C", "rigActionsCreateBoneItem", &MW::myRigMenuCreateBone},
         {"Bone Select", "Alt+S", "rigActionsSelectBoneItem", &MW::myRigMenuSelectBone},
         {"Bone Weighting", "Alt+W", "rigActionsWeightBoneItem", &MW::myRigMenuWeightBone},
         {},
         {"Insert Overlay Reference Image", "", "rigOverlayImageItem", &MW::myRigMenuOverlayReference},
         {"Swap Image Preview", "", "rigSwapImageItem", &MW::myRigMenuSwapImage},
         {},
         {"Import and Transfer from external Rig", "", "rigTransferItem", &MW::myRigMenuTransfer},
         {"Bones to Affected Regions Table", "", "rigBonesDebugItem", &MW::myRigMenuDebugBones},
         {"Skin Swap Setup", "", "rigActionsSkinSwapItem", &MW::myMenuSkinSwap}});
    makeRadioGroup(this,
                   {getMenuItem("rigActionsSwitchRegionItem"), getMenuItem("rigActionsSwitchBoneItem"),
                    getMenuItem("rigActionsSwitchTestItem")},
                   getMenuItem("rigActionsSwitchRegionItem"));
    // Bone Select, the middle item, starts with the mark, until updateRigMenuStates reads the
    // segmented control.
    makeRadioGroup(this,
                   {getMenuItem("rigActionsCreateBoneItem"), getMenuItem("rigActionsSelectBoneItem"),
                    getMenuItem("rigActionsWeightBoneItem")},
                   getMenuItem("rigActionsSelectBoneItem"));

    QMenu* animate = insertMenu("Animate", "animateActionsMenu");
    // Entries with a null action run a free function or a lambda instead. The lambdas ask for the
    // application's hosts when the item is chosen, so the hosts need not exist while the menu is
    // being built.
    addMenuEntries(
        this, animate,
        {{"Step Forward", ".", "animateActionsPlayForwardItem", &MW::myAnimMenuPlayStepForward},
         {"Step Backward", ",", "animateActionsPlayBackwardItem", &MW::myAnimMenuPlayStepBackward},
         {"Play/Stop", "Shift+Space", "animateActionsPlayStartStopItem", &MW::myAnimMenuPlayStepPlayStop},
         {"Jump to Start", "Shift+,", "animateActionsJumpStartItem", &MW::myAnimMenuJumpStart},
         {"Jump to End", "Shift+.", "animateActionsJumpEndItem", &MW::myAnimMenuJumpEnd},
         {"Jump to Next Keyframe", "Alt+.", "animateActionsNextKeyFrameItem",
          &MW::myAnimMenuJumpNextKeyFrame},
         {"Jump to Previous Keyframe", "Alt+,", "animateActionsPrevKeyFrameItem",
          &MW::myAnimMenuJumpPrevKeyFrame},
         {"Add ALL Motors with Keyframes at the current time to Timeline", "",
          "animateActionsAddCurKeyFrameKnotsItem", &MW::myAnimMenuAddCurKeyFrameKnots},
         {},
         {"Animation Loop Analysis", "Alt+Shift+L", "animateActionsLoopAnalysisItem",
          &MW::myAnimMenuLoopAnalysis},
         {"Loop and Convert to FK", "", "animateActionsLoopItem", nullptr,
          [] { openAnimLoopWindow(applicationAnimateHost()); }},
         {"Animation Preview", "", "animateAnimPreviewItem", &MW::myAnimMenuPreview},
         {"Draw Guides", "", "animateAnimGuideCanvasItem", &MW::myAnimGuideCanvas},
         {"Set Anchor Point", "", "animateAnimAnchorPointItem", &MW::myAnimAnchorPoint},
         {"Vertex Mesh Attachments", "", "animateAnimVertexAttachItem", &MW::myAnimVertexMeshAttach},
         {"Lighting and Normal Map Preview", "", "animateAnimLightingItem", nullptr,
          [] { openLightingWindow(applicationAnimateHost()); }},
         {"Animation Rig Layout Graph", "", "animateAnimRigLayoutItem", nullptr, &openAnimLayoutTool},
         {"Animate Region Ordering/Event Triggers", "", "animateAnimLayerOrderItem", nullptr,
          &openAnimLayerOrderTool},
         {"Pose Capture Library", "", "animatePoseCaptureItem", nullptr, &openPoseCaptureWindow},
         {"Capture Animation", "", "animateAnimCaptureItem", nullptr, &openAnimCaptureWindow},
         {},
         {"Copy Animation Knots", "Ctrl+C", "animateCopyKnotsItem", &MW::myAnimMenuCopyKnots},
         {"Cut Animation Knots", "Ctrl+X", "animateCutKnotsItem", &MW::myAnimMenuCutKnots},
         {"Paste Animation Knots", "Ctrl+V", "animatePasteKnotsItem", &MW::myAnimMenuPasteKnots},
         {"Remove All Motor Animation Knots in Range", "", "animateRemoveAllKnotsRange", nullptr,
          [] { removeAllMotorKnotsInRange(applicationAnimateHost(), applicationMotorHosts()); }},
         {"Select Animation Knots on the Current Frame", "Shift+K", "animateKnotsSelectCurTime",
          &MW::myAnimMenuKnotsSelectCurTime},
         {"Copy values of Selected Motor", "Ctrl+Shift+D", "animateCopySelectedMotor",
          &MW::myAnimMenuCopySelectedMotor},
         {"Paste values of Selected Motor", "Ctrl+Shift+A", "animatePasteSelectedMotor",
          &MW::myAnimMenuPasteSelectedMotor}});
    // Added between the two lists for the Animate menu, which puts the submenu below the paste
    // items and above Remove Selected Knots.
    QMenu* effects = animate->addMenu("Motors/Swaps/Effects");
    effects->setObjectName("animateEffectsMenu");
    // Skin Swap here runs the same command as Skin Swap Setup in the Rig menu, but under a name of
    // its own, so that each follows the rule of its page.
    addMenuEntries(
        this, effects,
        {{"Skin Swap", "", "animateSkinSwapItem", &MW::myMenuSkinSwap},
         {"Animation Controllers", "", "animateAnimControllerItem", &MW::myAnimController},
         {"Region Node Execution Graph", "", "animateAnimRegionNodeItem", nullptr, &showAnimRegionNodeTool},
         {"Flow: Advanced Particle FX", "", "animateAnimParticlesToolItem", nullptr, &showAnimParticlesTool},
         {"Animation Compositor", "", "animateAnimComposeToolItem", &MW::myAnimComposeTool},
         {"Apply Bone Tracking", "", "animateTrackBone", nullptr, &openTrackBoneDialog},
         {"Fix Bone Chain to Curve", "Shift+F", "animateFixBoneChain", &MW::myAnimMenuFixBoneChain},
         {"Fix Invalid Bone Motors", "", "animateAnimFixInvalidBoneMotorsItem", &MW::myAnimFixInvalidBoneMotors}});
    // Continues the Animate menu below the submenu. The empty entry at the end is the separator in
    // front of the Motion Enhance submenu, which is added next.
    addMenuEntries(
        this, animate,
        {{},
         {"Remove Selected Knots", "Backspace", "animateActionsRemoveSelectedKnotsItem",
          &MW::myAnimMenuRemoveSelectedKnots},
         {},
         {"Start Mouse Tracking Record", "", "animateMouseRecord", &MW::myAnimMenuMouseRecord},
         {},
         {"Select Bone Children", "Ctrl+M", "animateChildrenSelect", &MW::myAnimMenuChildrenSelect},
         {"Select Bone Next Parent", "Shift+N", "animateParentSelect", &MW::myAnimMenuParentSelect},
         {},
         {"Sound Asset Manager", "", "animateAnimSoundAssetItem", nullptr,
          [] { openSoundAssetWindow(applicationAnimateHost()); }},
         {"Add Sound to Animation Knots Timeline", "", "animateAnimSoundKnotsItem",
          &MW::myAnimMenuSoundKnots},
         {}});
    // A menuEntry has no field for a check mark, so the item is made checkable here and starts
    // from the engine's setting; myAnimMenuPreview keeps the two equal afterwards.
    getMenuItem("animateAnimPreviewItem")->setCheckable(true);
    getMenuItem("animateAnimPreviewItem")->setChecked(engine_state::getAnimPreview());
    createMotionEnhanceMenu(animate);

    QMenu* tools = insertMenu("Tools", "toolActionsMenu");
    // The items of this menu belong to different pages, so no single page enables them all: the
    // texture tools need Meshing, the region tools Rig, and the sprite dimensions Animate.
    addMenuEntries(
        this, tools,
        {{"Create Texture Regions from Layout JSON...", "", "toolActionsMeshPSDCreate", &MW::myToolsMenuMeshPSDCreate},
         {"Create Rig Regions from Photoshop PSD File...", "", "toolActionsRigDirectPSDCreate",
          &MW::myToolsMenuMeshDirectPSDCreate},
         {"Setup Rig Regions from Layout JSON...", "", "toolActionsRigPSDCreate", &MW::myToolsMenuRigPSDCreate},
         {"Sync Mesh to Rig Regions", "", "toolActionsSyncMeshToRig", &MW::myToolsMenuSyncMeshToRig},
         {"Determine Sprite Swap Dimensions", "", "toolActionsSpriteDimensions",
          &MW::myToolsMenuAnimateSpriteDimensions},
         {"Run Image Packer", "", "toolActionsMeshImagerPacker", &MW::myToolsMenuMeshImagerPacker},
         {},
         {"Move Region with its Picture", "", "toolActionsMoveRegionPicture", &MW::myToolsMenuMoveRegionPicture},
         {"Texture Grid Window", "", "toolActionsTextureGridWindow", &MW::myToolsMenuTextureGridWindow},
         {"Regions List Window", "", "toolActionsRegionsListWindow", &MW::myToolsMenuRegionsListWindow},
         {},
         {"Spine to Tarvick Project Convert", "", "toolActionsSPConvert", &MW::myToolsMenuSPConvert}});
}

void MainWindowController::createMotionEnhanceMenu(QMenu* animate)
{
    // One item per forward bone motor, in the order of the process's list.
    QMenu* enhance = animate->addMenu("Motion Enhance");
    enhance->setObjectName("animateMotionEnhanceMenu");
    enhance->menuAction()->setObjectName("animateMotionEnhanceItem");
    // The list is fetched again when an item is chosen, and the item stands for a position in it,
    // not for a motor. getForwardBoneMotors therefore has to give the same order both times.
    const auto motors = meshBoneUtil::getForwardBoneMotors();
    for (std::size_t i = 0; i < motors.size(); ++i) {
        QAction* item = enhance->addAction(QString::fromStdString(motors[i]->getDisplayName()));
        // The name is the prefix followed by the index, so the first item is
        // animateMotionEnhanceMotor0. refusalOf recognises the items by this prefix.
        item->setObjectName(QString("%1%2").arg(kMotionEnhanceItemPrefix).arg(i));
        runWhenAllowed(this, item, [this, item] { myAnimMotionEnhanceMotor(item); });
        // Appended without clearing the list first, so positions match the motors only if the menu
        // is built once. Items from a second run would get indexes past the last motor, and their
        // command would return without doing anything.
        menuMotionEnhanceList.push_back(item);
    }
    installMenuValidation(enhance);
}

QString MainWindowController::exportRefusal() const
{
    // An empty answer means that export may go ahead; otherwise the first obstacle is given, in
    // the order open edit, playback, unusable rig. exportItem has the rule always, so these
    // reasons do not disable it in the menu.
    if (rigModes::isEditMode(rig_render_view->getRigMode())) return kFinishEdit;
    if (rig_render_view->getShouldPlayback()) return kStopPlayback;
    return hasPoseableRig() ? QString() : "Export needs a rig with regions and bones: " + kDrawRigFirst;
}

bool MainWindowController::checkMyDelete() const
{
    // Delete needs the Rig page and a selection of the kind being edited: a region in mode 1, a
    // bone in mode 2. In the test mode the answer is false whatever is selected. Index 0 is a
    // valid region, hence the comparison with >= 0.
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_BODY_PART) return false;
    const int32_t boneEditMode = engine_state::getBoneEditMode();
    return (boneEditMode == 1 && bone_render_view->getSelectTriDataIndex() >= 0) ||
           (boneEditMode == 2 && bone_render_view->getSelectedBoneRender());
}

bool MainWindowController::checkRigBoneMenu(const QAction* item) const
{
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_BODY_PART || engine_state::getBoneEditMode() != 2) return false;
    // Creating and selecting bones need Bone mode alone; weighting needs a selected bone as well.
    if (item->objectName() == "rigActionsWeightBoneItem") return bone_render_view->getSelectedBoneRender();
    return true;
}

bool MainWindowController::checkRigSwitchModeMenu(const QAction* item) const
{
    // Region and Bone need just the Rig page. Test also follows segment 2 of the control, so the
    // menu does not offer what the button has disabled, and without a control it is refused.
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_BODY_PART) return false;
    if (item->objectName() == "rigActionsSwitchTestItem")
        return boneModeSegmentControl && boneModeSegmentControl->isEnabledForSegment(2);
    return true;
}

bool MainWindowController::checkAnimationClipboardMenuStates(const QAction* item) const
{
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) return false;
    const KnotEditorHolderView* keys = timeline_view->getKnotHolderView();
    // Copy and cut share one answer from the knot view, so paste is the one name singled out.
    return item->objectName() == "animatePasteKnotsItem" ? keys->canDoPaste() : keys->canDoCopyAndCut();
}

void MainWindowController::explainRefusedMenuItem(QAction* item)
{
    // Choosing a checkable item moves its mark before the rule is checked. A refused command
    // changes nothing, so the three groups are set back to the state the window is really in.
    updateModeMenuStates();
    updateRigMenuStates();
    updateRigSwitchMenuStates();
    // Works on a copy, because remove() changes the string in place. The "&" that marks a menu's
    // access key would otherwise show up in the message.
    const QString title = QString(item->text()).remove('&');
    tellUser("\"" + title + "\": " + refusalOf(*this, item, hasPoseableRig()));
}

void MainWindowController::updateModeMenuStates()
{
    // The main mode serves as the index, so the items have to stand in the order of the mode
    // numbers. A mode outside 0 to 2 leaves the marks as they are.
    markOne({getMenuItem("meshingItem"), getMenuItem("rigItem"), getMenuItem("animateItem")}, engine_state::getMainMode());
    updateMainModeButtons();
}

void MainWindowController::updateRigMenuStates()
{
    // Without a control the marks stay as they are. The list follows the numbers that the Rig
    // menu's commands pass to chooseSegment: 0 creates, 1 selects and 2 weights.
    if (boneEditSegmentControl)
        markOne({getMenuItem("rigActionsCreateBoneItem"), getMenuItem("rigActionsSelectBoneItem"),
                 getMenuItem("rigActionsWeightBoneItem")},
                boneEditSegmentControl->selectedSegment());
}

void MainWindowController::updateRigSwitchMenuStates()
{
    // The index is the selected segment, counted from 0 as region, bone and test. The bone edit
    // mode would not do here, since it counts the same three from 1.
    if (boneModeSegmentControl)
        markOne({getMenuItem("rigActionsSwitchRegionItem"), getMenuItem("rigActionsSwitchBoneItem"),
                 getMenuItem("rigActionsSwitchTestItem")},
                boneModeSegmentControl->selectedSegment());
}
