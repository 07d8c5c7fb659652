/*
 * Runs the guide panel's buttons against whichever guide is selected at that moment. Selection
 * notifications lead to updateUI, which decides what can be pressed, while each click reads the
 * selection again for itself. Removal goes through the canvas, and a new time scale is written to
 * the video guide under the draw lock after an undo step. Both then post the guide change
 * notification so that other views can follow.
 */
#include "app/motors/guide_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/guide_install_window.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_hosts.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace engine_state = tvk::engine_state;

namespace {

// Null both when nothing is selected and when the selected guide is not a video, so callers need
// only one test.
meshGuideVideo* selectedVideoGuide()
{
    return dynamic_cast<meshGuideVideo*>(engine_state::getSelectedGuideMotor());
}

} // namespace

GuideEditView::GuideEditView(canvasGuides& canvas, rigMotorEdits& rig, motorDialogs& dialogs, QWidget* parent)
    : QWidget(parent), canvas(canvas), rig(rig), dialogs(dialogs)
{
    setObjectName("GuideEditView");
    initUI();
    // The update is put off to the next turn of the event loop, so it reads the selection after
    // the sender has finished. With this view as the timer's context, Qt drops the call if the
    // view is destroyed first.
    for (const char* name : {MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE, MAIN_NOTIFY_GUIDE_SELECTION_CHANGE})
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [this](const tvk::Notification&) { QTimer::singleShot(0, this, &GuideEditView::updateUI); }, name);
}

GuideEditView::~GuideEditView()
{
    // The observers capture this view, so they must be gone before it is.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void GuideEditView::initUI()
{
    using motorPanels::imageButton;
    installMotorBtn = imageButton(this, "installMotorBtn", "Install Guide", "ui-toolbar-guide.png",
                                  "Installs a new guide to the scene.");
    removeMotorBtn = imageButton(this, "removeMotorBtn", "Remove Motor", "ui-toolbar-delete-button.png",
                                 "Removes the guide from the scene.");
    settingsMotorBtn =
        imageButton(this, "settingsMotorBtn", "Settings", "ui-toolbar-edit-motor.png", "Settings on this guide");
    mocapBtn = imageButton(this, "mocapBtn", "Motion", "ui-toolbar-motion.png",
                           "Tracks a spot of the guide's movie into a new path.");
    connect(installMotorBtn, &QPushButton::clicked, this, &GuideEditView::installMotorBtnClick);
    connect(removeMotorBtn, &QPushButton::clicked, this, &GuideEditView::removeMotorBtnClick);
    connect(settingsMotorBtn, &QPushButton::clicked, this, &GuideEditView::settingsMotorBtnClick);
    // The guide is looked up when the button is clicked, not when the connection is made, so the
    // dialog gets the current selection.
    connect(mocapBtn, &QPushButton::clicked, this,
            [this] { dialogs.openMotionCapture(selectedVideoGuide()); });
    // Both calls use all four buttons, so they come after the last one is made.
    updateUI();
    placeUI();
}

void GuideEditView::placeUI()
{
    // Positions count from the bottom, so subtracting from the height keeps the rows at a fixed
    // distance from the top edge. At a height of 300 they lie at 245 and 195, which is 55 and 105
    // below the top, and each resize has to work them out again.
    const float h = float(height());
    setViewOriginFromBottom(installMotorBtn, 5, h - 55);
    setViewOriginFromBottom(removeMotorBtn, 185, h - 55);
    setViewOriginFromBottom(settingsMotorBtn, 5, h - 105);
    setViewOriginFromBottom(mocapBtn, 185, h - 105);
}

void GuideEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void GuideEditView::updateUI()
{
    removeMotorBtn->setEnabled(engine_state::getSelectedGuideMotor() != nullptr);
    const bool video = selectedVideoGuide() != nullptr;
    settingsMotorBtn->setVisible(video);
    mocapBtn->setVisible(video);
}

void GuideEditView::installMotorBtnClick()
{
    if (GuideInstallWindowController* sheet = dialogs.guideInstallWindow()) sheet->showSheet(window());
}

void GuideEditView::removeMotorBtnClick()
{
    const meshGuideMotor* guide = engine_state::getSelectedGuideMotor();
    // The button may still be enabled for a moment after the selection is gone, because updateUI
    // runs late.
    if (!guide) return;
    // The canvas asks first: the guide's file goes with it, and undo cannot bring that back.
    if (!canvas.removeGuide(guide->getName(), true)) return;
    // Cleared right after the removal, so the selection does not go on naming a guide that has
    // been removed; the local pointer is not used again either.
    engine_state::setSelectedGuideMotor(nullptr);
    updateUI();
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_GUIDE_CHANGE, this);
}

void GuideEditView::settingsMotorBtnClick()
{
    meshGuideVideo* video = selectedVideoGuide();
    if (!video) return;
    char shown[64];
    // This text fills the field and is also quoted in the refusal below. A scale of 1.5 appears as
    // "1.500000".
    std::snprintf(shown, sizeof shown, "%f", double(video->getTimeScale()));
    tvk::ui_bridge::alertRequest request;
    request.message = "Enter time scale:";
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = shown;
    // 0 is the index of "OK" in the button list; another answer leaves the guide unchanged.
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    bool isNumber = false;
    // The alert hands the typed text back in the request. " 2.5 " gives 2.5, while "2x" and an
    // empty field fail to convert. The test below is written as not above 0 so that it also turns
    // away NaN, which toFloat accepts.
    const float scale = QString::fromStdString(request.fieldText).trimmed().toFloat(&isNumber);
    // A time scale that is no positive number would stop or reverse the video: refused.
    if (!isNumber || !(scale > 0.0f)) {
        tvk::ui_bridge::showErrorAlert("Invalid time scale",
                                        "The time scale is a number above 0; the guide keeps " + std::string(shown) +
                                            ".");
        return;
    }
    // Taken only once the number has been accepted, so a cancelled or refused entry leaves no
    // empty undo step.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    rig.underDrawLock([&] { video->setTimeScale(scale); });
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_GUIDE_CHANGE, this);
}
