#pragma once

// The dialog running one forward bone motor ("Motion Enhance") once over a frame range on the
// selected bones: one row per setting of the motor (a number field or a check box), the frame
// range, and for the motor that bakes its motion, the detail. "Run" writes the settings into
// the motor and runs it as one undo step; text that is no number is refused and the dialog
// stays open. Made anew for each use and run modally; the range last run is proposed again.
// Main thread only.

#include <QDialog>

#include <vector>

class QLineEdit;
class QPushButton;
class QSlider;
class forwardBoneMotor;
class rigMotorEdits;

class MotionEnhanceDialog : public QDialog {
    Q_OBJECT
public:
    explicit MotionEnhanceDialog(rigMotorEdits& rig, QWidget* parent = nullptr);

    // The motor to run, kept alive by the caller while the dialog lives; builds the controls.
    void setForwardMotor(forwardBoneMotor* motor);

    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QLineEdit* startTimeText = nullptr;
    QLineEdit* endTimeText = nullptr;
    // Null for a motor that takes no detail.
    QSlider* detailSlider = nullptr;
    // One control per shown setting, in the order of the motor's settings.
    std::vector<QWidget*> controls_list;

public slots:
    void okClick();
    void cancelClick();

private:
    void windowDidLoad();
    void closeOutWindow();

    rigMotorEdits& rig;
    forwardBoneMotor* forward_motor = nullptr;
};
