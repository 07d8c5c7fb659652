#pragma once

// The bar beside the main canvas while the selected mesh warp is edited (canvas mode 107). It
// lists the character's regions with boxes that bind a region to the warp and mark it as an
// attachment or a back projection, binds all, one or none at once, moves the warp mesh with
// the canvas's move gizmo in the setup stage, and performs the stage switches the canvas's
// mesh warp window asks for, on the next mouse-up over the canvas. While it shows, the clip
// selector is hidden and the main menus are off. The warp is read from the engine state.

#include "app/canvas/rig_canvas_host.h"

#include <box2d/b2_math.h>

#include <QWidget>

#include <functional>

class meshWarpMotor;
class QPushButton;
class RigRenderView;
class editBarHost;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

class WarpNodeEditView : public QWidget, public canvasEditBar {
    Q_OBJECT

public:
    // The region list's columns.
    enum : int { kActiveColumn = 0, kRegionColumn = 1, kAttachmentColumn = 2, kBackProjectionColumn = 3 };

    // Handed the canvas it edits on and the window around it.
    WarpNodeEditView(RigRenderView& canvas, editBarHost& host, QWidget* parent = nullptr);

    // Sent by the canvas once the bar is shown: the gizmos are placed after its next frame.
    void initData();
    // A bake of the clip is asked for and the region list read again.
    void reloadData();
    // The region list and the three binding buttons; "Done" stays enabled.
    void enableControls(bool on);
    // The canvas's mesh warp window's stage (0 setup, 1 animate); -1 without one.
    int getMainMode() const;
    // The warp's curves into the key editor's rows.
    void addToKnotEditors();
    // Setup: the move gizmo shown on the warp mesh's translation; animate: hidden.
    void prepareManipControls();

    // The canvas's mouse in mode 107, called inside its locked input handlers: world points
    // for down and up, the pointer's step in view points (y growing downward) for drags.
    void mouseActionDown(const b2Vec2& point) override;
    void mouseActionDragged(const b2Vec2& delta) override;
    void mouseActionUp(const b2Vec2& point) override;

    Q_INVOKABLE void placeUI();
    int getGrabbedHandle() const { return oper_submode; }

    QTreeView* regionListView = nullptr;
    QPushButton* selectAllBtn = nullptr;
    QPushButton* selectSingleBtn = nullptr;
    QPushButton* clearAllBtn = nullptr;
    QPushButton* okBtn = nullptr;

signals:
    // "Done": whoever shows the bar takes it down.
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void reloadRegionList();
    void regionItemChanged(QStandardItem* item);
    void selectAllClick();
    void selectSingleClick();
    void clearAllClick();
    void okClick();
    // Runs the change of the selected warp under the canvas's draw lock, then reloads.
    void changeWarp(const std::function<void(meshWarpMotor&)>& change);
    // Shows the clip selector and the menus again (false) or hides them (true).
    void holdWindow(bool hold);

    void mouseSetupTranslateActionDown(const b2Vec2& point);
    void mouseSetupTranslateActionDragged(const b2Vec2& delta);
    void mouseSetupTranslateActionUp();
    // The mesh warp window's stage request, taken and performed.
    void applyModeRequest();
    // After a stage switch: the controls, the first frame and the gizmos follow the stage.
    void followStage(int stage);
    void placeGizmoAfterNextFrame();

    QStandardItemModel* region_model = nullptr;
    // Set while the list is filled, so that its boxes change no warp.
    bool filling = false;
    // The move-gizmo handle the current drag holds; -1 for none.
    int oper_submode = -1;

    RigRenderView& canvas;
    editBarHost& host;
};
