#pragma once

// The warp panel, the fifth page of the motor edit holder: adds a sphere warp keyed at the
// current frame, removes the warp selected in the warps outline, and enters its editing on
// the canvas (the warp editing bar takes the holder's top page). The canvas takes the one undo
// step of each. The panel holds no warp: it reads the selection when a button is pressed.
// Main thread only.

#include <QWidget>

class QPushButton;

class canvasWarps;

class WarpEditView : public QWidget {
    Q_OBJECT
public:
    explicit WarpEditView(canvasWarps& canvas, QWidget* parent = nullptr);
    ~WarpEditView() override;

    // "Remove Warp" enabled and "Edit Warp" shown exactly with a selected warp.
    void updateUI();
    Q_INVOKABLE void placeUI();

    QPushButton* installMotorBtn = nullptr;
    QPushButton* removeMotorBtn = nullptr;
    QPushButton* editMotorBtn = nullptr;

public slots:
    void installMotorBtnClick();
    void removeMotorBtnClick();
    void editMotorBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();

    canvasWarps& canvas;
};
