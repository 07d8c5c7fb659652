#pragma once

// The pieces the motor panels share: their controls as the panels make them, the menus they
// pop up under a button, and the steps that follow a change of the bone motors. Main thread
// only.

#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QMenu;
class QObject;
class QPushButton;
class QWidget;
class rigMotorEdits;

namespace motorPanels {

// 156 by 45, the picture left of the title.
QPushButton* imageButton(QWidget* parent, const char* name, const QString& title, const QString& image,
                         const QString& tip);
// 200 by 30, static; the values in bold 12 point.
QLineEdit* staticLabel(QWidget* parent, const char* name, const QString& text, bool bold);
// Shows the text from its start, the label widened past 200 points when the text needs it.
void showValue(QLineEdit* label, const QString& text);
// A menu that opens, once the present event is over, where a press 40 points below the
// button's top-left corner would be; it is deleted when it closes.
QMenu* popUpMenu(const QString& title, QPushButton* anchor, QWidget* parent);
// No bone motor is selected, and the canvas lets go of the one it held. Under the draw lock.
void dropSelectedBoneMotor(rigMotorEdits& rig);
// Runs an FK conversion under the draw lock; then no bone motor is selected, the canvas bakes
// the clip before its next frame, the keys editor lets go of the replaced motors and the
// panels hear of it from the sender.
void runFKConversion(rigMotorEdits& rig, const std::function<void()>& convert, QObject* sender);
// The critical alert of a refused bone motor install, with the installer's reason.
void showInstallError(const std::string& message);

} // namespace motorPanels
