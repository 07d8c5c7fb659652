/*
 * Shows the selected force field's name, type and curves, and starts installing, removing and
 * assigning fields. The selected field is read from the engine state each time rather than kept
 * here. A notification drives the refresh: first the remove button, then the texts and the
 * inspector, whose resync waits for the next turn of the event loop. Removal goes through the
 * canvas, after which the panel empties itself.
 */
#include "app/motors/force_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/force_field_windows.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_hosts.h"
#include "app/motors/property_inspector_view.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/scene/force_field_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace engine_state = tvk::engine_state;

ForceEditView::ForceEditView(canvasForceFields& canvas, const motorPanelHosts& hosts, QWidget* parent)
    : QWidget(parent), canvas(canvas), hosts(hosts)
{
    setObjectName("ForceEditView");
    initUI();
    // The force-field outline announces each selection with this.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const tvk::Notification&) {
            motorSelectionNotify();
            updateViewData();
        },
        MAIN_NOTIFY_FORCE_FIELD_CHANGE);
}

ForceEditView::~ForceEditView()
{
    // The registered callback captures this view, so it must be gone before the view is.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void ForceEditView::initUI()
{
    using motorPanels::imageButton;
    using motorPanels::staticLabel;
    nameLabel = staticLabel(this, "nameLabel", "Motor Name:", false);
    nameValueLabel = staticLabel(this, "nameValueLabel", "", true);
    typeLabel = staticLabel(this, "typeLabel", "Motor Type:", false);
    typeValueLabel = staticLabel(this, "typeValueLabel", "", true);
    installMotorBtn = imageButton(this, "installMotorBtn", "Install Motor", "ui-toolbar-motor-button.png",
                                  "Installs a new force field into the scene.");
    removeMotorBtn = imageButton(this, "removeMotorBtn", "Remove Motor", "ui-toolbar-delete-button.png",
                                 "Removes the force field from the scene.");
    assignBtn = imageButton(this, "assignBtn", "Assign Field", QString(), "Assigns force fields to motors");
    // The panel starts as if no field were selected; the first notification that finds one enables
    // removal and shows the assign button.
    removeMotorBtn->setEnabled(false);
    assignBtn->hide();
    properties_inspector_view = new PropertyInspectorView(hosts, this);
    // Its own mode: a bake's end re-reads the selected field, not the selected region motor.
    properties_inspector_view->setMode(2);
    connect(installMotorBtn, &QPushButton::clicked, this, &ForceEditView::installMotorBtnClick);
    connect(removeMotorBtn, &QPushButton::clicked, this, &ForceEditView::removeMotorBtnClick);
    connect(assignBtn, &QPushButton::clicked, this, &ForceEditView::assignClick);
    placeUI();
}

void ForceEditView::placeUI()
{
    const float h = float(height());
    setViewOriginFromBottom(nameLabel, 5, h - 40);
    setViewOriginFromBottom(nameValueLabel, 85, h - 40);
    setViewOriginFromBottom(typeLabel, 5, h - 60);
    setViewOriginFromBottom(typeValueLabel, 85, h - 60);
    setViewOriginFromBottom(installMotorBtn, 5, h - 105);
    setViewOriginFromBottom(removeMotorBtn, 185, h - 105);
    setViewOriginFromBottom(assignBtn, 5, h - 155);
    // The top 245 pixels are kept for the labels and buttons, with 5 left free below. A panel 600
    // high gives the inspector 350; one 200 high would give -50, so the size stops at 0.
    properties_inspector_view->setGeometry(5, 245, std::max(width() - 5, 0), std::max(height() - 250, 0));
    properties_inspector_view->updateUI();
}

void ForceEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void ForceEditView::updateViewData()
{
    forceFieldMotor* field = engine_state::getSelectedForceField();
    assignBtn->setVisible(field != nullptr);
    if (!field) return;
    properties_inspector_view->setInterpolateManager(field);
    // Runs once control is back in the event loop, after the inspector has its new field. With
    // this view as the context object, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, &ForceEditView::updatePropertiesView);
    QString typeText = "<EMPTY>", nameText = "<EMPTY>";
    // Both texts stay "<EMPTY>" when no worker is registered for the field, even if the field
    // itself has a name.
    if (const dataExchangeWorker* worker =
            dataExchangeWorker::findWorkerForNode(dataExchangeWorker::getRegistry(), field)) {
        typeText = QString::fromStdString(worker->getDisplayName());
        nameText = QString::fromStdString(field->getName());
    }
    motorPanels::showValue(typeValueLabel, typeText);
    motorPanels::showValue(nameValueLabel, nameText);
}

void ForceEditView::motorSelectionNotify()
{
    removeMotorBtn->setEnabled(engine_state::getSelectedForceField() != nullptr);
}

void ForceEditView::updatePropertiesView()
{
    properties_inspector_view->resyncUI();
}

void ForceEditView::installMotorBtnClick()
{
    // The host may have no install sheet, in which case the click does nothing.
    if (FieldInstallMotorWindowController* sheet = hosts.dialogs.fieldInstallWindow())
        sheet->showSheet(window());
}

// With no field selected only the removal and the bake are skipped; the panel is still reset and
// the notification still posted.
void ForceEditView::removeMotorBtnClick()
{
    forceFieldMotor* field = engine_state::getSelectedForceField();
    if (field) {
        // The canvas takes the undo step.
        canvas.removeForceField(field);
        hosts.rig.askForBake();
    }
    // The inspector lets go of the removed field before anyone is notified and before it resyncs,
    // so neither step works on a field that has left the scene.
    properties_inspector_view->setInterpolateManager(nullptr);
    // This is not the notification the view itself observes, so the texts and buttons are reset by
    // hand below.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE, this);
    properties_inspector_view->resyncUI();
    motorPanels::showValue(nameValueLabel, "");
    motorPanels::showValue(typeValueLabel, "");
    removeMotorBtn->setEnabled(false);
    assignBtn->hide();
}

void ForceEditView::assignClick()
{
    FieldAssignWindowController* assign = hosts.dialogs.fieldAssignWindow();
    if (!assign) return;
    // Reloaded before each showing, so the window lists the current state and not that of its last
    // use.
    assign->reloadData();
    assign->runModal();
}
