/*
 * Reads a frame range and a repeat count and has the motion tools write the repeated keys. OK
 * edits the curves and drops the selected motor under the draw lock, then asks for a bake, clears
 * the keys editor, tells observers and closes; a failure is reported last. Both buttons hide the
 * window rather than destroy it, so it can be run again.
 */
#include "app/motors/anim_loop_motor_window.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_hosts.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/motion_tools.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AnimLoopMotorWindowController::AnimLoopMotorWindowController(rigMotorEdits& rig, QWidget* parent)
    : QDialog(parent), rig(rig)
{
    setObjectName("AnimLoopMotorWindowController");
    setWindowTitle("Loop Selected Motors");
    const auto field = [this](const char* name, const char* text, const char* tip) {
        auto* made = new QLineEdit(text, this);
        made->setObjectName(name);
        // The validator is a child of its field and is deleted with it.
        made->setValidator(new NumbersOnly(made));
        made->setToolTip(tip);
        return made;
    };
    startText = field("startText", "0", "The first frame of the keys repeated.");
    endText = field("endText", "24", "The frame where the repeated keys end and the first repeat starts.");
    repeatText = field("repeatText", "1", "How many times the keys are repeated after the end frame.");
    okBtn = new QPushButton("OK", this);
    okBtn->setObjectName("okBtn");
    okBtn->setDefault(true);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    // Otherwise Cancel would become the default button on taking the focus, and Return would
    // cancel.
    cancelBtn->setAutoDefault(false);
    connect(okBtn, &QPushButton::clicked, this, &AnimLoopMotorWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &AnimLoopMotorWindowController::cancelClick);

    auto* form = new QFormLayout;
    form->addRow("Start Frame:", startText);
    form->addRow("End Frame:", endText);
    form->addRow("Repeat:", repeatText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void AnimLoopMotorWindowController::runModal()
{
    // Modality has to be set while the window is hidden, as Qt applies it on showing.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void AnimLoopMotorWindowController::okClick()
{
    // Text that is no number reads as 0.
    const int start = startText->text().toInt(), end = endText->text().toInt(), repeat = repeatText->text().toInt();
    bool looped = false;
    rig.underDrawLock([&] {
        // With start 0, end 24 and repeat 2, the keys of frames 0 to 24 are written again from 24
        // and from 48, ending at 72.
        looped = tvk::engine_state::repeatMotorCurveRange(repeat, float(start), float(end));
        // The selected motor is dropped whether or not the loop succeeded, and the bake, the
        // clearing and the notification below follow in both cases.
        motorPanels::dropSelectedBoneMotor(rig);
    });
    rig.askForBake();
    rig.clearKeysEditor();
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
    // The window is hidden and no longer modal before an alert can appear, so the two never
    // compete for input.
    closeOutWindow();
    if (!looped)
        tvk::ui_bridge::showErrorAlert("Could not loop the motors",
                                        "Select bones driven by motors, and give a start frame below the end frame, "
                                        "both inside the clip's range, and a repeat of at least 1.");
}

void AnimLoopMotorWindowController::cancelClick()
{
    closeOutWindow();
}

void AnimLoopMotorWindowController::closeOutWindow()
{
    // Hiding comes first because a change of modality does not act on a window that is showing.
    hide();
    setWindowModality(Qt::NonModal);
}
