#pragma once

// The guide panel, the fourth page of the motor edit holder: installs an image or video guide
// through the install sheet, removes the guide selected in the guides outline together with
// its file in the project folder (after asking), and sets a video guide's time scale. Each
// change is one undo step, except that undo cannot bring a removed guide's file back. It
// holds no guide: it reads the selection when a button is pressed. Main thread only.

#include <QWidget>

class QPushButton;

class canvasGuides;
class motorDialogs;
class rigMotorEdits;

class GuideEditView : public QWidget {
    Q_OBJECT
public:
    GuideEditView(canvasGuides& canvas, rigMotorEdits& rig, motorDialogs& dialogs, QWidget* parent = nullptr);
    ~GuideEditView() override;

    // "Remove Motor" enabled with a selected guide; "Settings" and "Motion" shown with a
    // selected video guide.
    void updateUI();
    Q_INVOKABLE void placeUI();

    QPushButton* installMotorBtn = nullptr;
    QPushButton* removeMotorBtn = nullptr;
    QPushButton* settingsMotorBtn = nullptr;
    QPushButton* mocapBtn = nullptr;

public slots:
    void installMotorBtnClick();
    void removeMotorBtnClick();
    void settingsMotorBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();

    canvasGuides& canvas;
    rigMotorEdits& rig;
    motorDialogs& dialogs;
};
