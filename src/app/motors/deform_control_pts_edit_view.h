#pragma once

// The bar beside the main canvas while a region's control-points motor is edited. "Author"
// places and shapes the control points ("Edit" or "Add"); "Animate" poses them with the
// canvas's gizmos ("Translate", "Rotate", "Scale") and hands the motor's curves to the
// timeline's key rows. "Delete Node" removes the selected control point. The motor runs
// without its post bindings while it is edited; "Advanced Projection" says whether it gets
// them back when editing ends. The bar holds no motor: it works on the canvas's overlay and
// the selected region's motor as they are when a control is used.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class deformControlPtsRenderComponent;
class segmentedControl;
class editBarHost;

class DeformControlPtsEditView : public QWidget {
    Q_OBJECT

public:
    explicit DeformControlPtsEditView(editBarHost& host, QWidget* parent = nullptr);

    // Called by the canvas once the bar is shown: the timeline starts with no key rows.
    void initMode();
    // The overlay enables it while a control point is selected.
    QPushButton* getRemoveBtn() const { return removeBtn; }
    Q_INVOKABLE void placeUI();

    segmentedControl* mainModeControl = nullptr;
    segmentedControl* authorModeControl = nullptr;
    segmentedControl* transformModeControl = nullptr;
    QPushButton* removeBtn = nullptr;
    QPushButton* clearBtn = nullptr;
    QCheckBox* projectionBtn = nullptr;
    QPushButton* doneBtn = nullptr;
    QLabel* descripText = nullptr;

signals:
    // The user is done: whoever shows the bar takes it down.
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void mainModeClick(int segment);
    void authorModeClick(int segment);
    void transformModeClick(int segment);
    void removeBtnClick();
    void doneBtnClick();
    void clearKnotsView();
    // The overlay's edit mode, under the canvas's draw lock; nothing without the overlay.
    void setOverlayMode(int mode);

    editBarHost& host;
};
