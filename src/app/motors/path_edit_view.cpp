/*
 * The path panel: four buttons that add, remove, edit and duplicate paths through the canvas
 * interface. The selection lives in the engine state, not here; a notification of its change makes
 * updateUI read it again. Each click checks its precondition, pushes an undo state and only then
 * calls the canvas, so undo returns to the paths as they were. Adding, removing and duplicating
 * then post a path change with this view as the sender.
 */
#include "app/motors/path_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_hosts.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QPushButton>

namespace engine_state = tvk::engine_state;

namespace {

void postPathChange(const void* sender)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_PATH_CHANGE, sender);
}

} // namespace

PathEditView::PathEditView(canvasPaths& canvas, rigMotorEdits& rig, QWidget* parent)
    : QWidget(parent), canvas(canvas), rig(rig)
{
    setObjectName("PathEditView");
    initUI();
    // The callback captures this view, so the destructor has to remove the observer, or a later
    // notification would call into a deleted object.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { updateUI(); }, MAIN_NOTIFY_PATH_SELECTION_CHANGE);
}

PathEditView::~PathEditView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void PathEditView::initUI()
{
    using motorPanels::imageButton;
    installMotorBtn = imageButton(this, "installMotorBtn", "Add Path", "ui-toolbar-path.png", "Adds a new path.");
    removeMotorBtn =
        imageButton(this, "removeMotorBtn", "Remove Path", "ui-toolbar-delete-button.png", "Removes the path.");
    editMotorBtn =
        imageButton(this, "editMotorBtn", "Edit Path", "ui-toolbar-path-edit.png", "Enters path edit mode.");
    duplicateMotorBtn =
        imageButton(this, "duplicateMotorBtn", "Duplicate Path", QString(), "Duplicates the selected Path");
    connect(installMotorBtn, &QPushButton::clicked, this, &PathEditView::installMotorBtnClick);
    connect(removeMotorBtn, &QPushButton::clicked, this, &PathEditView::removeMotorBtnClick);
    connect(editMotorBtn, &QPushButton::clicked, this, &PathEditView::editMotorBtnClick);
    connect(duplicateMotorBtn, &QPushButton::clicked, this, &PathEditView::duplicateMotorBtnClick);
    // Both calls use all four buttons, so they come after the last one is made.
    updateUI();
    placeUI();
}

void PathEditView::placeUI()
{
    // Offsets are taken from the height, so the rows keep their distance from the top as the panel
    // grows, provided this runs again at each resize. The rows are 50 apart, which leaves 5
    // between buttons 45 high.
    const float h = float(height());
    setViewOriginFromBottom(installMotorBtn, 5, h - 105);
    setViewOriginFromBottom(removeMotorBtn, 185, h - 105);
    setViewOriginFromBottom(editMotorBtn, 5, h - 155);
    setViewOriginFromBottom(duplicateMotorBtn, 185, h - 155);
}

void PathEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void PathEditView::updateUI()
{
    // Without a selection Remove stays in view but disabled, while Edit and Duplicate disappear.
    const bool selected = engine_state::getSelectedPathMotor() != nullptr;
    removeMotorBtn->setEnabled(selected);
    editMotorBtn->setVisible(selected);
    duplicateMotorBtn->setVisible(selected);
}

void PathEditView::installMotorBtnClick()
{
    // Leaving before the push matters: an undo step for a click that did nothing would cost the
    // user an empty undo.
    if (!engine_state::getPathMotorManager()) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    canvas.addPath();
    postPathChange(this);
}

void PathEditView::removeMotorBtnClick()
{
    const meshPathMotor* path = engine_state::getSelectedPathMotor();
    if (!path) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    // The name is read while the path still exists; the pointer must not be used after this call.
    canvas.removePath(path->getName());
    // The canvas let go of the selection with the path: nothing is left to remove or edit.
    updateUI();
    // Of the four actions, only removal asks for a bake here.
    rig.askForBake();
    postPathChange(this);
}

void PathEditView::duplicateMotorBtnClick()
{
    const meshPathMotor* path = engine_state::getSelectedPathMotor();
    if (!path) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    canvas.duplicatePath(path->getName());
    postPathChange(this);
}

void PathEditView::editMotorBtnClick()
{
    // Entering edit mode changes no path yet, so no path change is posted.
    if (!engine_state::getSelectedPathMotor()) return;
    // The one undo step of the whole editing pass: the bar's edits take none of their own.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    canvas.editSelectedPath();
}
