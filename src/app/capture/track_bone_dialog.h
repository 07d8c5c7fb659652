#pragma once

// TrackBoneDialog: makes the selected bone motor follow the baked motion of a bone of the rig.
// The picked bone's start point plus an offset (turned with the bone when asked) is sampled at
// every frame of a range from the posed character's bone cache and keyed into the motor, in
// one undo step; the rig canvas then bakes again. Modal; main thread.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class rigMotorEdits;

class TrackBoneDialog : public QDialog {
    Q_OBJECT
public:
    explicit TrackBoneDialog(rigMotorEdits& rigEdits, QWidget* parent = nullptr);

    // The range fields, and the bone list (the root and every bone below it, depth first)
    // with the first name chosen.
    void prepareData(int startTime, int endTime);
    // "Apply Bone Tracking": refuses without a selected motor that takes samples, else runs
    // modally over the animation range.
    void openForSelectedMotor();
    void okClick();
    void cancelClick();
    void closeOutWindow();

    QComboBox* boneList = nullptr;
    QLineEdit* startTimeText = nullptr;
    QLineEdit* endTimeText = nullptr;
    QLineEdit* offsetXText = nullptr;
    QLineEdit* offsetYText = nullptr;
    QCheckBox* boneSpaceCheck = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    rigMotorEdits& rigEdits;
};
