/*
 * Installs force fields and links the selected field to the motors that should feel it. Choosing a
 * type in the install sheet takes the undo step, adds the field under the draw lock, asks for a
 * bake, drops the field selection and then tells the observers. The assignment window works on a
 * snapshot: reloadData fills assignData from the motor managers and mirrors it row for row in the
 * list, and a tick travels back through setAssignCheck to the motor. The snapshot belongs to the
 * field selected when it was read, so another selection needs another reload. Its bake waits until
 * the window closes.
 */
#include "app/motors/force_field_windows.h"

#include "app/motors/motor_panel_hosts.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/scene/force_field_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

namespace {

// The kind of a bone motor's row. Deform rows are stored with 1, and the code that reads a row
// treats whatever differs from this value as a deform motor.
constexpr int kBoneMotorRow = 0;

} // namespace

FieldInstallMotorWindowController::FieldInstallMotorWindowController(rigMotorEdits& rig,
                                                                     canvasForceFields& canvas,
                                                                     QWidget* parent)
    : motorTypeSheet("forceFieldMotor", {{"forceFieldDirectionMotor", "ui-toolbar-force-direction.png"}},
                     parent),
      rig(rig), canvas(canvas)
{
    setObjectName("FieldInstallMotorWindowController");
    setWindowTitle("Install Force Field");
}

void FieldInstallMotorWindowController::tableViewSelectionDidChange()
{
    const int row = getSelectedRow();
    const std::vector<std::string> types = getTypeNames();
    forceFieldMotorManager* fields = engine_state::getGlobalForceFieldMotorManager();
    // Leaves before the undo step is taken, so a change that ends with no row chosen, or a state
    // without a field manager, adds nothing to the undo history.
    if (row < 0 || row >= int(types.size()) || !fields) return;

    // Taken before the install, so that undo returns to the state without the new field.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    rig.underDrawLock([&] {
        meshBoneUtil::installForceFieldMotor(float(engine_state::getCurrentTime()), fields, types[std::size_t(row)]);
    });
    rig.askForBake();
    rig.clearKeysEditor();
    {
        // The choice has been used. Clearing it with the signals blocked keeps the list from
        // reporting one more selection change while this one is still being handled.
        const QSignalBlocker quiet(motorListView);
        motorListView->clearSelection();
    }
    canvas.showForceFields();
    // Deselected before the notifications go out, so observers that read the selected field while
    // handling them find none.
    engine_state::setSelectedForceField(nullptr);

    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    for (const char* name : {MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE,
                             MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE})
        centre.postNotificationName(name, this);
    endSheet(kChangedResponse);
}

FieldAssignWindowController::FieldAssignWindowController(rigMotorEdits& rig, QWidget* parent)
    : QDialog(parent), rig(rig)
{
    setObjectName("FieldAssignWindowController");
    setWindowTitle("Assign Force Field");
    resize(360, 400);
    assignList = new QListWidget(this);
    assignList->setObjectName("assignList");
    assignList->setSelectionMode(QAbstractItemView::NoSelection);
    selectAllBtn = new QPushButton("Select All", this);
    selectAllBtn->setObjectName("selectAllBtn");
    clearBtn = new QPushButton("Clear", this);
    clearBtn->setObjectName("clearBtn");
    closeBtn = new QPushButton("Close", this);
    closeBtn->setObjectName("closeBtn");
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them, for example changing every row through "Select All".
    for (QPushButton* button : {selectAllBtn, clearBtn, closeBtn}) button->setAutoDefault(false);
    connect(selectAllBtn, &QPushButton::clicked, this, &FieldAssignWindowController::selectAllClick);
    connect(clearBtn, &QPushButton::clicked, this, &FieldAssignWindowController::clearClick);
    connect(closeBtn, &QPushButton::clicked, this, &FieldAssignWindowController::closeClick);
    // Qt emits itemChanged for changes made by code as well as by the user, so code that fills or
    // corrects the list has to block its signals.
    connect(assignList, &QListWidget::itemChanged, this, &FieldAssignWindowController::itemChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAllBtn);
    buttons->addWidget(clearBtn);
    buttons->addStretch();
    buttons->addWidget(closeBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(assignList, 1);
    layout->addLayout(buttons);
}

// Reads the rows afresh: bone motors first, and of those only the ones that use force fields, then
// the deform motors without a filter. A missing manager adds no rows, and without a selected field
// the list ends up empty.
void FieldAssignWindowController::reloadData()
{
    assignData.clear();
    const forceFieldMotor* field = engine_state::getSelectedForceField();
    if (field) {
        if (meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager())
            for (const meshBonesMotor* motor : bones->getMotors())
                if (motor->usesForceFields())
                    assignData.push_back({motor->getName(), kBoneMotorRow, motor->hasForceFieldId(field->getUniqueId())});
        if (meshDeformMotorManager* deforms = engine_state::getGlobalDeformMotorManager())
            for (const meshDeformMotor* motor : deforms->getMotors())
                assignData.push_back({motor->getName(), 1, motor->hasForceFieldId(field->getUniqueId())});
    }
    // Needed for the whole rebuild. Setting the flags of a new item already emits itemChanged,
    // when it has no check state and reads as unticked, so an assigned row would lose its field
    // just by being listed.
    const QSignalBlocker quiet(assignList);
    assignList->clear();
    for (const fieldAssignData& row : assignData) {
        auto* item = new QListWidgetItem(
            QString::fromStdString(row.motorName) + (row.kind == kBoneMotorRow ? " | Bones" : " | Mesh"), assignList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(row.assigned ? Qt::Checked : Qt::Unchecked);
    }
}

void FieldAssignWindowController::runModal()
{
    // Each showing starts without an undo step; the first real change in setAssignCheck takes it.
    undoTaken = false;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void FieldAssignWindowController::itemChanged(QListWidgetItem* item)
{
    // The list row serves as the index into assignData, which holds because reloadData builds both
    // in the same order and the list is not sorted.
    setAssignCheck(item->checkState() == Qt::Checked, assignList->row(item));
}

// The one place where an assignment changes, for single ticks and for the two buttons alike. It
// updates the row's data and the motor but not the tick in the list, which the caller keeps in
// step.
void FieldAssignWindowController::setAssignCheck(bool on, int row)
{
    const forceFieldMotor* field = engine_state::getSelectedForceField();
    if (!field || row < 0 || row >= int(assignData.size())) return;
    fieldAssignData& data = assignData[std::size_t(row)];
    // A row already in the wanted state costs neither an undo step nor a draw lock. With three
    // rows of which one is ticked, "Select All" changes two motors and takes one step.
    if (data.assigned == on) return;
    if (!undoTaken) {
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        undoTaken = true;
    }
    data.assigned = on;
    const int id = field->getUniqueId();
    rig.underDrawLock([&] {
        if (data.kind == kBoneMotorRow) {
            // The motor is looked up by name at each change, because the row keeps no pointer that
            // could outlive it. If no motor has that name, none is changed.
            meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager();
            if (meshBonesMotor* motor = bones ? bones->findMotorByName(data.motorName) : nullptr)
                on ? motor->addForceFieldId(id) : motor->removeForceFieldId(id);
        } else {
            meshDeformMotorManager* deforms = engine_state::getGlobalDeformMotorManager();
            if (meshDeformMotor* motor = deforms ? deforms->findMotorByName(data.motorName) : nullptr)
                on ? motor->addForceFieldId(id) : motor->removeForceFieldId(id);
        }
    });
}

void FieldAssignWindowController::setAllChecks(bool on)
{
    for (int row = 0; row < int(assignData.size()); ++row) setAssignCheck(on, row);
    // The ticks are written back from assignData rather than set to the requested value, so they
    // show what was really recorded, for instance when no field is selected and setAssignCheck did
    // nothing.
    const QSignalBlocker quiet(assignList);
    for (int row = 0; row < assignList->count(); ++row)
        assignList->item(row)->setCheckState(assignData[std::size_t(row)].assigned ? Qt::Checked : Qt::Unchecked);
}

void FieldAssignWindowController::selectAllClick()
{
    setAllChecks(true);
}

void FieldAssignWindowController::clearClick()
{
    setAllChecks(false);
}

void FieldAssignWindowController::closeClick()
{
    // The motors feel the fields from the next bake.
    if (undoTaken) rig.askForBake();
    closeOutWindow();
}

void FieldAssignWindowController::reject()
{
    closeClick();
}

void FieldAssignWindowController::closeOutWindow()
{
    // Hidden first because Qt applies a new modality only to a window that is not showing;
    // runModal likewise sets it before show.
    hide();
    setWindowModality(Qt::NonModal);
}
