/*
 * Small helpers shared by the motor panels: factories for their buttons, labels and pop-up menus,
 * and the closing steps of a bone motor change. The factories return children of the parent they
 * are given, so Qt's parent ownership frees them. runFKConversion builds on dropSelectedBoneMotor,
 * so the selection is gone before the draw lock is released.
 */
#include "app/motors/motor_panel_controls.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_hosts.h"
#include "app/motors/motor_panel_images.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace motorPanels {

QPushButton* imageButton(QWidget* parent, const char* name, const QString& title, const QString& image,
                         const QString& tip)
{
    auto* button = new QPushButton(motorPanelImage(image), title, parent);
    button->setObjectName(name);
    button->setIconSize(QSize(32, 32));
    button->setToolTip(tip);
    button->resize(156, 45);
    return button;
}

QLineEdit* staticLabel(QWidget* parent, const char* name, const QString& text, bool bold)
{
    auto* label = new QLineEdit(text, parent);
    label->setObjectName(name);
    makeLabelStatic(label);
    label->resize(200, 30);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(12);
        label->setFont(font);
    }
    return label;
}

void showValue(QLineEdit* label, const QString& text)
{
    label->setText(text);
    // Sixteen points of slack go on top of the text width: a text 250 wide gives a label of 266,
    // one 100 wide stays at 200.
    label->resize(std::max(200, label->fontMetrics().horizontalAdvance(text) + 16), label->height());
    label->setCursorPosition(0);
}

QMenu* popUpMenu(const QString& title, QPushButton* anchor, QWidget* parent)
{
    auto* menu = new QMenu(title, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    // Queued with the menu as context: if the menu is destroyed first, the call is dropped. The
    // anchor is captured as a plain pointer and must still exist when the queue runs.
    QMetaObject::invokeMethod(
        menu, [menu, anchor] { menu->popup(anchor->mapToGlobal(QPoint(0, 40))); }, Qt::QueuedConnection);
    return menu;
}

void dropSelectedBoneMotor(rigMotorEdits& rig)
{
    tvk::engine_state::setSelectedBoneMotor(nullptr);
    rig.boneMotorSelectionChanged();
}

void runFKConversion(rigMotorEdits& rig, const std::function<void()>& convert, QObject* sender)
{
    // Conversion and deselection share one lock, so no frame is drawn between them with a replaced
    // motor still selected. The notification goes last, when listeners find the selection already
    // null.
    rig.underDrawLock([&] {
        convert();
        dropSelectedBoneMotor(rig);
    });
    rig.bakeBeforeNextFrame();
    rig.clearKeysEditor();
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, sender);
}

void showInstallError(const std::string& message)
{
    tvk::ui_bridge::alertRequest alert;
    alert.style = tvk::ui_bridge::alertStyle::critical;
    alert.message = "Error installing motor";
    alert.informativeText = message;
    alert.buttons = {"OK"};
    tvk::ui_bridge::runAlert(alert);
}

} // namespace motorPanels
