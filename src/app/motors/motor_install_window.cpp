/*
 * Replaces bone motors on the posed character, either by the type picked in the sheet or by plain
 * FK motors when clearing. A pick runs from tableViewSelectionDidChange through doInstallMotor to
 * queued notifications, while the motor panel calls doInstallMotor and doClearAllMotors directly.
 * Those two change the motor list under the draw lock, settle the rig and end in finishInstall.
 * Neither records an undo step, so a caller has to push one first.
 */
#include "app/motors/motor_install_window.h"

#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_hosts.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

namespace engine_state = tvk::engine_state;

const char* const kNoCharacter = "There is no posed character to install a motor on.";

// The first composition of the posed character, the only one used here; null when there is no
// character or it has no compositions.
meshRenderBoneComposition* posedRig()
{
    posedCharacterMesh* entity = engine_state::getRenderPoseEntity();
    if (!entity || entity->getRenderCompositions().empty()) return nullptr;
    return entity->getRenderCompositions().front();
}

// The rig back at rest and the motors parents first, as after any change to the motor list.
void settleRig(meshBonesMotorManager& manager)
{
    // The sort needs the rig, so without one both steps are skipped.
    if (meshRenderBoneComposition* rig = posedRig()) {
        rig->resetToWorldRestPts();
        manager.sortMotorsByHierarchy(*rig);
    }
}

// The first bone of the motor holding the first selected bone becomes the only selected
// bone, so the selection names the new motor.
void selectFirstMotorBone(meshBonesMotorManager& manager)
{
    // A reference to the engine's own list, so the assignment below changes the real selection.
    std::vector<meshBone*>& selected = engine_state::getSelectedBones();
    if (selected.empty()) return;
    const std::vector<meshBonesMotor*> holding = manager.getMotorsWithBone(selected.front());
    if (holding.empty() || holding.front()->getBones().empty()) return;
    // If the new motor holds bones A, B and C and the user had B and C selected, the selection
    // becomes A alone. The selected motor is worked out from the bones, so it is updated only
    // after this.
    selected = {holding.front()->getBones().front()};
    engine_state::updateSelectedBoneMotor();
}

} // namespace

// Each pair gives a motor type and the image of its button. The type name is what doInstallMotor
// receives, so it must be spelled as the installer knows it.
MotorInstallWindowController::MotorInstallWindowController(rigMotorEdits& rig, motorPanelsWindow& panels,
                                                           QWidget* parent)
    : motorTypeSheet("boneMotor",
                     {
                         {"meshBendPhysicsMotor", "ui-toolbar-bendphysicsmotor.png"},
                         {"meshCustomCycleMotor", "ui-toolbar-customcyclemotor.png"},
                         {"meshFKMotor", "ui-toolbar-fkmotor.png"},
                         {"meshFreeFKMotor", "ui-toolbar-free-fkmotor.png"},
                         {"meshIKMotor", "ui-toolbar-ikmotor.png"},
                         {"meshIKRotateMotor", "ui-toolbar-ikrotatemotor.png"},
                         {"meshLegMotor", "ui-toolbar-leg-motor.png"},
                         {"meshMoveBounceMotor", "ui-toolbar-movebonemotor.png"},
                         {"meshPathBoneMotor", "ui-toolbar-path-bones-motor.png"},
                         {"meshPinRopePhysicsMotor", "ui-toolbar-pinropephysicsmotor.png"},
                         {"meshRotateCycleMotor", "ui-toolbar-rotatecyclemotor.png"},
                         {"meshSmoothBendPhysicsMotor", "ui-toolbar-smoothbendphysicsmotor.png"},
                         {"meshSmoothIKMotor", "ui-toolbar-smoothikmotor.png"},
                         {"meshSmoothIKRotateMotor", "ui-toolbar-smoothikrotatemotor.png"},
                     },
                     parent),
      rig(rig), panels(panels)
{
    setObjectName("MotorInstallWindowController");
    setWindowTitle("Install Motor");
}

// Selecting a row is itself the command: the type is installed at once, without a further
// confirmation.
void MotorInstallWindowController::tableViewSelectionDidChange()
{
    const int row = getSelectedRow();
    // No row is selected after the selection has been cleared, and that must not install anything.
    if (row < 0) return;
    const std::vector<std::string> types = getTypeNames();
    if (row >= int(types.size())) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    const auto [installed, message] = doInstallMotor(types[std::size_t(row)]);
    // The sheet closes before an error is shown, and reports a change even when the install was
    // refused.
    endSheet(kChangedResponse);
    if (!installed) motorPanels::showInstallError(message);
    // Sent from the event loop, once this handler has returned. Both names are posted because an
    // install can change the selected bones as well as the motor.
    QTimer::singleShot(0, this, [this] {
        tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
        centre.postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
        centre.postNotificationName(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
        panels.refreshBoneMotorPanel();
    });
}

// Gives back whether the install took and, if not, the message to show; the caller does the
// showing.
std::pair<bool, std::string> MotorInstallWindowController::doInstallMotor(const std::string& typeName)
{
    bool installed = false;
    std::string message;
    meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
    if (!manager || !posedRig()) {
        message = kNoCharacter;
    } else {
        // Installing, settling and reselecting share one lock, so drawing under that lock does not
        // meet a motor list still unsorted. The steps after the install run even when it was
        // refused.
        rig.underDrawLock([&] {
            installed = meshBoneUtil::installMotorWithConditions(float(engine_state::getCurrentTime()), manager,
                                                                 engine_state::getSelectedBones(), typeName, message);
            settleRig(*manager);
            selectFirstMotorBone(*manager);
            motorPanels::dropSelectedBoneMotor(rig);
        });
    }
    finishInstall();
    return {installed, message};
}

void MotorInstallWindowController::doClearAllMotors()
{
    meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
    if (manager) {
        rig.underDrawLock([&] {
            // The lists first: each install changes the motor list it would walk.
            std::vector<std::vector<meshBone*>> boneLists;
            // Copies the bone lists, not pointers to them, so they outlast the motors that the
            // installs replace. Three motors give three lists and so three FK installs on the same
            // bones.
            for (meshBonesMotor* motor : manager->getMotors())
                boneLists.push_back(motor->getBones());
            std::string ignored;
            for (const std::vector<meshBone*>& bones : boneLists)
                meshBoneUtil::installMotorWithConditions(float(engine_state::getCurrentTime()), manager, bones, "meshFKMotor",
                                                         ignored);
            // Once after the last install is enough, as only the final list has to be in order.
            settleRig(*manager);
            motorPanels::dropSelectedBoneMotor(rig);
        });
    }
    finishInstall();
}

// Shared ending of an install and a clearing; it also runs when there was no character or manager
// to work on.
void MotorInstallWindowController::finishInstall()
{
    rig.askForBake();
    rig.clearKeysEditor();
    {
        // Clearing the row lets the same type be picked again next time, since a selection change
        // is what starts an install. The signals are blocked so that the clearing is not itself
        // heard as a pick.
        const QSignalBlocker quiet(motorListView);
        motorListView->clearSelection();
    }
    panels.disableConvertFK();
}
