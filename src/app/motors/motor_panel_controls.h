#pragma once

// The pieces the motor panels share: their controls as the panels make them, the menus they
// pop up under a button, and engine work done while the main canvas draws nothing. Main
// thread only.

#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QMenu;
class QObject;
class QPushButton;
class QWidget;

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
// The work holding the main canvas's draw lock; without a canvas nothing draws, so it runs
// as it is.
void underDrawLock(const std::function<void()>& work);
// The main canvas bakes the clip again.
void askForBake();
// The timeline's key rows let go of their motors: a change of the motor list replaced them.
void clearCurveEditors();
// No bone motor is selected, and the main canvas lets go of the one it held at once: the
// change made may have deleted it, and the canvas's next frame would use it before any
// notification. Under the draw lock.
void dropSelectedBoneMotor();
// Runs an FK conversion under the draw lock; then no bone motor is selected, the canvas bakes
// the clip again and the panels hear of it from the sender.
void runFKConversion(const std::function<void()>& convert, QObject* sender);
// The critical alert of a refused bone motor install, with the installer's reason.
void showInstallError(const std::string& message);

} // namespace motorPanels
