/*
 * Two dialogs that list the scene's paths by name. In the transfer dialog, picking a path stores
 * its name and previews it on the canvas; OK reads the mode, flags and offsets from the fields at
 * that moment and hands them to the canvas in one call, after recording an undo state. runModal
 * refreshes nothing, so the list and the motor's modes have to be brought up to date with
 * reloadData and updateModes before it. The picker dialog just keeps the name confirmed with OK
 * for whoever asks.
 */
#include "app/motors/path_transfer_windows.h"

#include "app/motors/motor_panel_hosts.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <box2d/b2_math.h>

namespace engine_state = tvk::engine_state;

namespace {

// These numbers are the rows of modeBtn as well as the mode given to transferPath, so the order of
// "Path" and "Target" in the combo box must match them.
constexpr int kFollowMode = 0;
constexpr int kTargetMode = 1;

void listPaths(QListWidget* list)
{
    // Clearing the list could otherwise report a selection change; with signals blocked, callers
    // reset for themselves whatever depends on the selection.
    const QSignalBlocker quiet(list);
    list->clear();
    if (meshPathMotorManager* paths = engine_state::getPathMotorManager())
        for (const meshPathMotor* path : paths->getMotors()) list->addItem(QString::fromStdString(path->getName()));
}

QPushButton* dialogButton(QWidget* parent, const char* name, const char* title)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Return in a number
    // field would press one.
    button->setAutoDefault(false);
    return button;
}

} // namespace

PartsTransferWindowController::PartsTransferWindowController(canvasPathDialogs& canvas, QWidget* parent)
    : QDialog(parent), canvas(canvas)
{
    setObjectName("PartsTransferWindowController");
    setWindowTitle("Path Transfer");
    resize(420, 460);
    pathTableView = new QListWidget(this);
    pathTableView->setObjectName("pathTableView");
    pathTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    modeBtn = new QComboBox(this);
    modeBtn->setObjectName("modeBtn");
    modeBtn->addItems({"Path", "Target"});
    descripLabel = new QLabel("Makes the Bone Motor follow the path.", this);
    descripLabel->setObjectName("descripLabel");
    targetMotorLabel = new QLabel(this);
    targetMotorLabel->setObjectName("targetMotorLabel");
    orientationBtn = new QCheckBox("Orientation", this);
    orientationBtn->setObjectName("orientationBtn");
    orientationBtn->setChecked(true);
    positionBtn = new QCheckBox("Position", this);
    positionBtn->setObjectName("positionBtn");
    positionBtn->setChecked(true);
    const auto number = [this](const char* name) {
        auto* field = new QLineEdit("0", this);
        field->setObjectName(name);
        // The validator also lets unfinished text such as "-" stand while typing; okClick reads
        // that as 0, because toFloat returns 0 when it fails.
        field->setValidator(new QDoubleValidator(field));
        return field;
    };
    timeOffsetText = number("timeOffsetText");
    distanceOffsetTextX = number("distanceOffsetTextX");
    distanceOffsetTextY = number("distanceOffsetTextY");
    angleOffsetText = number("angleOffsetText");
    okBtn = dialogButton(this, "okBtn", "OK");
    cancelBtn = dialogButton(this, "cancelBtn", "Cancel");
    okBtn->setEnabled(false);
    connect(okBtn, &QPushButton::clicked, this, &PartsTransferWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &PartsTransferWindowController::cancelClick);
    // activated comes from the user's choices alone, not from setCurrentIndex, which is why
    // updateModes calls modeClick itself.
    connect(modeBtn, &QComboBox::activated, this, &PartsTransferWindowController::modeClick);
    connect(pathTableView, &QListWidget::itemSelectionChanged, this,
            &PartsTransferWindowController::tableViewSelectionDidChange);

    auto* form = new QFormLayout;
    form->addRow("Motor:", targetMotorLabel);
    form->addRow("Mode:", modeBtn);
    form->addRow(descripLabel);
    auto* flags = new QHBoxLayout;
    flags->addWidget(orientationBtn);
    flags->addWidget(positionBtn);
    form->addRow(flags);
    form->addRow("Time Offset:", timeOffsetText);
    auto* distance = new QHBoxLayout;
    distance->addWidget(distanceOffsetTextX);
    distance->addWidget(distanceOffsetTextY);
    form->addRow("Distance Offset:", distance);
    form->addRow("Angle Offset:", angleOffsetText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Paths:", this));
    layout->addWidget(pathTableView, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void PartsTransferWindowController::reloadData()
{
    listPaths(pathTableView);
    // tableViewSelectionDidChange does not run during listPaths, so the old name and the OK button
    // are reset here.
    selected_name.clear();
    okBtn->setEnabled(false);
}

void PartsTransferWindowController::updateModes()
{
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    auto* items = qobject_cast<QStandardItemModel*>(modeBtn->model());
    // A null motor also casts to null, so with nothing selected the dialog falls to "Target" with
    // an empty motor name. "Target" is never disabled here: an FK motor starts on "Path" but can
    // switch.
    const bool follows = dynamic_cast<meshFKMotor*>(motor) != nullptr;
    if (items) items->item(kFollowMode)->setEnabled(follows);
    modeBtn->setCurrentIndex(follows ? kFollowMode : kTargetMode);
    targetMotorLabel->setText(motor ? QString::fromStdString(motor->getName()) : QString());
    modeClick();
}

void PartsTransferWindowController::runModal()
{
    // Qt applies a modality change to a window that is not visible, so it is set before show and,
    // in closeOutWindow, taken back after hide.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void PartsTransferWindowController::modeClick()
{
    const bool follow = modeBtn->currentText() == "Path";
    descripLabel->setText(follow ? "Makes the Bone Motor follow the path." : "Makes the Bone Motor target the path.");
    orientationBtn->setVisible(follow);
}

void PartsTransferWindowController::tableViewSelectionDidChange()
{
    const QList<QListWidgetItem*> selected = pathTableView->selectedItems();
    okBtn->setEnabled(!selected.isEmpty());
    // Losing the selection disables OK but keeps the stored name and the preview.
    if (selected.isEmpty()) return;
    selected_name = selected.front()->text().toStdString();
    // Shown alone as a preview of the path picked.
    canvas.showOnlyPath(selected_name);
}

void PartsTransferWindowController::okClick()
{
    if (selected_name.empty()) return;
    // The empty name ends the single-path preview, before the undo state is taken and the motor is
    // changed.
    canvas.showOnlyPath("");
    const bool follow = modeBtn->currentIndex() == kFollowMode;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    // In "Target" mode both flags go out as false, whatever the boxes say.
    canvas.transferPath(follow ? kFollowMode : kTargetMode, follow && orientationBtn->isChecked(),
                        follow && positionBtn->isChecked(), timeOffsetText->text().toFloat(),
                        b2Vec2(distanceOffsetTextX->text().toFloat(), distanceOffsetTextY->text().toFloat()),
                        angleOffsetText->text().toFloat(), selected_name);
    closeOutWindow();
}

void PartsTransferWindowController::cancelClick()
{
    canvas.showOnlyPath("");
    closeOutWindow();
}

void PartsTransferWindowController::reject()
{
    // cancelClick hides the dialog without calling QDialog's reject, so there is no recursion;
    // finished and rejected are not emitted either.
    cancelClick();
}

void PartsTransferWindowController::closeOutWindow()
{
    hide();
    setWindowModality(Qt::NonModal);
}

PathBonesListWindowController::PathBonesListWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("PathBonesListWindowController");
    setWindowTitle("Pick Path");
    resize(280, 340);
    pathList = new QListWidget(this);
    pathList->setObjectName("pathList");
    pathList->setSelectionMode(QAbstractItemView::SingleSelection);
    okBtn = dialogButton(this, "okBtn", "OK");
    cancelBtn = dialogButton(this, "cancelBtn", "Cancel");
    connect(okBtn, &QPushButton::clicked, this, &PathBonesListWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &PathBonesListWindowController::cancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pathList, 1);
    layout->addLayout(buttons);
}

void PathBonesListWindowController::reloadData()
{
    listPaths(pathList);
}

void PathBonesListWindowController::okClick()
{
    // OK stays enabled in this dialog, so an empty selection is caught here; the dialog remains
    // open and the earlier name is kept.
    const QList<QListWidgetItem*> selected = pathList->selectedItems();
    if (selected.isEmpty()) {
        tvk::ui_bridge::alertRequest alert;
        alert.message = "Invalid Path Selected";
        alert.informativeText = "Nothing selected!";
        alert.buttons = {"Ok"};
        tvk::ui_bridge::runAlert(alert);
        return;
    }
    // Stored before accept, so code reacting to the accepted signal already finds the new name.
    selected_path_name = selected.front()->text().toStdString();
    accept();
}

void PathBonesListWindowController::cancelClick()
{
    reject();
}
