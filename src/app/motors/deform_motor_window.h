#pragma once

// The sheet in which the user picks the type of deform motor to install on the selected
// region: every type whose descriptor is of the "deformMotor" category. Choosing a row
// replaces the region's deform motor with a new one of that type (one undo step), clears the
// selections and ends the sheet; without a selected region it changes nothing and stays open.
// Main thread only.

#include "app/motors/motor_type_sheet.h"

class motorPanelsWindow;
class rigMotorEdits;

class DeformMotorWindowController : public motorTypeSheet {
    Q_OBJECT
public:
    DeformMotorWindowController(rigMotorEdits& rig, motorPanelsWindow& panels, QWidget* parent = nullptr);

protected:
    void tableViewSelectionDidChange() override;

private:
    rigMotorEdits& rig;
    motorPanelsWindow& panels;
};
