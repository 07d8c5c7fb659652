/*
 * Runs the Create mode of the controller tool and the plumbing its other modes share: pointer
 * dispatch, mode switching, and the text input and confirm windows. Edits act on the controller
 * selected in the engine state, or on names picked in a list, and then rebuild the affected panels
 * from the managers. Name vectors kept parallel to the list rows turn a selected row back into a
 * motor, so rows and names must change together. A popup parks the current mode in savedMode and
 * reports through a callback once that mode is back. The widgets must have been built by createUI
 * before the panel methods run.
 */
#include "tools/anim_controller/qv_anim_controller_module.h"

#include "document/engine_values.h"
#include "foundation/string_util.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "platform/ui_bridge.h"
#include "state/controller_bone_marks.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/tabwidget.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace animControllerUI {

namespace {

constexpr int kControllerRowIcon = 9871;
constexpr int kControllerRowFont = 25;
constexpr int kMotorRowFont = 18;

// Names longer than 20 characters show their first 18 and "..".
std::string shortenedName(const std::string& name)
{
    // A name of 20 characters stays whole, while one of 21 becomes 18 plus the two dots, again 20.
    // The result is for display only, because two long names may shorten to the same text.
    return name.size() > 20 ? name.substr(0, 18) + ".." : name;
}

void recordControllerUndo()
{
    // Call this before touching the controller, so that the snapshot holds the state an undo
    // should return to.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
}

} // namespace

QVAnimControllerModule::QVAnimControllerModule() = default;
QVAnimControllerModule::~QVAnimControllerModule() = default;

meshControllerMotor* QVAnimControllerModule::selectedController()
{
    // Gives null both when nothing is selected and when the selected motor is of another type, so
    // callers check the result.
    return dynamic_cast<meshControllerMotor*>(engine_state::getSelectedControllerMotor());
}

std::shared_ptr<meshControllerMotorManager> QVAnimControllerModule::controllerManager()
{
    return engine_state::getControllerMotorManager();
}

float QVAnimControllerModule::uiScale() const
{
    return engine_state::getUIScale(2.0f);
}

void QVAnimControllerModule::recompute()
{
    // The host callback is optional. An empty one falls back to the global bridge call.
    if (host.requestRecompute)
        host.requestRecompute();
    else
        tvk::ui_bridge::setRigViewRecomputeCache();
}

std::vector<std::string> QVAnimControllerModule::selectedNames(nanogui::ListboxPanel* list,
                                                               const std::vector<std::string>& names)
{
    std::vector<std::string> chosen;
    // Rows outside the name vector are skipped instead of indexed. The result follows the order in
    // which the list reports its selection.
    for (int row : list->mListBox->getSelection())
        if (row >= 0 && size_t(row) < names.size()) chosen.push_back(names[size_t(row)]);
    return chosen;
}

void QVAnimControllerModule::addNameRow(nanogui::ListboxPanel* list, const std::string& name, int icon, int fontSize)
{
    nanogui::Widget* row = list->mListBox->newItem();
    // The caption may be shortened, so the caller has to store the full name at the same index as
    // this row.
    auto* cell = new nanogui::Button(row, shortenedName(name), icon);
    cell->setFontSize(fontSize);
    cell->setDrawBackground(false);
    list->mListBox->commitItem(row);
}

// ---- Pointer ----

void QVAnimControllerModule::mouseDownEvent(const glm::vec2& point, bool rightButton)
{
    if (rightButton) return;
    // Tabs are tested before the shape, so a click that switches mode does not also grab the
    // marker or pick a vertex. They take no clicks while modeTabsShown is false, as during the New
    // Controller window.
    if (modeTabsShown && clickModeTabs(point)) return;
    if (mode == modeAnimate)
        grabBlendMarker(point);
    else if (mode == modeCapture)
        pickVertex(point);
}

void QVAnimControllerModule::mouseDragEvent(const glm::vec2& point)
{
    if (mode == modeAnimate && interaction == interactionDragMarker) dragBlendMarker(point);
}

void QVAnimControllerModule::mouseUpEvent()
{
    if (mode != modeAnimate) return;
    if (interaction == interactionDragMarker) {
        // The recompute and the rebuild of the keyed frames are done here once, when the marker is
        // released. A release without a marker drag only resets the interaction.
        recompute();
        rebuildKeyedFrames();
    }
    interaction = interactionIdle;
}

void QVAnimControllerModule::switchMode(int newMode)
{
    // Copied keys survive a switch to Animate but not one to Create or Capture. The popups set
    // mode directly and so leave the clipboard alone.
    if (newMode == modeCreate || newMode == modeCapture) keyClipboard.clear();
    mode = newMode;
    interaction = interactionIdle;
    updatePanelVisibility();
}

// ---- Controller list ----

void QVAnimControllerModule::refreshControllerList()
{
    controllerList->mListBox->clearItems();
    controllerList->mListBox->clearSelection();
    // Cleared together with the rows, so that entry i keeps naming row i.
    controllerNames.clear();
    if (auto manager = controllerManager())
        for (meshControllerMotor* controller : manager->getMotors()) {
            controllerNames.push_back(controller->getName());
            addNameRow(controllerList, controller->getName(), kControllerRowIcon, kControllerRowFont);
        }
    screen->performLayout();
    // The rebuild dropped the selection, so there is no row for these buttons to act on. A caller
    // that selects a row again enables them itself.
    removeControllerButton->setEnabled(false);
    renameControllerButton->setEnabled(false);
}

void QVAnimControllerModule::applyControllerSelection()
{
    auto manager = controllerManager();
    const std::vector<std::string> chosen = selectedNames(controllerList, controllerNames);
    // With no row selected the engine's selected controller is left as it is, and only the bone
    // marks are collected again.
    if (chosen.empty()) {
        AppSideUtil::collectControllerDrivenBones(manager.get(), engine_state::getSelectedControllerMotor());
        return;
    }
    meshControllerMotor* found = manager ? manager->findMotorByName(chosen.front()) : nullptr;
    // Compared before the new selection is stored, since selectedController reads the engine
    // state. Picking the same controller again keeps the copied keys.
    if (found != selectedController()) keyClipboard.clear();
    engine_state::setSelectedControllerMotor(found);
    // These panels read the selected controller from the engine state, so they are refreshed after
    // it is set.
    refreshShapeSettings();
    refreshBoneMotorList();
    refreshMeshMotorList();
    if (mode == modeAnimate) refreshAnimateControls();
    rebuildKeyedFrames();
}

void QVAnimControllerModule::reloadFromProject()
{
    meshControllerMotor* selected = selectedController();
    refreshControllerList();
    const auto row = std::find(controllerNames.begin(), controllerNames.end(),
                               selected ? selected->getName() : std::string());
    // With no selected controller the search looks for an empty name, and the check on selected
    // keeps a match on such a name from counting.
    if (selected && row != controllerNames.end()) {
        // The distance from the start is the row number: a match on the third name selects row 2.
        controllerList->mListBox->setSelection({int(row - controllerNames.begin())});
        removeControllerButton->setEnabled(true);
        renameControllerButton->setEnabled(true);
        applyControllerSelection();
    } else {
        // A controller of another clip is not this clip's to edit.
        engine_state::setSelectedControllerMotor(nullptr);
        // Refreshed directly, because applyControllerSelection returns early when no row is
        // selected.
        refreshShapeSettings();
        refreshBoneMotorList();
        refreshMeshMotorList();
        rebuildKeyedFrames();
    }
    updatePanelVisibility();
}

// ---- New controller ----

void QVAnimControllerModule::openNewController()
{
    // The mode itself does not change here. Hiding the tabs also stops clicks on them until
    // commitNewController shows them again.
    modeTabsShown = false;
    interaction = interactionNewController;
    hideToolWindows();
    fillControllerTypes();
    // The type list was just refilled without a selection. Picking a type there enables the
    // button.
    okButton->setEnabled(false);
    newControllerWindow->setVisible(true);
    screen->performLayout();
    newControllerWindow->center();
}

void QVAnimControllerModule::fillControllerTypes()
{
    typeList->mListBox->clearItems();
    typeList->mListBox->clearSelection();
    // Line comes first, so row 0 is type 1 and row 1 is type 0. commitNewController reads row
    // numbers, not types, and depends on this order.
    for (int type : {1, 0}) {
        nanogui::Widget* row = typeList->mListBox->newItem();
        new motorTypeBtn(row, type);
        typeList->mListBox->commitItem(row);
    }
    // Offers a name the manager considers unused. The user may overwrite it, so it is checked
    // again on commit.
    if (auto manager = controllerManager()) nameBox->setValue(manager->makeUniqueName());
    screen->performLayout();
}

void QVAnimControllerModule::commitNewController(bool confirmed)
{
    auto manager = controllerManager();
    if (confirmed && manager) {
        recordControllerUndo();
        auto* controller = new meshControllerMotor();
        controller->makeDefaultInterpolators(float(engine_state::getGlobalTimeRange().first));
        const std::vector<int>& types = typeList->mListBox->getSelection();
        const std::string typed = nameBox->value();
        // The typed name is used only if a type is selected and no controller already has that
        // name. Otherwise the manager supplies one.
        controller->setName(!types.empty() && !manager->findMotorByName(typed) ? typed : manager->makeUniqueName());
        // The value tested is a row of the type list: row 0 is Line and row 1 is Polygon. No
        // selection also gives a polygon.
        controller->setShapeType(!types.empty() && types.front() == 0 ? meshControllerMotor::shapeLine
                                                                      : meshControllerMotor::shapePolygon);
        controller->setShapePointCount(3);
        // The controller joins the manager before the refresh, which builds the rows from the
        // manager's motors.
        manager->addMotor(controller);
        refreshControllerList();
        // Takes the new controller to be the last row, so with four names it selects row 3. This
        // holds as long as the manager lists the newest motor last.
        controllerList->mListBox->setSelection({int(controllerNames.size()) - 1});
        applyControllerSelection();
        removeControllerButton->setEnabled(true);
        renameControllerButton->setEnabled(true);
    }
    // Reached on OK and on Cancel alike, so the tabs, the idle interaction and the mode's windows
    // come back either way.
    modeTabsShown = true;
    interaction = interactionIdle;
    updatePanelVisibility();
    newControllerWindow->setVisible(false);
}

// ---- Remove and rename ----

void QVAnimControllerModule::removeSelectedController()
{
    keyClipboard.clear();
    const std::vector<std::string> chosen = selectedNames(controllerList, controllerNames);
    auto manager = controllerManager();
    if (chosen.empty() || !manager) return;
    recordControllerUndo();
    // Looked up before the removal, while the manager can still find it by name.
    meshControllerMotor* doomed = manager->findMotorByName(chosen.front());
    // Switched off while the object is still alive and managed, ahead of its deletion.
    if (doomed && doomed->isActive()) doomed->setActive(false);
    // The engine state has to let go of the pointer before the delete, or selectedController would
    // read freed memory.
    engine_state::setSelectedControllerMotor(nullptr);
    // The manager hands the controller back; nothing else holds it.
    manager->removeMotorByName(chosen.front());
    delete doomed;
    refreshControllerList();
    refreshShapeSettings();
    applyControllerSelection();
    recompute();
    rebuildKeyedFrames();
}

void QVAnimControllerModule::renameSelectedMotor()
{
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    // The callback runs later, when the window closes. It therefore captures only the module and
    // looks up the controller and manager afresh.
    openTextInput("Rename Pose", "Pose Name:", controller->getName(), [this](const std::string& text, bool confirmed) {
        meshControllerMotor* current = selectedController();
        auto manager = controllerManager();
        if (!confirmed || !current || !manager) return;
        std::string name = text;
        trimString(name);
        // A blank name or one already in use, the controller's own included, ends here without an
        // undo step.
        if (name.empty() || manager->findMotorByName(name)) return;
        recordControllerUndo();
        current->setName(name);
        // The rebuilt list has no selected row, but the engine state still holds the renamed
        // controller, which the following refreshes use.
        refreshControllerList();
        refreshShapeSettings();
        applyControllerSelection();
        recompute();
        rebuildKeyedFrames();
    });
}

// ---- Shape settings ----

void QVAnimControllerModule::refreshShapeSettings()
{
    meshControllerMotor* controller = selectedController();
    if (controller) {
        pointCountBox->setValue(std::to_string(controller->getVertexCount()));
        restPoseBox->setChecked(controller->getHasRestPoint());
        // Only a polygon can switch its rest point. For a line the box shows the state but cannot
        // be changed.
        restPoseBox->setEnabled(controller->getShapeType() == meshControllerMotor::shapePolygon);
    }
    // updatePanelVisibility shows this window for the whole of Create mode and then calls here, so
    // the window ends up hidden when no controller is selected.
    motorSettingsWindow->setVisible(controller && mode == modeCreate);
}

void QVAnimControllerModule::commitPointCount(const std::string& text)
{
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    recordControllerUndo();
    controller->setShapePointCount(stringToInt(text));
    // The text box is still inside its own commit here. The next renderFrame writes back the count
    // the controller actually holds.
    refreshPending = true;
}

void QVAnimControllerModule::commitRestPoint(bool flag)
{
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    recordControllerUndo();
    controller->setHasRestPoint(flag);
    refreshPending = true;
}

// ---- Driven motors ----

void QVAnimControllerModule::refreshBoneMotorList()
{
    boneMotorList->mListBox->clearItems();
    boneMotorList->mListBox->clearSelection();
    boneMotorNames.clear();
    meshControllerMotor* controller = selectedController();
    // The canvas marks the bones the controllers move, and pulses this one's.
    AppSideUtil::collectControllerDrivenBones(controllerManager().get(), controller);
    meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager();
    if (controller && bones)
        for (int id : controller->getBoneMotorIds())
            if (meshBonesMotor* motor = bones->findMotorById(id)) {
                boneMotorNames.push_back(motor->getName());
                addNameRow(boneMotorList, motor->getName(), 0, kMotorRowFont);
            }
    screen->performLayout();
}

// Works like refreshBoneMotorList, but on the deform motors and without collecting the canvas
// marks.
void QVAnimControllerModule::refreshMeshMotorList()
{
    meshMotorList->mListBox->clearItems();
    meshMotorList->mListBox->clearSelection();
    meshMotorNames.clear();
    meshControllerMotor* controller = selectedController();
    meshDeformMotorManager* deforms = engine_state::getGlobalDeformMotorManager();
    if (controller && deforms)
        for (int id : controller->getDeformMotorIds())
            if (meshDeformMotor* motor = deforms->findMotorById(id)) {
                meshMotorNames.push_back(motor->getName());
                addNameRow(meshMotorList, motor->getName(), 0, kMotorRowFont);
            }
    screen->performLayout();
}

namespace {

// Runs the change at once, or after "Clear Captured Poses" was confirmed, which removes the
// controller's poses (its driving keys stay) in the same undo step as the change.
void afterPosesCleared(QVAnimControllerModule& tool, std::function<void(bool)> change)
{
    // The flag passed to change says whether an undo snapshot has been taken already. Without
    // poses it is false and the change records its own.
    meshControllerMotor* controller = QVAnimControllerModule::selectedController();
    if (!controller) return;
    if (controller->getPoses().empty()) {
        change(false);
        return;
    }
    tool.openConfirm("Clear Captured Poses", "Motor configuration changed. Captured Poses and Animation will be removed?",
                     [change](bool confirmed) {
                         // Fetched again, because the selection may differ by the time the user
                         // answers.
                         meshControllerMotor* current = QVAnimControllerModule::selectedController();
                         if (!confirmed || !current) return;
                         // One snapshot before the poses go covers the motor change too, so a
                         // single undo restores both.
                         recordControllerUndo();
                         for (const std::string& name : current->getPoseNames())
                             current->removePose(name);
                         change(true);
                     });
}

} // namespace

void QVAnimControllerModule::runAddSelectedMotors()
{
    afterPosesCleared(*this, [this](bool recorded) { addSelectedMotors(recorded); });
}

void QVAnimControllerModule::runRemoveSelectedMotors()
{
    afterPosesCleared(*this, [this](bool recorded) { removeSelectedMotors(recorded); });
}

void QVAnimControllerModule::addSelectedMotors(bool snapshotTaken)
{
    meshControllerMotor* controller = selectedController();
    auto manager = controllerManager();
    if (!controller || !manager) return;
    if (!snapshotTaken) recordControllerUndo();
    // Tab 0 is Bone, the first one createUI adds. The other branch serves Mesh.
    if (motorTabs->activeTab() == 0) {
        for (meshBonesMotor* motor : engine_state::updateSelectedBoneMotor())
            if (!manager->findMotorOverridingBoneMotor(motor->id)) controller->addBoneMotorId(motor->id);
        refreshBoneMotorList();
    } else {
        meshDeformMotor* motor = engine_state::getSelectedRegionDeformMotor();
        if (motor && !manager->findMotorOverridingDeformMotor(motor->id)) controller->addDeformMotorId(motor->id);
        refreshMeshMotorList();
    }
    // Registers again so that an active controller also takes over the motors just added.
    if (controller->isActive()) controller->registerOverrideFunc();
    recompute();
}

void QVAnimControllerModule::removeSelectedMotors(bool snapshotTaken)
{
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    if (!snapshotTaken) recordControllerUndo();
    if (motorTabs->activeTab() == 0) {
        meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager();
        // The names are gathered before the loop starts, and the list is rebuilt only after it
        // ends. Without a manager each name is skipped.
        for (const std::string& name : selectedNames(boneMotorList, boneMotorNames))
            if (meshBonesMotor* motor = bones ? bones->findMotorByName(name) : nullptr) {
                // A motor no controller drives reads its own curves again.
                motor->overrideFunc = nullptr;
                controller->removeBoneMotorId(motor->id);
            }
        refreshBoneMotorList();
    } else {
        meshDeformMotorManager* deforms = engine_state::getGlobalDeformMotorManager();
        for (const std::string& name : selectedNames(meshMotorList, meshMotorNames))
            if (meshDeformMotor* motor = deforms ? deforms->findMotorByName(name) : nullptr) {
                motor->overrideFunc = nullptr;
                controller->removeDeformMotorId(motor->id);
            }
        refreshMeshMotorList();
    }
    recompute();
}

// ---- Text input and confirmation ----

void QVAnimControllerModule::hideToolWindows()
{
    // The New Controller, text input and confirm windows are left out because their own open and
    // close methods handle them. updatePanelVisibility brings the right ones of these back.
    for (nanogui::Window* window : {controllerListWindow, controllerButtonsWindow, motorSettingsWindow,
                                    poseToolsWindow, animationControlsWindow})
        window->setVisible(false);
}

void QVAnimControllerModule::openTextInput(const std::string& title, const std::string& label, const std::string& text,
                                           std::function<void(const std::string&, bool)> callback)
{
    // Only one mode can be saved, so a popup has to close before another opens. Otherwise the
    // popup's own mode would be restored later.
    savedMode = mode;
    mode = modeTextInput;
    textInputCallback = std::move(callback);
    hideToolWindows();
    inputTitle->setCaption(title);
    inputLabel->setCaption(label);
    inputBox->setValue(text);
    textInputWindow->setVisible(true);
    screen->performLayout();
    textInputWindow->center();
}

void QVAnimControllerModule::closeTextInput(bool confirmed)
{
    // The callback may open the window again: it is taken out first.
    auto callback = std::move(textInputCallback);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    textInputCallback = nullptr;
    // The mode returns before the callback runs, so its refreshes see the real mode and a popup it
    // opens saves the right one.
    mode = savedMode;
    savedMode = -1;
    textInputWindow->setVisible(false);
    updatePanelVisibility();
    if (callback) callback(inputBox->value(), confirmed);
}

void QVAnimControllerModule::openConfirm(const std::string& title, const std::string& message,
                                         std::function<void(bool)> callback)
{
    // Follows the same steps as openTextInput and shares savedMode with it.
    savedMode = mode;
    mode = modeConfirm;
    confirmCallback = std::move(callback);
    hideToolWindows();
    confirmTitle->setCaption(title);
    confirmMessage->setCaption(message);
    confirmWindow->setVisible(true);
    screen->performLayout();
    confirmWindow->center();
}

void QVAnimControllerModule::closeConfirm(bool confirmed)
{
    // Taken out before the call, so the callback can open another popup without its new callback
    // being lost.
    auto callback = std::move(confirmCallback);
    confirmCallback = nullptr;
    mode = savedMode;
    savedMode = -1;
    confirmWindow->setVisible(false);
    updatePanelVisibility();
    if (callback) callback(confirmed);
}

} // namespace animControllerUI
