#pragma once

// The bar beside the main canvas while the selected path is edited (canvas mode 104). Its
// segments choose what a drag on the canvas does: move the picked node (a knot takes its two
// handles along), move the whole path with the move gizmo, or scale it about its centre with
// the scale gizmo. Its buttons add a knot at the current frame (on the next click), remove or
// re-time the knot there, replace the path with a curve file's, and finish
// editing. It holds no path data: the selected path is
// read from the engine state and changed through the canvas.

#include "app/canvas/rig_canvas_host.h"

#include <box2d/b2_math.h>

#include <QWidget>

class QPushButton;
class RigRenderView;
class editBarHost;
class segmentedControl;

class PathNodeEditView : public QWidget, public canvasEditBar {
    Q_OBJECT

public:
    // Handed the canvas it edits on and the window around it.
    PathNodeEditView(RigRenderView& canvas, editBarHost& host, QWidget* parent = nullptr);
    ~PathNodeEditView() override;

    // The canvas's mouse in mode 104, called inside its locked input handlers: world points
    // for down and up, a world delta whose y grows downward for drags.
    void mouseActionDown(const b2Vec2& point) override;
    void mouseActionDragged(const b2Vec2& delta) override;
    void mouseActionUp(const b2Vec2& point) override;

    // The point buttons follow the current frame: a knot there can be removed or re-timed,
    // a free frame far enough from the knots can take a new one.
    void updateUI();
    // Point editing again, gizmos hidden.
    void resetUI();
    Q_INVOKABLE void placeUI();

    // The node picked by the last point-mode click.
    bool hasSelectedNode() const { return is_selected; }
    int getSelectedTime() const { return selected_time; }
    int getGrabbedHandle() const { return oper_submode; }

    segmentedControl* editModeControl = nullptr;
    QPushButton* addPtBtn = nullptr;
    QPushButton* removePtBtn = nullptr;
    QPushButton* shiftTimeBtn = nullptr;
    QPushButton* importBtn = nullptr;
    QPushButton* doneBtn = nullptr;

signals:
    // The user is done: whoever shows the bar takes it down.
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void editModeClick(int segment);
    void removePtBtnClick();
    void shiftTimeBtnClick();
    // A curve file picked, then laid onto the path in the curve import window.
    void importBtnClick();
    void doneBtnClick();
    void jumpToSelectedTime();
    // Shows, hides and places the gizmos for the canvas's path submode.
    void prepareManipControls();

    void mousePointsActionDown(const b2Vec2& point);
    void mousePointsActionDragged(const b2Vec2& delta);
    void mouseTranslateActionDown(const b2Vec2& point);
    void mouseTranslateActionDragged(const b2Vec2& delta);
    void mouseTranslateActionUp();
    void mouseScaleActionDown(const b2Vec2& point);
    void mouseScaleActionDragged(const b2Vec2& delta);
    void mouseScaleActionUp();

    int selected_time = 0;
    bool is_selected = false;
    // The gizmo handle the current drag holds; -1 for none.
    int oper_submode = -1;

    RigRenderView& canvas;
    editBarHost& host;
};
