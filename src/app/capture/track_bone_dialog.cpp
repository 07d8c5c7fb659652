/*
 * Turns a bone's motion over a range of frames into keys of the selected motor.
 * openForSelectedMotor() tests the motor, fills the fields from the animation range and runs the
 * dialog; okClick() then reads fields, selection and bone cache afresh and does the keying. Both
 * buttons close the dialog, and OK does so without a message even when a missing bone, motor or
 * cache or an empty range left nothing to key.
 */
#include "app/capture/track_bone_dialog.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_hosts.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "motors/framework/curve_keying.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/mesh_bones_motor.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <string>

namespace engine_state = tvk::engine_state;

namespace {

// Why the motor cannot be tracked, and which motors can: those whose position tracking keys.
std::string untrackableMotorText(const meshBonesMotor& motor)
{
    // This list only words the message. Whether a motor is accepted is decided by
    // acceptsKeySamples(), so a new motor type that takes samples has to be added here by hand.
    const char* const trackable[] = {"meshIKMotor",       "meshIKRotateMotor", "meshSmoothIKMotor",
                                     "meshSmoothIKRotateMotor", "meshLegMotor", "meshFreeFKMotor",
                                     "meshPinRopePhysicsMotor"};
    std::string names;
    for (std::size_t i = 0; i < std::size(trackable); ++i) {
        // The last name is joined with "or", the others with commas: three names would read "A, B
        // or C".
        if (i > 0) names += i + 1 == std::size(trackable) ? " or " : ", ";
        names += dataExchangeWorker::displayNameOf(trackable[i]);
    }
    return "The selected motor, " + motor.getName() + " (" + dataExchangeWorker::displayNameOf(motor.getTypeName()) +
           "), cannot be keyed from a tracked bone. Tracking needs one of these on the bone: " + names +
           ". Install one with Install Motor on the Bones tab, select it and apply the tracking again.";
}

} // namespace

TrackBoneDialog::TrackBoneDialog(rigMotorEdits& rigEdits, QWidget* parent) : QDialog(parent), rigEdits(rigEdits)
{
    setObjectName("TrackBoneDialog");
    setWindowTitle("Apply Bone Tracking");
    setWindowModality(Qt::ApplicationModal);
    boneList = new QComboBox(this);
    boneList->setObjectName("boneList");
    auto field = [this](const char* name, QValidator* validator) {
        auto* made = new QLineEdit(this);
        made->setObjectName(name);
        // setValidator() does not take ownership, so the field is made the validator's parent and
        // deletes it.
        validator->setParent(made);
        made->setValidator(validator);
        return made;
    };
    startTimeText = field("startTimeText", new QIntValidator);
    endTimeText = field("endTimeText", new QIntValidator);
    offsetXText = field("offsetXText", new QDoubleValidator);
    offsetYText = field("offsetYText", new QDoubleValidator);
    offsetXText->setText("0");
    offsetYText->setText("0");
    boneSpaceCheck = new QCheckBox("Offset in Bone Space", this);
    boneSpaceCheck->setObjectName("boneSpaceCheck");
    auto* form = new QFormLayout;
    form->addRow("Track Bone:", boneList);
    form->addRow("Start Frame:", startTimeText);
    form->addRow("End Frame:", endTimeText);
    form->addRow("Offset X:", offsetXText);
    form->addRow("Offset Y:", offsetYText);
    form->addRow("", boneSpaceCheck);
    const okCancelButtons buttons = layOutFormDialog(this, form);
    okBtn = buttons.ok;
    cancelBtn = buttons.cancel;
    cancelBtn->setAutoDefault(false);
    connect(okBtn, &QPushButton::clicked, this, &TrackBoneDialog::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &TrackBoneDialog::cancelClick);
}

void TrackBoneDialog::prepareData(int startTime, int endTime)
{
    startTimeText->setText(QString::number(startTime));
    endTimeText->setText(QString::number(endTime));
    // The dialog can be filled more than once; without clearing, the bone names would pile up.
    boneList->clear();
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    // With no rig or root the list stays empty, its index is -1 and okClick() finds no bone.
    if (meshBone* root = rig ? rig->getRootBone() : nullptr)
        for (const std::string& name : root->getAllBoneNames()) boneList->addItem(QString::fromStdString(name));
    if (boneList->count() > 0) boneList->setCurrentIndex(0);
}

void TrackBoneDialog::okClick()
{
    // Text that is no number, an empty field included, gives 0 and is then subject to the clipping
    // below.
    int start = startTimeText->text().toInt();
    int end = endTimeText->text().toInt();
    const float offsetX = offsetXText->text().toFloat();
    const float offsetY = offsetYText->text().toFloat();
    const bool boneSpace = boneSpaceCheck->isChecked();
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    meshBone* root = rig ? rig->getRootBone() : nullptr;
    meshBone* bone = root && boneList->currentIndex() >= 0
                         ? root->findBoneByName(boneList->currentText().toStdString())
                         : nullptr;
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    posedCharacterMesh* posed = engine_state::getRenderPoseEntity();
    meshBoneCacheManager* cache = posed ? posed->getBoneCacheManager() : nullptr;
    // Only the animation range is baked: frames outside it have no bone to follow.
    const auto [first, last] = engine_state::getGlobalTimeRange();
    // With an animation range of 1 to 100, typed frames 50 to 200 become 50 to 100, while 120 to
    // 200 become 120 to 100, which the test below turns down.
    start = std::max(start, first);
    end = std::min(end, last);
    if (bone && motor && cache && start <= end) {
        // Pushed inside the test and before the keying, so the step holds the state without the
        // new keys and no step is made when nothing changes.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        rigEdits.underDrawLock([&] {
            meshBoneUtil::trackBoneIntoMotor(offsetX, offsetY, *motor, *bone, *cache, start, end, boneSpace);
        });
        // The new keys move bones, so the cached frames no longer match; this comes after the lock
        // is released.
        tvk::ui_bridge::setRigViewRecomputeCache();
    }
    closeOutWindow();
}

void TrackBoneDialog::cancelClick()
{
    closeOutWindow();
}

void TrackBoneDialog::closeOutWindow()
{
    QDialog::done(0);
}

void TrackBoneDialog::openForSelectedMotor()
{
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    if (!motor) return tvk::ui_bridge::showErrorAlert("No Bone Selected!", "Cannot run Track Bone");
    // Tested before the dialog opens, so the user does not fill in fields for a motor that cannot
    // take the keys.
    if (!motor->acceptsKeySamples())
        return tvk::ui_bridge::showErrorAlert("Selected Bone Motor cannot be used for Tracking!",
                                               untrackableMotorText(*motor));
    const auto [start, end] = engine_state::getGlobalTimeRange();
    prepareData(start, end);
    exec();
}
