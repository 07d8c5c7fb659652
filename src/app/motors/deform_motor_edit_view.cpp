/*
 * Shows the selected region's deform motor and lets the user install, remove or edit it and set
 * the region's dual quaternion and image swap switches. Two notifications keep it current:
 * motorSelectionNotify sets the install and remove buttons, and updateViewData fills in the rest
 * from the first selected region and its motor. Changes made here follow one order: push an undo
 * state, change the rig under the draw lock, ask for a bake. Installing, editing and setting up
 * image swaps are handed to other windows.
 */
#include "app/motors/deform_motor_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/editing/sprite_swap_window.h"
#include "app/editing/swap_image_window.h"
#include "app/motors/deform_motor_window.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/property_inspector_view.h"
#include "model/mesh_render_region.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/post_notification.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

namespace engine_state = tvk::engine_state;
using motorPanels::imageButton;
using motorPanels::staticLabel;

// Stands in for both the type and the name when the selected motor has no registered worker, even
// if the motor itself has a name.
const char* const kEmpty = "<EMPTY>";

// One list shared by every instance of the view, created at first use. editMotorBtnClick refills
// it and runRegionsEditOption reads it by index.
std::vector<std::string>& editOptionList()
{
    static std::vector<std::string> list;
    return list;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& title, const QString& tip)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->resize(210, 45);
    return box;
}

// With several regions selected only the first counts; null means that none is selected.
meshRenderRegion* selectedRegion()
{
    const std::vector<meshRenderRegion*>& regions = engine_state::getSelectedRegions();
    return regions.empty() ? nullptr : regions.front();
}

// Null for a null motor, so callers can pass the selected region's motor without testing it first.
dataExchangeWorker* workerOf(meshDeformMotor* motor)
{
    return motor ? dataExchangeWorker::findWorkerForNode(dataExchangeWorker::getRegistry(), motor) : nullptr;
}

} // namespace

DeformMotorEditView::DeformMotorEditView(const motorPanelHosts& hosts, QWidget* parent)
    : QWidget(parent), hosts(hosts)
{
    setObjectName("DeformMotorEditView");
    initUI();
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    centre.addObserver(
        this, [this](const tvk::Notification&) { motorSelectionNotify(); },
        MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE);
    // The regions outline refreshes the panel when the user picks a region; picks on the
    // canvas announce themselves with this, so the panel follows them too.
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            // Deferred to the event loop, so the code that posted the notification finishes first.
            // Passing this as the context drops the call if the view is destroyed in between.
            QTimer::singleShot(0, this, [this] {
                updateViewData();
                motorSelectionNotify();
            });
        },
        MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE);
}

// The observers' callbacks capture this, so they have to be gone before the object is.
DeformMotorEditView::~DeformMotorEditView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

const std::vector<std::string>& DeformMotorEditView::getEditOptionList()
{
    return editOptionList();
}

void DeformMotorEditView::initUI()
{
    nameLabel = staticLabel(this, "nameLabel", "Motor Name:", false);
    nameValueLabel = staticLabel(this, "nameValueLabel", "", true);
    typeLabel = staticLabel(this, "typeLabel", "Motor Type:", false);
    typeValueLabel = staticLabel(this, "typeValueLabel", "", true);
    installMotorBtn =
        imageButton(this, "installMotorBtn", "Install Motor", "ui-toolbar-motor-button.png",
                    "Installs a new deformation motor to the selected region. This will overwrite "
                    "any existing motor affecting the selected region.");
    removeMotorBtn = imageButton(this, "removeMotorBtn", "Remove Motor", "ui-toolbar-delete-button.png",
                                 "Removes the motor from this region.");
    editMotorBtn = imageButton(this, "editMotorBtn", "Edit Motor", "ui-toolbar-edit-motor.png",
                               "Enters motor edit mode.");
    disableDqSwitchBtn = checkBox(this, "disableDqSwitchBtn", "Disable DQ Deform",
                                  "Disables/Enables Dual Quaternion Deformation on this region.");
    enableImageSwitchBtn = checkBox(this, "enableImageSwitchBtn", "Enable Image Swap",
                                    "Enables image swapping for this region.");
    configureImageSwitchBtn = imageButton(this, "configureImageSwitchBtn", "Image Swap",
                                          "ui-toolbar-picture.png", "Setup image swapping parameters.");
    // These two wait for motorSelectionNotify and the hidden controls below for updateViewData, so
    // nothing can be clicked before a region is known.
    installMotorBtn->setEnabled(false);
    removeMotorBtn->setEnabled(false);
    for (QWidget* hidden : std::initializer_list<QWidget*>{editMotorBtn, disableDqSwitchBtn,
                                                           enableImageSwitchBtn, configureImageSwitchBtn})
        hidden->hide();
    configureImageSwitchBtn->setEnabled(false);

    // Has to exist before the placeUI call at the end, which positions it without a null test.
    properties_inspector_view = new PropertyInspectorView(hosts, this);
    properties_inspector_view->setMode(1);

    connect(installMotorBtn, &QPushButton::clicked, this, &DeformMotorEditView::installMotorBtnClick);
    connect(removeMotorBtn, &QPushButton::clicked, this, &DeformMotorEditView::removeMotorBtnClick);
    connect(editMotorBtn, &QPushButton::clicked, this, &DeformMotorEditView::editMotorBtnClick);
    // The switches listen to clicked, which setChecked does not emit. Refreshing them in
    // updateViewData therefore pushes no undo state and starts no bake, as a click by the user
    // does.
    connect(disableDqSwitchBtn, &QCheckBox::clicked, this, &DeformMotorEditView::disableDqSwitchBtnClick);
    connect(enableImageSwitchBtn, &QCheckBox::clicked, this, &DeformMotorEditView::enableImageSwitchBtnClick);
    connect(configureImageSwitchBtn, &QPushButton::clicked, this,
            &DeformMotorEditView::configureImageSwitchBtnClick);
    placeUI();
}

void DeformMotorEditView::placeUI()
{
    // The offsets count up from the panel's bottom, so taking them from the height keeps the rows
    // in place below the top edge when the panel is resized.
    const float top = float(height()) - 5.0f;
    setViewOriginFromBottom(nameLabel, 5, top - 35);
    setViewOriginFromBottom(nameValueLabel, 85, top - 35);
    setViewOriginFromBottom(typeLabel, 5, top - 55);
    setViewOriginFromBottom(typeValueLabel, 85, top - 55);
    setViewOriginFromBottom(installMotorBtn, 5, top - 100);
    setViewOriginFromBottom(removeMotorBtn, 185, top - 100);
    setViewOriginFromBottom(editMotorBtn, 5, top - 150);
    setViewOriginFromBottom(enableImageSwitchBtn, 5, top - 200);
    setViewOriginFromBottom(configureImageSwitchBtn, 185, top - 200);
    setViewOriginFromBottom(disableDqSwitchBtn, 5, top - 250);
    // Reaches from 245 below the top to 5 short of the bottom: a height of 700 gives the inspector
    // 450. The clamps prevent negative sizes while the panel is less than 250 high or 5 wide.
    properties_inspector_view->setGeometry(5, 245, std::max(width() - 5, 0), std::max(height() - 250, 0));
    properties_inspector_view->updateUI();
}

void DeformMotorEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

// Refreshes the region's switches first, hiding them when no region is selected, and goes on to
// the texts and the inspector only when there is a motor. The install and remove buttons are left
// to motorSelectionNotify.
void DeformMotorEditView::updateViewData()
{
    meshRenderRegion* region = selectedRegion();
    for (QWidget* regionSwitch :
         std::initializer_list<QWidget*>{enableImageSwitchBtn, configureImageSwitchBtn, disableDqSwitchBtn})
        regionSwitch->setVisible(region != nullptr);
    if (region) {
        enableImageSwitchBtn->setChecked(region->getUseUvWarp());
        configureImageSwitchBtn->setEnabled(region->getUseUvWarp());
        // The box says disable while the region stores use, hence the inversion.
        disableDqSwitchBtn->setChecked(!region->getUseDq());
    }
    // Hidden up front, so the early return below cannot leave a previous motor's button on show.
    editMotorBtn->hide();

    // A region without a motor leaves the texts as they were.
    meshDeformMotor* motor = engine_state::getSelectedRegionDeformMotor();
    if (!motor) return;
    properties_inspector_view->setInterpolateManager(motor);
    // The inspector gets the motor now but resyncs on a later pass of the event loop. If another
    // motor is set before then, the resync works on that one.
    QTimer::singleShot(0, this, &DeformMotorEditView::updatePropertiesView);
    QString typeText = kEmpty, nameText = kEmpty;
    if (dataExchangeWorker* worker = workerOf(motor)) {
        typeText = QString::fromStdString(worker->getDisplayName());
        nameText = QString::fromStdString(motor->getName());
        // Editing is opt-in: the button appears only if the worker has this attribute with exactly
        // the value YES.
        const auto edit = worker->getAttributes().find("MOTOR_EDIT");
        if (edit != worker->getAttributes().end() && edit->second == "YES") {
            editMotorBtn->show();
        }
    }
    motorPanels::showValue(typeValueLabel, typeText);
    motorPanels::showValue(nameValueLabel, nameText);
}

void DeformMotorEditView::updatePropertiesView()
{
    properties_inspector_view->resyncUI();
}

// Installing needs only a region, since a new motor may replace an existing one; removing needs a
// motor as well.
void DeformMotorEditView::motorSelectionNotify()
{
    meshRenderRegion* region = selectedRegion();
    installMotorBtn->setEnabled(region != nullptr);
    removeMotorBtn->setEnabled(region && engine_state::getSelectedRegionDeformMotor());
}

void DeformMotorEditView::installMotorBtnClick()
{
    // The sheet is attached to the top-level window that holds this panel. If the host has no
    // sheet to give, the click does nothing.
    if (DeformMotorWindowController* sheet = hosts.dialogs.deformInstallWindow()) sheet->showSheet(window());
}

void DeformMotorEditView::removeMotorBtnClick()
{
    meshDeformMotor* motor = engine_state::getSelectedRegionDeformMotor();
    meshDeformMotorManager* manager = engine_state::getGlobalDeformMotorManager();
    if (motor && manager) {
        // Pushed before the motor goes, as the state to return to has to include it.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        // The manager lets go of the motor before it is deleted, and both happen under the draw
        // lock, so drawing under that lock does not meet a pointer to a freed motor.
        hosts.rig.underDrawLock([&] {
            manager->removeMotor(motor);
            delete motor;
        });
        hosts.rig.askForBake();
        tvk::postNotification(MAIN_NOTIFY_REGION_NEW_CHANGE, this);
        tvk::postNotification(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
    }
    // Done even when there was nothing to remove. The inspector has to let go of the motor before
    // it resyncs, or it would work on a deleted object.
    properties_inspector_view->setInterpolateManager(nullptr);
    properties_inspector_view->resyncUI();
    removeMotorBtn->setEnabled(false);
}

// A worker without extra options goes straight to the default editing. Otherwise a menu opens with
// the default as its first entry, followed by the worker's own options.
void DeformMotorEditView::editMotorBtnClick()
{
    dataExchangeWorker* worker = workerOf(engine_state::getSelectedRegionDeformMotor());
    if (!worker) return;
    const std::vector<std::string> options = worker->getEditOptions();
    if (options.empty()) {
        onRunRegionsEditMotor();
        return;
    }
    QMenu* menu = motorPanels::popUpMenu("Edit Motor Options", editMotorBtn, this);
    connect(menu->addAction("Default Edit Motor"), &QAction::triggered, this,
            &DeformMotorEditView::onRunRegionsEditMotor);
    // The menu items carry only an index, so the shared list is refilled from this worker before
    // one of them can be chosen.
    editOptionList().clear();
    // Five options, for example, give a list of five but menu items for indices 0 to 2 alone.
    for (std::size_t i = 0; i < options.size(); ++i) {
        editOptionList().push_back(options[i]);
        // Three options have items.
        if (i < 3)
            connect(menu->addAction(QString::fromStdString(options[i])), &QAction::triggered, this,
                    [this, i] { runRegionsEditOption(int(i)); });
    }
}

// Looks the worker up again, because the selection may have changed since the menu was built. An
// index outside the list is ignored.
void DeformMotorEditView::runRegionsEditOption(int index)
{
    dataExchangeWorker* worker = workerOf(engine_state::getSelectedRegionDeformMotor());
    if (!worker || index < 0 || index >= int(editOptionList().size())) return;
    worker->runEditOption(editOptionList()[std::size_t(index)]);
}

// The undo state is pushed once on entry, before the window is told by type name which motor to
// edit. Without a motor nothing is pushed.
void DeformMotorEditView::onRunRegionsEditMotor()
{
    meshDeformMotor* motor = engine_state::getSelectedRegionDeformMotor();
    if (!motor) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    hosts.window.editDeformMotor(motor->getTypeName());
}

void DeformMotorEditView::disableDqSwitchBtnClick()
{
    meshRenderRegion* region = selectedRegion();
    meshDeformMotorManager* manager = engine_state::getGlobalDeformMotorManager();
    if (!region || !manager) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    // The box's state goes in without inversion, because setDisableDq takes the same negative
    // sense as the box.
    hosts.rig.underDrawLock([&] { manager->setDisableDq(region, disableDqSwitchBtn->isChecked()); });
    hosts.rig.askForBake();
}

void DeformMotorEditView::enableImageSwitchBtnClick()
{
    meshRenderRegion* region = selectedRegion();
    meshUVMotorManager* manager = engine_state::getGlobalUVMotorManager();
    if (!region || !manager) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    const bool on = enableImageSwitchBtn->isChecked();
    // The region's flag and the motor behind it change under one lock, so drawing under that lock
    // does not see one without the other.
    hosts.rig.underDrawLock([&] {
        region->setUseUvWarp(on);
        if (on) {
            manager->addMotorForRegion(region);
        } else if (meshUVSwapMotor* motor = manager->getMotorForRegion(region)) {
            // Reached only if the region had a swap motor. It leaves the manager before it is
            // deleted, so the manager keeps no pointer to it.
            manager->removeMotor(motor);
            delete motor;
        }
    });
    configureImageSwitchBtn->setEnabled(on);
    hosts.rig.askForBake();
}

void DeformMotorEditView::configureImageSwitchBtnClick()
{
    QMenu* menu = motorPanels::popUpMenu("Image Swap Method", configureImageSwitchBtn, this);
    connect(menu->addAction("Sprite Frame Manager"), &QAction::triggered, this,
            &DeformMotorEditView::spriteManagerImageSwapClick);
    connect(menu->addAction("Local Region Image"), &QAction::triggered, this,
            &DeformMotorEditView::localImageSwapClick);
}

void DeformMotorEditView::spriteManagerImageSwapClick()
{
    SpriteSwapWindowController* sheet = hosts.dialogs.spriteSwapWindow();
    if (!sheet) return;
    // Each click adds a connection to the sheet. Being single shot, it goes away after one use;
    // lasting ones would pile up and ask for a bake for every earlier opening as well.
    connect(
        sheet, &QDialog::finished, this,
        [this, sheet] {
            // A sheet closed with another response changes nothing here, so no bake is asked for.
            if (sheet->getResponse() == SpriteSwapWindowController::kSetResponse) hosts.rig.askForBake();
        },
        Qt::SingleShotConnection);
    sheet->openForFrame(engine_state::getCurrentTime());
}

void DeformMotorEditView::localImageSwapClick()
{
    SwapImageWindowController* sheet = hosts.dialogs.swapImageWindow();
    if (!sheet) return;
    // The sheet gets the current frame before its rendering and regeneration are started, and is
    // shown only after both calls.
    sheet->setValTime(engine_state::getCurrentTime());
    sheet->startRender(true);
    sheet->regenProcess();
    // Connected before the sheet is shown, so its finish is not missed, and single shot for the
    // same reason as in spriteManagerImageSwapClick.
    connect(
        sheet, &QDialog::finished, this,
        [this, sheet] {
            if (sheet->getResponse() == SwapImageWindowController::kSetResponse) hosts.rig.askForBake();
        },
        Qt::SingleShotConnection);
    sheet->showSheet();
}
