#pragma once

// The path panel, the third page of the motor edit holder: adds a path of one knot at the
// world origin on the current frame, removes or duplicates the path selected in the paths
// outline, and enters its editing on the canvas (the path editing bar takes the holder's top
// page). Each of these is one undo step; the panel holds no path and reads the selection when
// a button is pressed. Main thread only.

#include <QWidget>

class QPushButton;

class canvasPaths;
class rigMotorEdits;

class PathEditView : public QWidget {
    Q_OBJECT
public:
    PathEditView(canvasPaths& canvas, rigMotorEdits& rig, QWidget* parent = nullptr);
    ~PathEditView() override;

    // "Remove Path" enabled, "Edit Path" and "Duplicate Path" shown, exactly with a selected path.
    void updateUI();
    Q_INVOKABLE void placeUI();

    QPushButton* installMotorBtn = nullptr;
    QPushButton* removeMotorBtn = nullptr;
    QPushButton* editMotorBtn = nullptr;
    QPushButton* duplicateMotorBtn = nullptr;

public slots:
    void installMotorBtnClick();
    void removeMotorBtnClick();
    void duplicateMotorBtnClick();
    void editMotorBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();

    canvasPaths& canvas;
    rigMotorEdits& rig;
};
