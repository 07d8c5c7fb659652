// The commands of the main window's View, Rig, Animate and Tools menus and of its mode items.

#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_anim_analysis.h"
#include "app/canvas/anchor_point_window.h"
#include "app/canvas/guide_canvas_dialog.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/panels/nano_anim_ui.h"
#include "app/canvas/panels/shortcut_tips.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/segmented_control.h"
#include "app/motors/anim_loop_motor_window.h"
#include "app/motors/motion_enhance_dialog.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_mode_popover.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/motor_hosts_adapter.h"
#include "app/shell/window_hosts.h"
#include "document/app_preferences.h"
#include "document/ui_bridge_edits.h"
#include "document/engine_values.h"
#include "foundation/string_util.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_region.h"
#include "motors/forward_bone_motors.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/motor_install.h"
#include "motors/scene/sound_motor.h"
#include "motors/scene/sound_motor_manager.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/key_frame_navigation.h"
#include "state/knot_editing.h"
#include "state/motion_tools.h"

#include <QAction>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

namespace engine_state = tvk::engine_state;

// The auto loop looks for loops starting in the first 70% of the range.
constexpr float kAutoLoopFraction = 0.7f;

// Shows a message that needs no decision, so runAlert's answer is dropped. Commands that have to
// know which button was chosen fill in a request of their own instead.
void sheet(tvk::ui_bridge::alertStyle style, const std::string& message, const std::string& informativeText)
{
    tvk::ui_bridge::alertRequest request;
    request.style = style;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {"OK"};
    tvk::ui_bridge::runAlert(request);
}

// The typed record speed within 0.1 … 10; text that is no number counts as 0.
float recordSpeedFromText(std::string text)
{
    // Trimmed first so that the number test sees no surrounding blanks. The clamp then decides the
    // ends: "25" gives 10, while "abc" counts as 0 and so ends at 0.1, which by the wording of the
    // prompt is the fastest speed.
    text = trimString(text);
    const float speed = isNumber(text) ? std::strtof(text.c_str(), nullptr) : 0.0f;
    return std::clamp(speed, 0.1f, 10.0f);
}

} // namespace

// Each page has a canvas of its own, and the main mode tells which one is to be zoomed. The zoom
// items have no row in the menu rules, so this can be reached in a mode that is none of the three
// pages; nothing is zoomed then.
void MainWindowController::zoomCanvasOfMode(float factor)
{
    switch (engine_state::getMainMode()) {
    case engine_state::MAIN_MODE_TEXTURE:
        texture_render_view->zoomCamera(factor);
        break;
    case engine_state::MAIN_MODE_BODY_PART:
        bone_render_view->zoomCamera(factor);
        break;
    case engine_state::MAIN_MODE_FULL_BODY:
        rig_render_view->zoomCamera(factor);
        break;
    default:
        break;
    }
}

void MainWindowController::myViewMenuZoomIn()
{
    // A factor above 1 zooms in and one below 1 zooms out; the choice of canvas is the same for
    // both.
    zoomCanvasOfMode(1.1f);
}

void MainWindowController::myViewMenuZoomOut()
{
    zoomCanvasOfMode(0.9f);
}

void MainWindowController::myViewMenuFrameAll()
{
    // The meshing canvas frames its whole picture, while the two canvases with a rig center on the
    // pose. The modes are told apart as in zoomCanvasOfMode, so a new page needs a branch in both
    // places.
    switch (engine_state::getMainMode()) {
    case engine_state::MAIN_MODE_TEXTURE:
        texture_render_view->frameWholePicture();
        break;
    case engine_state::MAIN_MODE_BODY_PART:
        bone_render_view->centerCameraOnPose();
        break;
    case engine_state::MAIN_MODE_FULL_BODY:
        rig_render_view->centerCameraOnPose();
        break;
    default:
        break;
    }
}

// Makes a menu item act like a click on a segment: the control is changed first and then handed to
// the handler, so the handler finds the new segment already selected. The window is the context of
// the queued call, which is dropped if the window is destroyed first.
void MainWindowController::chooseSegment(segmentedControl* control, int segment,
                                         void (MainWindowController::*handler)(segmentedControl*))
{
    // Queued, as a click's handler runs after the menu has closed.
    QTimer::singleShot(0, this, [this, control = QPointer<segmentedControl>(control), segment, handler] {
        // The QPointer turns null if the control is destroyed between the menu choice and the
        // queued call; the call then ends here.
        if (!control) return;
        control->setSelectedSegment(segment);
        (this->*handler)(control);
    });
}

void MainWindowController::myRigMenuSwitchRegion()
{
    // Segments 0, 1 and 2 stand for region, bone and test. updateRigSwitchMenuStates marks the
    // menu items by the same numbers, so the segments and its list have to change together.
    chooseSegment(boneModeSegmentControl, 0, &MainWindowController::boneModeSelect);
}

void MainWindowController::myRigMenuSwitchBone()
{
    chooseSegment(boneModeSegmentControl, 1, &MainWindowController::boneModeSelect);
}

void MainWindowController::myRigMenuSwitchTest()
{
    chooseSegment(boneModeSegmentControl, 2, &MainWindowController::boneModeSelect);
}

void MainWindowController::myRigMenuCreateBone()
{
    // Segments 0, 1 and 2 stand for creating, selecting and weighting bones, the order
    // updateRigMenuStates relies on as well.
    chooseSegment(boneEditSegmentControl, 0, &MainWindowController::boneEditMode);
}

void MainWindowController::myRigMenuSelectBone()
{
    chooseSegment(boneEditSegmentControl, 1, &MainWindowController::boneEditMode);
}

void MainWindowController::myRigMenuWeightBone()
{
    chooseSegment(boneEditSegmentControl, 2, &MainWindowController::boneEditMode);
}

// The direction arrives twice: as a vector for the Rig page and as four flags for the bone motor
// on the Animate page. Callers must keep the two in step; left, for example, is dx = -1 together
// with the left flag.
void MainWindowController::nudgeSelection(float dx, float dy, bool left, bool right, bool up, bool down)
{
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART) {
        // Only a moved region is nudged, as one undo step.
        if (bone_render_view->getTransformMode() != 1) return;
        // Pushed before the move so that the snapshot holds the state to go back to, and after the
        // transform mode check so that an ignored nudge leaves no undo step behind.
        engine_state::pushUndoState(engine_state::UNDO_RIG, false, true);
        const float step = engine_state::getNudgeStep();
        // The unit direction is scaled by the nudge step: with a step of 5, Nudge Left passes (-5,
        // 0).
        bone_render_view->nudgeTargetPackage(dx * step, dy * step, 3, b2Vec2(0.0f, 0.0f));
        return;
    }
    // While animating the selected bone motor is keyed, with no undo snapshot.
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) return;
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    if (!motor) return;
    // The nudge writes at the current time, so the canvas is told right afterwards to recompute
    // its cache.
    motor->nudgeGuiNode(left, right, up, down, float(engine_state::getCurrentTime()), 1.0f);
    rig_render_view->setRecomputeCache(true);
}

void MainWindowController::myRigMenuNudgeDown()
{
    // Down is negative y and up is positive y.
    nudgeSelection(0.0f, -1.0f, false, false, false, true);
}

void MainWindowController::myRigMenuNudgeUp()
{
    nudgeSelection(0.0f, 1.0f, false, false, true, false);
}

void MainWindowController::myRigMenuNudgeLeft()
{
    nudgeSelection(-1.0f, 0.0f, true, false, false, false);
}

void MainWindowController::myRigMenuNudgeRight()
{
    nudgeSelection(1.0f, 0.0f, false, true, false, false);
}

void MainWindowController::myRigMenuSwitchTransform()
{
    // The previous tool, from the first round to the last: scale, rotate, translate, scale...
    if (!region_tranform_segment) return;
    // Worked through, 2 goes to 1, 1 goes to 0 and 0 wraps to 2; an index below zero also lands on
    // 2. Unlike chooseSegment, this changes the control and calls its handler at once, without
    // queuing.
    const int segment = region_tranform_segment->selectedSegment();
    region_tranform_segment->setSelectedSegment(segment <= 0 ? 2 : segment - 1);
    transformBoneRegion(region_tranform_segment);
}

void MainWindowController::myAnimMenuChildrenSelect()
{
    rig_render_view->selectBoneAndChildren();
}

void MainWindowController::myAnimMenuParentSelect()
{
    rig_render_view->selectBoneNextParent();
}

void MainWindowController::myToolsMenuSyncMeshToRig()
{
    // Asks first because existing regions are re-created. runAlert answers with the position of
    // the chosen button, so anything but 0, the "Ok", leaves the rig alone. The text that
    // syncUpMeshingToRegions returns is shown to the user as the report.
    tvk::ui_bridge::alertRequest request;
    request.message = "Sync and Re-create Region Meshes";
    request.informativeText = "This will sync up and re-create Regions from Meshing based off matching names. It "
                              "will also attempt to re-weigh the new mesh regions. Continue?";
    request.buttons = {"Ok", "Cancel"};
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    tellUser(QString::fromStdString(bone_render_view->syncUpMeshingToRegions()));
}

void MainWindowController::myToolsMenuMoveRegionPicture()
{
    // The call both tests the selection and starts the move. When it returns false nothing is
    // waiting for a drag, and the alert tells what has to be selected.
    if (texture_render_view->startMoveRegionWithPicture())
        tellUser("Drag the region to its new place; its pixels move with it");
    else
        tvk::ui_bridge::showErrorAlert("Select one region to move", "The region is moved with its pixels of the picture.");
}

void MainWindowController::myToolsMenuTextureGridWindow()
{
    // Without an application delegate the command does nothing.
    if (AppDelegate* delegate = getAppDelegate()) delegate->showWindowTextureGrid();
}

void MainWindowController::myToolsMenuRegionsListWindow()
{
    if (AppDelegate* delegate = getAppDelegate()) delegate->showWindowRegionsList();
}

void MainWindowController::myAnimMenuPlayStepForward()
{
    // The playback commands go through the playback view's click handlers, so a menu choice takes
    // the same path as its buttons.
    playback_view->forwardClick();
}

void MainWindowController::myAnimMenuPlayStepBackward()
{
    playback_view->backwardClick();
}

void MainWindowController::myAnimMenuPlayStepPlayStop()
{
    playback_view->playClick();
}

void MainWindowController::myAnimMenuJumpStart()
{
    playback_view->backSkipClick();
}

void MainWindowController::myAnimMenuJumpEnd()
{
    playback_view->forwardSkipClick();
}

void MainWindowController::myAnimMenuJumpNextKeyFrame()
{
    // The search gets the current time, the direction (true is forward) and the rig mode, and its
    // result is used as the new time without further checks.
    playback_view->setTime(engine_state::jumpKeyFrame(engine_state::getCurrentTime(), true, rig_render_view->getRigMode()));
}

void MainWindowController::myAnimMenuJumpPrevKeyFrame()
{
    playback_view->setTime(engine_state::jumpKeyFrame(engine_state::getCurrentTime(), false, rig_render_view->getRigMode()));
}

void MainWindowController::myAnimMenuAddCurKeyFrameKnots()
{
    KnotEditorHolderView* keys = timeline_view->getKnotHolderView();
    // The bone motors and the deform motors with a knot at the current time come as two lists;
    // both go through the same lambda.
    const auto [bones, deforms] = engine_state::getMotorsWithKnotsAt(engine_state::getCurrentTime());
    auto show = [keys](interpolatorManager* motor, const std::string& name) {
        // The editor views are created only when addInterpolateManager returns true, but the motor
        // is highlighted either way.
        if (keys->addInterpolateManager(motor)) keys->createEditorViews();
        keys->highlightSelectedMotor(name);
    };
    for (const auto& [motor, curves] : bones)
        show(motor, motor->getName());
    for (const auto& [motor, curves] : deforms)
        show(motor, motor->getName());
    keys->refreshEditorViews();
}

void MainWindowController::myAnimMenuSoundKnots()
{
    soundMotorManager* sounds = engine_state::getSoundMotorManager();
    // The test for an empty list also protects the front() below, which is undefined on an empty
    // container.
    if (!sounds || sounds->getMotors().empty()) {
        statusBar()->showMessage("The clip has no sound motor to key");
        return;
    }
    KnotEditorHolderView* keys = timeline_view->getKnotHolderView();
    // Only the first sound motor gets a row, however many the manager holds.
    if (keys->addInterpolateManager(sounds->getMotors().front())) keys->createEditorViews();
    // The row starts empty: the sounds are keyed through it.
    statusBar()->showMessage("The \"sound\" row is on the Keys/Knots timeline: choose a cell of it, then the key "
                             "button to play a sound at that frame");
}

void MainWindowController::myAnimMenuCopyKnots()
{
    timeline_view->getKnotHolderView()->copyClick();
}

void MainWindowController::myAnimMenuCutKnots()
{
    timeline_view->getKnotHolderView()->cutClick();
}

void MainWindowController::myAnimMenuPasteKnots()
{
    timeline_view->getKnotHolderView()->pasteClick();
}

void MainWindowController::myAnimMenuKnotsSelectCurTime()
{
    timeline_view->getKnotHolderView()->selectKnotsAtCurFrame();
}

void MainWindowController::myAnimMenuRemoveSelectedKnots()
{
    timeline_view->getKnotHolderView()->tryRemoveSelectedKnot();
}

void MainWindowController::setPlaybackToStartTime()
{
    // The start is the first value of the global time range, which need not be 0.
    playback_view->setTime(engine_state::getGlobalTimeRange().first);
}

void MainWindowController::myAnimMenuPreview()
{
    // The engine's flag leads: it is flipped, stored with the preferences and then copied to the
    // check mark. Qt has already toggled the checkable item on the click, so setting the mark from
    // the flag is what keeps the two equal.
    engine_state::setAnimPreview(!engine_state::getAnimPreview());
    saveAppPreferences();
    getMenuItem("animateAnimPreviewItem")->setChecked(engine_state::getAnimPreview());
}

void MainWindowController::myAnimMenuLoopAnalysis()
{
    rig_render_view->createAnimationAnalysisUI();
}

void MainWindowController::myAnimMenuAutoLoop()
{
    // Filled in under the lock and read after it. Without a pose renderer found stays false, and
    // no loop is offered.
    std::pair<int, int> loop;
    bool found = false;
    // The search poses the character: no frame may draw it and no bake may run meanwhile.
    rig_render_view->runUnderDrawLock([&] {
        if (!rig_render_view->getPoseAnimRender()) return;
        loop = WinAnimAnalysis(rig_render_view->getPoseAnimRender()).findBestLoop(kAutoLoopFraction);
        found = true;
    });
    // The offer asks the user, with the canvas free to draw.
    if (found) tvk::ui_bridge::offerLoopFrameRange(engine_state::getActiveClipName(), loop.first, loop.second);
}

void MainWindowController::myAnimMenuLoopSelectedMotors()
{
    AppDelegate* delegate = getAppDelegate();
    // A null delegate and a null window end the same way: no loop window is run.
    if (AnimLoopMotorWindowController* loop = delegate ? delegate->getAnimLoopMotorWindow() : nullptr) loop->runModal();
}

void MainWindowController::copyOrPasteSelectedMotor(bool paste)
{
    // The selected region's deform and opacity motors while editing deformers, else the
    // selected bone motor.
    int32_t target = -1;
    // Rig modes 101 and 100 choose targets 1 and 0 of the key functions.
    if (rig_render_view->getRigMode() == 101)
        target = 1;
    else if (rig_render_view->getRigMode() == 100)
        target = 0;
    // Any other rig mode leaves the target at -1, and the command ends here without a message.
    if (target < 0) return;
    // Copy and paste both work at the current time, so values are carried to another frame by
    // moving the time between the two commands.
    const int32_t frame = engine_state::getCurrentTime();
    if (!paste) {
        const int32_t count = engine_state::copyKeysAtFrame(target, frame);
        tellUser(QString("Copied %1 motor vals").arg(count));
        return;
    }
    const int32_t count = engine_state::pasteKeysAtFrame(target, frame);
    // Pasting changes the animation, so the cache has to be recomputed. Copying changes nothing
    // and has returned before this point.
    rig_render_view->setRecomputeCache(true);
    tellUser(QString("Pasted %1 motor vals").arg(count));
}

void MainWindowController::myAnimMenuCopySelectedMotor()
{
    copyOrPasteSelectedMotor(false);
}

void MainWindowController::myAnimMenuPasteSelectedMotor()
{
    copyOrPasteSelectedMotor(true);
}

void MainWindowController::myAnimMenuFixBoneChain()
{
    tellUser(rig_render_view->fixBoneChainToCurve());
}

void MainWindowController::myAnimMenuMouseRecord()
{
    // Only FK and IK handles can be recorded; anything else would start a recording that
    // keys nothing.
    if (!rig_render_view->canTransformRecord()) {
        sheet(tvk::ui_bridge::alertStyle::warning, "Start Mouse Tracking Record",
              "Select a bone with an FK or IK motor to record.");
        return;
    }
    tvk::ui_bridge::alertRequest request;
    request.message = "Enter Record speed (0.1 - 10, Smaller is faster):";
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = "1";
    // Cancel ends here, before the record speed is touched.
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    // The typed text comes back in the request's own field, which held "1" as the suggestion. The
    // speed is set before the start so that the recording begins with it.
    rig_render_view->setTransformRecordSpeed(recordSpeedFromText(request.fieldText));
    rig_render_view->startTransformRecord();
}

void MainWindowController::myAnimVertexMeshAttach()
{
    rig_render_view->showVertAttachDraw(true);
}

void MainWindowController::myMenuSkinSwap()
{
    // Items of both the Rig and the Animate menu lead here, so the page decides whose panels open.
    // In any other mode the pointer stays null and nothing is shown.
    std::shared_ptr<NanoAnimUI> panels;
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART) panels = bone_render_view->getSkinSwapUI();
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY) panels = rig_render_view->getSkinSwapUI();
    if (panels) panels->showSkinSwapWindow(true);
}

void MainWindowController::myAnimGuideCanvas()
{
    GuideCanvasDialog* tool = applicationGuideCanvasDialog();
    if (!tool) return;
    // The tool window is shown and its controls are set up before the canvas is switched to guide
    // drawing. Without a tool window the canvas stays as it was.
    tool->show();
    tool->raise();
    tool->initControls();
    rig_render_view->setGuideCanvasActive(true);
}

void MainWindowController::myAnimAnchorPoint()
{
    AnchorPointWindowController* tool = applicationAnchorPointWindow();
    if (!tool) return;
    // The order is that of myAnimGuideCanvas: the window, then its state, then the canvas.
    tool->show();
    tool->raise();
    tool->initState();
    rig_render_view->setAnchorPointActive(true);
}

void MainWindowController::myAnimFixInvalidBoneMotors()
{
    if (tvk::ui_bridge::runConfirmAlert(
            "Fix Invalid Bone Motors",
            "This operation will install FK Motors onto your invalid bone motors fixing animation rig. Continue?"))
        runFixInvalidBoneMotors();
}

void MainWindowController::runFixInvalidBoneMotors()
{
    // Pushed before the motors are changed, so that undo leads back to the animation as it was.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    rig_render_view->runUnderDrawLock([] {
        meshBoneUtil::fixInvalidBoneMotors(float(engine_state::getCurrentTime()), engine_state::getGlobalBonesMotorManager());
    });
    rig_render_view->setRecomputeCache(true);
    // The selected motor may be one of those just replaced, so the selection is dropped. This has
    // to come before the notifications, because an observer that asks for the selected motor
    // should find null and not the old one.
    engine_state::setSelectedBoneMotor(nullptr);
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    centre.postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
    centre.postNotificationName(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    tellUser("Installed FK motors on the bones of the invalid motors");
}

void MainWindowController::myToolsMenuAnimateSpriteDimensions()
{
    using tvk::ui_bridge::alertStyle;
    // Only the first region of the selection is measured; the others are ignored.
    const std::vector<meshRenderRegion*>& regions = engine_state::getSelectedRegions();
    if (regions.empty() || !regions.front()) {
        sheet(alertStyle::warning, "Sprite Dimensions Info Error", "You need to select a region for this to run");
        return;
    }
    const meshRenderRegion& region = *regions.front();
    // Starting from the opposite extremes lets the first point set all four bounds. lowest() is
    // needed for the maxima because min() of a float is the smallest positive normal value, not
    // the most negative one.
    float minU = std::numeric_limits<float>::max(), minV = minU;
    float maxU = std::numeric_limits<float>::lowest(), maxV = maxU;
    const float* uvs = region.getUVs();
    for (int32_t i = 0; i < region.getNumPts(); ++i) {
        // The coordinates are stored as u, v pairs, so point i is at 2 * i and 2 * i + 1.
        minU = std::min(minU, uvs[2 * i]);
        maxU = std::max(maxU, uvs[2 * i]);
        minV = std::min(minV, uvs[2 * i + 1]);
        maxV = std::max(maxV, uvs[2 * i + 1]);
    }
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    // The UV spans are scaled by the picture's size so that the ratio is right for pictures that
    // are not square. With U from 0.25 to 0.75 in a width of 1024 the region is 512 wide, with V
    // from 0 to 0.25 in a height of 1024 it is 256 high, and the ratio is 2.
    const float width = (maxU - minU) * float(grid ? grid->getImageWidth() : 0);
    const float height = (maxV - minV) * float(grid ? grid->getImageHeight() : 0);
    // A region flat in the picture (or no picture) has no ratio to give.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        // The conditions are written as "not greater than zero" so that NaN ends up here too. A
        // region without points has a span of minus infinity, and multiplied by a picture size of
        // 0 that is NaN.
        sheet(alertStyle::warning, "Sprite Dimensions Info Error",
              "The selected region covers no area of the texture image");
        return;
    }
    std::ostringstream text;
    text << "The ratio of this image for a Sprite in X to Y is: " << width / height << " to 1.0";
    sheet(alertStyle::informational, "Sprite Dimensions Info", text.str());
}

void MainWindowController::menuShowShortcuts()
{
    tvk::report() << "Showing shortcut tips...";
    switch (engine_state::getMainMode()) {
    case engine_state::MAIN_MODE_BODY_PART: {
        // The second key narrows the tips to region or bone editing. In another bone mode it stays
        // blank and the page's key stands alone.
        const int32_t boneMode = engine_state::getBoneEditMode();
        const char* editKey = boneMode == BoneRenderView::kRegionRigMode ? "ENGINE_EDIT_MODE_BONE_REGION"
                              : boneMode == BoneRenderView::kBoneRigMode ? "ENGINE_EDIT_MODE_BONE_EDIT"
                                                                         : "";
        AppSideUtil::setShortcutTipsMode(true, "ENGINE_MAIN_BODYRIG_MODE", editKey, "");
        break;
    }
    case engine_state::MAIN_MODE_FULL_BODY: AppSideUtil::setShortcutTipsMode(true, "ENGINE_MAIN_ANIMATE_MODE", "", ""); break;
    default: AppSideUtil::setShortcutTipsMode(false, "", "", ""); break;
    }
}

void MainWindowController::myModeMeshing()
{
    // The page is changed by the popover's own click handler, so the menu and the popover share
    // one path. Qt drops the queued call if the popover controller is destroyed first.
    QTimer::singleShot(0, mainModePopOverController, &MainModePopOverViewController::textureClick);
}

void MainWindowController::myModeRig()
{
    QTimer::singleShot(0, mainModePopOverController, &MainModePopOverViewController::bodyPartClick);
}

void MainWindowController::myModeAnimate()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    // Animating needs a root bone and at least one entry in the rig's list of packages.
    if (rig && rig->getRootBone() && !rig->getTriPackages().empty()) {
        QTimer::singleShot(0, mainModePopOverController, &MainModePopOverViewController::fullBodyClick);
        return;
    }
    // The menu keeps marking the page on screen.
    explainRefusedMenuItem(getMenuItem("animateItem"));
    sheet(tvk::ui_bridge::alertStyle::informational, "Unable to Start Animating",
          "You need to create a rig with regions and bones first before you can animate!");
}

void MainWindowController::myAnimMotionEnhanceMotor(QAction* sender)
{
    // The item's place in the list is the index of its motor, because createMotionEnhanceMenu adds
    // one item for each motor in order. A sender that is not in the list gives the list's size as
    // index, which the range check below turns away as long as both have the same length.
    const auto item = std::find(menuMotionEnhanceList.begin(), menuMotionEnhanceList.end(), sender);
    // The local vector shares ownership of the motors, so the reference taken from it stays valid
    // until the dialog has closed.
    const std::vector<std::shared_ptr<forwardBoneMotor>> motors = meshBoneUtil::getForwardBoneMotors();
    const auto index = std::size_t(item - menuMotionEnhanceList.begin());
    if (index >= motors.size()) return;
    forwardBoneMotor& motor = *motors[index];
    // Stays null when the check finds nothing wrong, and only then does the dialog open.
    const char* refusal = nullptr;
    switch (engine_state::checkForwardBoneMotor(motor)) {
    case engine_state::forwardMotorRefusal::none:
        break;
    case engine_state::forwardMotorRefusal::noBoneSelected:
        refusal = "No Bone Selected!";
        break;
    case engine_state::forwardMotorRefusal::notAllFKMotors:
        refusal = "All bones must have a FK Motor assigned. Convert bones to FK and try again.";
        break;
    case engine_state::forwardMotorRefusal::tooFewBones:
        refusal = "Incorrect number of bones for this action.";
        break;
    }
    if (refusal) {
        sheet(tvk::ui_bridge::alertStyle::warning, refusal, "Unable run Motion Enhance");
        return;
    }
    // exec() returns when the dialog is closed, so the dialog can live on the stack and borrow the
    // motor by address.
    MotionEnhanceDialog dialog(*motor_hosts, this);
    dialog.setForwardMotor(&motor);
    dialog.exec();
}
