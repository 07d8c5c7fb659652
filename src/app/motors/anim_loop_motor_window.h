#pragma once

// The window that loops the animation of the motors acting on the selected bones: their keys
// from the start to the end frame are written again the given number of times after it, as
// one undo step; then no bone motor is selected and the clip bakes again. Its fields keep
// what they last held. Application-modal while shown; main thread only.

#include <QDialog>

class QLineEdit;
class QPushButton;
class rigMotorEdits;

class AnimLoopMotorWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimLoopMotorWindowController(rigMotorEdits& rig, QWidget* parent = nullptr);

    // Shown over every window of the application, returning at once.
    void runModal();

    QLineEdit* startText = nullptr;
    QLineEdit* endText = nullptr;
    QLineEdit* repeatText = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void okClick();
    void cancelClick();

private:
    void closeOutWindow();

    rigMotorEdits& rig;
};
