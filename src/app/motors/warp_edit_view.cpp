/*
 * Gives the user buttons to add a warp, remove the selected one and start editing it, passing each
 * action to the canvas reference. The selected warp is looked up in the engine state at the time
 * of use, and a selection notification makes the panel refresh its buttons. Adding and removing
 * also post a warp change with the panel as sender, after the canvas has done its work.
 */
#include "app/motors/warp_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_hosts.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

#include <QPushButton>

namespace engine_state = tvk::engine_state;

namespace {

void postWarpChange(const void* sender)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_WARP_CHANGE, sender);
}

} // namespace

WarpEditView::WarpEditView(canvasWarps& canvas, QWidget* parent) : QWidget(parent), canvas(canvas)
{
    setObjectName("WarpEditView");
    initUI();
    // The callback captures the panel itself, so the registration must not outlive it; the
    // destructor removes it under the same observer pointer.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { updateUI(); }, MAIN_NOTIFY_WARP_SELECTION_CHANGE);
}

WarpEditView::~WarpEditView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void WarpEditView::initUI()
{
    using motorPanels::imageButton;
    installMotorBtn = imageButton(this, "installMotorBtn", "Add Warp", QString(), "Adds a new warp.");
    removeMotorBtn =
        imageButton(this, "removeMotorBtn", "Remove Warp", "ui-toolbar-delete-button.png", "Removes the warp.");
    editMotorBtn = imageButton(this, "editMotorBtn", "Edit Warp", QString(), "Enters mesh warp edit mode.");
    connect(installMotorBtn, &QPushButton::clicked, this, &WarpEditView::installMotorBtnClick);
    connect(removeMotorBtn, &QPushButton::clicked, this, &WarpEditView::removeMotorBtnClick);
    connect(editMotorBtn, &QPushButton::clicked, this, &WarpEditView::editMotorBtnClick);
    updateUI();
    placeUI();
}

void WarpEditView::placeUI()
{
    const float h = float(height());
    // Subtracting from the height keeps the buttons a fixed distance from the top edge: at a
    // height of 400 the first row gets 295, at 500 it gets 395. This is why each resize places
    // them again.
    setViewOriginFromBottom(installMotorBtn, 5, h - 105);
    setViewOriginFromBottom(removeMotorBtn, 185, h - 105);
    setViewOriginFromBottom(editMotorBtn, 5, h - 155);
}

void WarpEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void WarpEditView::updateUI()
{
    const bool selected = engine_state::getSelectedWarpMotor() != nullptr;
    removeMotorBtn->setEnabled(selected);
    editMotorBtn->setVisible(selected);
}

void WarpEditView::installMotorBtnClick()
{
    canvas.addWarp();
    postWarpChange(this);
}

void WarpEditView::removeMotorBtnClick()
{
    meshWarpMotor* warp = engine_state::getSelectedWarpMotor();
    if (!warp) return;
    canvas.removeWarp(warp);
    // The selection is read again here, so the buttons are right before observers hear of the
    // change.
    updateUI();
    postWarpChange(this);
}

void WarpEditView::editMotorBtnClick()
{
    // The canvas takes the one undo step of the editing pass as it enters it.
    if (engine_state::getSelectedWarpMotor()) canvas.editSelectedWarp();
}
