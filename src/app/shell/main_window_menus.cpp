// The main window's project menus and the rules that enable every menu item.

#include "app/shell/main_window_controller.h"

#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "document/undo_snapshots.h"
#include "state/drovane_utilities.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

namespace DU = DrovaneUtilities;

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
    {{"toolActionsMeshPSDCreate", "toolActionsMeshImagerPacker"}, itemRule::meshTools},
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
    {{"animateAnimAnchorPointItem", "animateAnimVertexAttachItem"}, itemRule::animationStopped},
    {{"animateAnimGuideCanvasItem"}, itemRule::never},
    {{"animateActionsRemoveSelectedKnotsItem"}, itemRule::removeSelectedKnots},
    {{"animateMouseRecord"}, itemRule::animateModeOnly},
    {{"exportItem"}, itemRule::always},
    {{"revertItem"}, itemRule::never},
};

itemRule ruleOf(const QString& name)
{
    const std::string item = name.toStdString();
    for (const itemRow& row : kItemRows)
        if (std::find(row.items.begin(), row.items.end(), item) != row.items.end()) return row.rule;
    return itemRule::always;
}

} // namespace

bool MainWindowController::validateMenuItem(const QAction* item) const
{
    if (!allow_menus || busy || !item) return false;
    const int32_t mode = DU::getMainMode();
    const int32_t boneEditMode = DU::getBoneEditMode();
    const int32_t rigMode = rig_render_view->getRigMode();
    const bool editSubMode = rigModes::isEditMode(rigMode);
    const bool playing = rig_render_view->getShouldPlayback();
    const bool animating = mode == DU::MAIN_MODE_FULL_BODY;
    const bool animationStopped = animating && !playing;

    if (std::find(menuMotionEnhanceList.begin(), menuMotionEnhanceList.end(), item) != menuMotionEnhanceList.end())
        return animationStopped;

    const bool stillAnimation = !editSubMode && !playing;
    // What the mode lets a command do: anything while meshing (the meshing canvas's remesh,
    // sculpt and polygon modes will hold undo off; that canvas is not in the window yet),
    // nothing while a rig is tested, and what the caller says while animating; a mode that does
    // not exist answers otherModes.
    const auto byMode = [&](bool whileAnimating, bool otherModes) {
        switch (mode) {
        case DU::MAIN_MODE_TEXTURE:
            return true;
        case DU::MAIN_MODE_BODY_PART:
            return boneEditMode != 3;
        case DU::MAIN_MODE_FULL_BODY:
            return whileAnimating;
        default:
            return otherModes;
        }
    };

    switch (ruleOf(item->objectName())) {
    case itemRule::undo:
        return DU::hasUndoState(mode) && byMode(stillAnimation, true);
    case itemRule::redo:
        // The path and warp edits leave redo on.
        return DU::hasRedoState(mode) && byMode(rigMode != rigModes::kDeformEdit && !playing, true);
    case itemRule::openSaveRestore:
        return byMode(stillAnimation, false);
    case itemRule::save:
        return !DU::getProjectPath().empty() && byMode(stillAnimation, false);
    case itemRule::createNew:
        return mode == DU::MAIN_MODE_TEXTURE || mode == DU::MAIN_MODE_BODY_PART || stillAnimation;
    case itemRule::remove:
        // Deleting in the rig-building mode is decided by the rig menu's check.
        return mode != DU::MAIN_MODE_TEXTURE && mode != DU::MAIN_MODE_BODY_PART && mode != DU::MAIN_MODE_FULL_BODY;
    case itemRule::modeSwitch:
        return !editSubMode;
    case itemRule::animateMode:
        return !editSubMode && hasPoseableRig();
    case itemRule::meshTools:
        return mode == DU::MAIN_MODE_TEXTURE;
    case itemRule::regionRigTools:
        return mode == DU::MAIN_MODE_BODY_PART && boneEditMode == 1;
    case itemRule::boneRigTools:
        return mode == DU::MAIN_MODE_BODY_PART && boneEditMode == 2;
    case itemRule::byMenuChecks:
        // Decided by the checks of the rig and animate menus, which come with those menus.
        return false;
    case itemRule::playback: {
        if (!animating) return false;
        const std::string name = item->objectName().toStdString();
        return !playing || name == "animateActionsPlayStartStopItem" || name == "animateActionsJumpStartItem" ||
               name == "animateActionsJumpEndItem";
    }
    case itemRule::loopTools:
        // The canvas's loop analysis is not running while no analysis exists.
        return animationStopped;
    case itemRule::animationStopped:
        return animationStopped;
    case itemRule::rigModeOnly:
        return mode == DU::MAIN_MODE_BODY_PART;
    case itemRule::animateModeOnly:
        return animating;
    case itemRule::nudgeAndTransform: {
        if (mode == DU::MAIN_MODE_BODY_PART) return boneEditMode == 1;
        if (!animating) return false;
        const std::string name = item->objectName().toStdString();
        const bool nudgeOrSwitch = name.starts_with("rigActionsNudge") || name == "rigActionsSwitchTransformItem";
        return nudgeOrSwitch && rigMode == rigModes::kBones;
    }
    case itemRule::removeSelectedKnots:
        // No knot can be selected while the knot editor is not in the window.
        return false;
    case itemRule::always:
        return true;
    case itemRule::never:
        return false;
    }
    return true;
}

void MainWindowController::installMenuValidation(QMenu* menu)
{
    // Shown as allowed while the menu is open; between openings every item stays enabled so
    // its shortcut reaches it, and the rules are checked when it fires.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && !item->menu()) item->setEnabled(validateMenuItem(item));
    });
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction* item : menu->actions())
            item->setEnabled(true);
    });
}

QAction* MainWindowController::getMenuItem(const QString& name) const
{
    return menuBar()->findChild<QAction*>(name);
}

void MainWindowController::createProjectMenus()
{
    const auto addItem = [this](QMenu* menu, const char* name, const QString& title, const QKeySequence& shortcut,
                                void (MainWindowController::*command)()) {
        QAction* item = menu->addAction(title);
        item->setObjectName(name);
        item->setShortcut(shortcut);
        connect(item, &QAction::triggered, this, [this, item, command] {
            if (validateMenuItem(item)) (this->*command)();
        });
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
    file->addSeparator();
    QAction* quit = file->addAction("Quit");
    quit->setObjectName("quitItem");
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    installMenuValidation(file);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("editMenu");
    addItem(edit, "undoMenuItem", "Undo", QKeySequence::Undo, &MainWindowController::myUndo);
    addItem(edit, "redoMenuItem", "Redo", QKeySequence("Ctrl+Shift+Z"), &MainWindowController::myRedo);
    edit->addSeparator();
    addItem(edit, "preferencesItem", "Preferences…", QKeySequence("Ctrl+,"), &MainWindowController::openPreferences);
    installMenuValidation(edit);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("helpMenu");
    QAction* about = help->addAction(QString("About %1").arg(windowTitle()));
    about->setObjectName("aboutItem");
    connect(about, &QAction::triggered, this, [] {
        if (AppDelegate* delegate = getAppDelegate()) delegate->aboutAction();
    });
}
