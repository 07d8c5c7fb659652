/*
 * Supplies the deform motor types to the shared type sheet and carries out the user's choice. The
 * constructor only hands the base sheet its category and icons; the work happens when a row is
 * selected. That handler checks everything it needs, pushes the undo state, installs the motor
 * under the draw lock, asks for a bake, then drops the selections and announces it before closing
 * the sheet.
 */
#include "app/motors/deform_motor_window.h"

#include "app/motors/motor_panel_hosts.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/motor_install.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QListWidget>
#include <QPushButton>

namespace engine_state = tvk::engine_state;

// Each pair ties a motor type name to its toolbar icon. A chosen row is looked up in
// getTypeNames(), not in this table.
DeformMotorWindowController::DeformMotorWindowController(rigMotorEdits& rig, motorPanelsWindow& panels,
                                                         QWidget* parent)
    : motorTypeSheet("deformMotor",
                     {
                         {"meshDeformBlinkMotor", "ui-toolbar-deform-blink.png"},
                         {"meshDeformCageMotor", "ui-toolbar-deform-cage.png"},
                         {"meshDeformControlPtsMotor", "ui-toolbar-deform-nodes.png"},
                         {"meshDeformFlapMotor", "ui-toolbar-deform-flap.png"},
                         {"meshDeformGridMotor", "ui-toolbar-deform-grid.png"},
                         {"meshDeformPhysicsMotor", "ui-toolbar-deform-physics.png"},
                         {"meshDeformPolyMotor", "ui-toolbar-deform-poly.png"},
                         {"meshDeformXformMotor", "ui-toolbar-deform-transform.png"},
                     },
                     parent),
      rig(rig), panels(panels)
{
    setObjectName("DeformMotorWindowController");
    setWindowTitle("Install Deform Motor");
}

void DeformMotorWindowController::tableViewSelectionDidChange()
{
    const int row = getSelectedRow();
    const std::vector<std::string> types = getTypeNames();
    // A reference to the engine's own selection list, not a copy, so clearing it below deselects
    // for the whole program.
    std::vector<meshRenderRegion*>& regions = engine_state::getSelectedRegions();
    posedCharacterMesh* posed = engine_state::getRenderPoseEntity();
    meshDeformMotorManager* manager = engine_state::getGlobalDeformMotorManager();
    if (row < 0 || row >= int(types.size()) || regions.empty() || !regions.front() || !manager || !posed ||
        posed->getRenderCompositions().empty())
        return;

    // Pushed after the checks, so a refused choice leaves no empty undo step, and before the
    // install, so undo returns to the previous motor.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    const auto install = [&] {
        meshBoneUtil::installDeformMotor(float(engine_state::getCurrentTime()), manager, regions.front(),
                                         &posed->getRenderCompositions().front()->getBonesMap(),
                                         types[std::size_t(row)]);
    };
    rig.underDrawLock(install);
    rig.askForBake();
    {
        // Clearing the row would make the list emit its signals again; they are blocked so nothing
        // reacts to this reset.
        const QSignalBlocker quiet(motorListView);
        motorListView->clearSelection();
    }
    panels.disableConvertFK();
    engine_state::setSelectedBoneMotor(nullptr);
    // Must come after the install, which reads regions.front(), and before the notifications, so
    // observers already find the selection empty.
    regions.clear();

    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    for (const char* name : {MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE,
                             MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE})
        centre.postNotificationName(name, this);
    endSheet(kChangedResponse);
}
