#pragma once

// The sheet in which the user picks the type of bone motor to install on the selected bones:
// every type whose descriptor is of the "boneMotor" category. Choosing a row installs at
// once (one undo step) and ends the sheet; a refusal is explained in an alert. It also carries
// the two installs the bone motor panel clears animation with. Main thread only.

#include "app/motors/motor_type_sheet.h"

#include <string>
#include <utility>

class motorPanelsWindow;
class rigMotorEdits;

class MotorInstallWindowController : public motorTypeSheet {
    Q_OBJECT
public:
    MotorInstallWindowController(rigMotorEdits& rig, motorPanelsWindow& panels, QWidget* parent = nullptr);

    // Installs a motor of the type on the selected bones at the current frame, settling the
    // motors already on them; the rig goes back to rest and the canvas bakes again. The table
    // and the selected bone motor are cleared. (false, the reason) when refused.
    std::pair<bool, std::string> doInstallMotor(const std::string& typeName);
    // Every motor of the active clip becomes a fresh FK motor on the same bones.
    void doClearAllMotors();

protected:
    void tableViewSelectionDidChange() override;

private:
    // What every install ends with, refused or not.
    void finishInstall();

    rigMotorEdits& rig;
    motorPanelsWindow& panels;
};
