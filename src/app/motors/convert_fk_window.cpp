/*
 * Collects a detail level and the free FK choice, and converts the selected bone motor with them.
 * The list is filled by reloadInfo alone, which has to be called before the sheet is shown;
 * converting looks up the selected motor afresh and never reads the list. Both buttons end the
 * sheet with the same code, so the result does not tell whether anything was converted.
 */
#include "app/motors/convert_fk_window.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_controls.h"
#include "model/mesh_bone.h"
#include "motors/framework/mesh_bones_motor.h"
#include "state/engine_state.h"
#include "state/motion_tools.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

namespace engine_state = tvk::engine_state;

// The code the sheet ends with, whichever button closed it.
constexpr int kSheetReturnCode = -1002;

} // namespace

ConvertFKViewController::ConvertFKViewController(rigMotorEdits& rig, QWidget* parent)
    : QDialog(parent), rig(rig)
{
    setObjectName("ConvertFKViewController");
    setWindowTitle("Convert to FK");
    resize(360, 380);

    boneListView = new QListWidget(this);
    boneListView->setObjectName("boneListView");
    // The bones converted are the motor's own: the list only shows them.
    boneListView->setSelectionMode(QAbstractItemView::NoSelection);
    // With neither selection nor focus, the list cannot be taken for a choice of bones.
    boneListView->setFocusPolicy(Qt::NoFocus);

    detailSlider = new QSlider(Qt::Horizontal, this);
    detailSlider->setObjectName("detailSlider");
    detailSlider->setRange(1, 100);
    // The value is set before the label is connected; the label starts from the same constant, so
    // the two agree from the beginning.
    detailSlider->setValue(kDefaultDetail);
    detailSlider->setToolTip("How closely the keys follow the motion: 1 keys sparsely, 100 keys most closely.");
    detailValueLabel = new QLabel(QString::number(kDefaultDetail), this);
    detailValueLabel->setObjectName("detailValueLabel");
    detailValueLabel->setMinimumWidth(30);
    connect(detailSlider, &QSlider::valueChanged, detailValueLabel,
            [this](int value) { detailValueLabel->setText(QString::number(value)); });
    freeFKCheck = new QCheckBox("Free FK", this);
    freeFKCheck->setObjectName("freeFKCheck");
    freeFKCheck->setToolTip("Keys each bone's transform in world space instead of its angle.");

    convertBtn = new QPushButton("Convert", this);
    convertBtn->setObjectName("convertBtn");
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    // Keeps Cancel from becoming the default button when it gets the focus.
    cancelBtn->setAutoDefault(false);
    connect(convertBtn, &QPushButton::clicked, this, &ConvertFKViewController::convertClick);
    connect(cancelBtn, &QPushButton::clicked, this, &ConvertFKViewController::cancelClick);

    auto* detailRow = new QHBoxLayout;
    detailRow->addWidget(new QLabel("Detail:", this));
    detailRow->addWidget(detailSlider, 1);
    detailRow->addWidget(detailValueLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(convertBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Bones of the motor:", this));
    layout->addWidget(boneListView, 1);
    layout->addLayout(detailRow);
    layout->addWidget(freeFKCheck);
    layout->addLayout(buttons);
}

// The old names are cleared first, so without a selected motor the list ends up empty rather than
// showing the previous motor's bones.
void ConvertFKViewController::reloadInfo()
{
    boneListView->clear();
    if (meshBonesMotor* motor = engine_state::getSelectedBoneMotor())
        for (meshBone* bone : motor->getBones()) boneListView->addItem(QString::fromStdString(bone->getName()));
}

void ConvertFKViewController::showSheet(QWidget* window)
{
    // Without a window to attach to, the dialog is shown by itself, not as a sheet.
    if (window)
        showAsSheet(this, window);
    else
        show();
}

void ConvertFKViewController::convertClick()
{
    // The motor selected at this moment is the one converted. With none, nothing is converted and
    // the sheet still ends.
    if (meshBonesMotor* motor = engine_state::getSelectedBoneMotor()) {
        const bool useFreeFK = freeFKCheck->isChecked();
        // The slider's range keeps the detail between 1 and 100; left alone, it passes 50.
        const float detail = float(detailSlider->value());
        // The lambda refers to locals of this block, so it must be run before runFKConversion
        // returns and must not be stored for later.
        motorPanels::runFKConversion(
            rig, [&] { engine_state::convertMotorToFK(motor, useFreeFK, detail); }, this);
    }
    // Ends the sheet only after the conversion call, which is given this dialog as its last
    // argument.
    done(kSheetReturnCode);
}

void ConvertFKViewController::cancelClick()
{
    // Leaves the motor untouched; the slider and the check box are not reset either.
    done(kSheetReturnCode);
}
