/*
 * Collects a frame range and a scaling choice and hands them to AppSideUtil::autoFitSpriteSwaps
 * for the selected region. runModal fills in the range on the first run and then blocks in exec
 * until okClick or cancelClick closes the dialog. okClick looks up the region's motors at the
 * moment of the click and refuses if one is missing; otherwise it saves undo state, runs the fit
 * under the host's draw lock and then asks for a bake.
 */
#include "app/editing/sprite_size_window.h"

#include "app/controls/interface_helpers.h"
#include "app/editing/editing_hosts.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/sprite_auto_fit.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

namespace {

namespace engine_state = tvk::engine_state;

} // namespace

// The host is kept by reference and has to outlive the dialog.
SpriteSizeWindowController::SpriteSizeWindowController(swapSheetHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("SpriteSizeWindowController");
    setWindowTitle("Auto Fit Sprite Swaps");
    setModal(true);
    startText = new QLineEdit(this);
    startText->setObjectName("startText");
    // No range is given, so negative frames can be typed as well.
    startText->setValidator(new QIntValidator(startText));
    endText = new QLineEdit(this);
    endText->setObjectName("endText");
    endText->setValidator(new QIntValidator(endText));
    relSizeCheck = new QCheckBox("Relative Size, keeping the axis:", this);
    relSizeCheck->setObjectName("relSizeCheck");
    axisCombo = new QComboBox(this);
    axisCombo->setObjectName("axisCombo");
    // The position in this list is what okClick passes on as the axis: 0 for X, 1 for Y.
    axisCombo->addItems({"X", "Y"});

    auto* form = new QFormLayout;
    form->addRow("Start Frame:", startText);
    form->addRow("End Frame:", endText);
    auto* relative = new QHBoxLayout;
    relative->addWidget(relSizeCheck);
    relative->addWidget(axisCombo);
    form->addRow(relative);
    const okCancelButtons buttons = layOutFormDialog(this, form);
    okBtn = buttons.ok;
    cancelBtn = buttons.cancel;

    connect(okBtn, &QPushButton::clicked, this, &SpriteSizeWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &SpriteSizeWindowController::cancelClick);
}

void SpriteSizeWindowController::initUI()
{
    const auto [start, end] = engine_state::getGlobalTimeRange();
    startText->setText(QString::number(start));
    endText->setText(QString::number(end));
}

void SpriteSizeWindowController::runModal()
{
    // The range of the project open when the dialog is first used; later runs keep what the
    // user typed.
    if (!ui_ready) {
        ui_ready = true;
        initUI();
    }
    exec();
}

void SpriteSizeWindowController::okClick()
{
    // The cast gives null when the selected deform motor is absent or of another kind. swaps is
    // then null too, so the single test below covers a missing transform motor, manager or swap
    // motor.
    auto* transform = dynamic_cast<meshDeformXformMotor*>(engine_state::getSelectedRegionDeformMotor());
    meshUVMotorManager* images = engine_state::getGlobalUVMotorManager();
    meshUVSwapMotor* swaps = transform && images ? images->getMotorForRegion(transform->getRegion()) : nullptr;
    if (!swaps) {
        tvk::ui_bridge::alertRequest request;
        request.message = "Cannot Auto Size Sprite Swaps";
        request.informativeText = "Enable Sprite Swapping on this Region first to use this feature.";
        request.buttons = {"Ok"};
        tvk::ui_bridge::runAlert(request);
        return;
    }
    // Pushed after the checks, so a refused click adds no undo step, and before the fit, so the
    // step holds the state the fit is about to change.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    // toInt gives 0 for an emptied field, so a blank start or end means frame 0.
    const float start = float(startText->text().toInt()), end = float(endText->text().toInt());
    const auto fit = [&] {
        AppSideUtil::autoFitSpriteSwaps(relSizeCheck->isChecked(), axisCombo->currentIndex(), float(engine_state::getCurrentTime()),
                                        start, end, *transform, *images, *swaps);
    };
    host.underDrawLock(fit);
    host.bakeBlocked();
    accept();
}

void SpriteSizeWindowController::cancelClick()
{
    reject();
}
