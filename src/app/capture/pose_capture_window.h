#pragma once

// PoseCaptureWindowController: the application-modal library of the project's pose captures,
// each a named pose of the whole rig with a preview picture in the project folder. "Add"
// stores the rig's pose at the current frame, "Grab" keys the rig's FK motors at the current
// frame so that the bones take the selected pose and closes the window. The preview of a new
// capture is a one-frame recording of the rig canvas, made when the window opens; "Grab" and
// "Done" wait for it, but closing the window always works. Main thread.

#include <QDialog>

class QPushButton;
class QTableWidget;
class animatePageHost;
class rigMotorEdits;

class PoseCaptureWindowController : public QDialog {
    Q_OBJECT
public:
    PoseCaptureWindowController(rigMotorEdits& rig, animatePageHost& host, QWidget* parent = nullptr);
    ~PoseCaptureWindowController() override;

    // Asks the rig canvas for the preview picture of the current frame.
    void prepareToShow();
    void resyncData();
    // "Pose Capture Library": the window, made ready, modal.
    void openModal();
    void closeOutWindow();
    void setNotifyAware(bool flag) { notify_aware = flag; }
    void bitmapsRendered();

    void addClick();
    void renameClick();
    void removeClick();
    void grabClick();
    void doneClick();

    QTableWidget* poseCaptureList = nullptr;
    QPushButton* addBtn = nullptr;
    QPushButton* renameBtn = nullptr;
    QPushButton* removeBtn = nullptr;
    QPushButton* grabBtn = nullptr;
    QPushButton* doneBtn = nullptr;

protected:
    void reject() override;

private:
    // The selected row's capture name; empty, after the selection error, without one.
    std::string selectedCaptureName();

    bool notify_aware = false;
    rigMotorEdits& rig;
    animatePageHost& host;
};
