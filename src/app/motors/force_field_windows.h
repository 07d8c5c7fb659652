#pragma once

// The force-field dialogs. The install sheet lists the force-field types; choosing one
// installs a field of that type keyed at the current frame (one undo step) and ends the sheet.
// The assignment window lists every motor that can feel a field (bone motors with physics,
// then deform motors), ticked when the motor lists the selected field; ticking changes the
// motor at once, and the changes made while the window is open are one undo step. Main
// thread only.

#include "app/motors/motor_type_sheet.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class canvasForceFields;
class rigMotorEdits;

class FieldInstallMotorWindowController : public motorTypeSheet {
    Q_OBJECT
public:
    FieldInstallMotorWindowController(rigMotorEdits& rig, canvasForceFields& canvas,
                                      QWidget* parent = nullptr);

protected:
    void tableViewSelectionDidChange() override;

private:
    rigMotorEdits& rig;
    canvasForceFields& canvas;
};

// One row of the assignment window: a bone motor (kind 0) or a deform motor (kind 1).
struct fieldAssignData {
    std::string motorName;
    int kind = 0;
    bool assigned = false;
};

class FieldAssignWindowController : public QDialog {
    Q_OBJECT
public:
    explicit FieldAssignWindowController(rigMotorEdits& rig, QWidget* parent = nullptr);

    // The rows for the selected field; none without one.
    void reloadData();
    // Shown over every window of the application, returning at once.
    void runModal();
    const std::vector<fieldAssignData>& getAssignData() const { return assignData; }
    // The row's motor lists the selected field (on) or not (off).
    void setAssignCheck(bool on, int row);

    QListWidget* assignList = nullptr;
    QPushButton* clearBtn = nullptr;
    QPushButton* selectAllBtn = nullptr;
    QPushButton* closeBtn = nullptr;

public slots:
    void clearClick();
    void selectAllClick();
    void closeClick();
    // Escape or the window's close box end it as "Close" does.
    void reject() override;

private:
    void itemChanged(QListWidgetItem* item);
    void setAllChecks(bool on);
    void closeOutWindow();

    rigMotorEdits& rig;
    std::vector<fieldAssignData> assignData;
    // An undo step is taken before the first change of each showing.
    bool undoTaken = false;
};
