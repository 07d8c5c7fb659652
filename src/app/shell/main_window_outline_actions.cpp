// The main window's commands that act through the rig-building lists and tool windows.

#include "app/shell/main_window_controller.h"

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/outline/rig_bones_debug_window.h"
#include "app/outline/rig_build_lists.h"
#include "app/shell/holder_views.h"
#include "app/shell/window_hosts.h"
#include "state/engine_state.h"

#include <QTimer>

void MainWindowController::myDelete()
{
    // Queued: the list's removal must not run inside the shortcut's own key handling.
    QTimer::singleShot(0, this, [this] {
        if (checkMyDelete()) bone_tab_holder_view->triggerRemove();
    });
}

void MainWindowController::myRigMenuTransform()
{
    bone_region_view->transformClick();
}

void MainWindowController::myRigMenuMoveFront()
{
    QTimer::singleShot(0, bone_region_view, &BoneRegionView::moveDownClick);
}

void MainWindowController::myRigMenuMoveBack()
{
    QTimer::singleShot(0, bone_region_view, &BoneRegionView::moveUpClick);
}

void MainWindowController::myRigMenuDebugBones()
{
    if (RigBonesDebugWindowController* window = applicationRigBonesDebugWindow())
        window->openWindow();
}

void MainWindowController::myRigMenuOverlayReference()
{
    bone_render_view->createRigOverlayWidget();
    bone_render_view->showRigOverlayWidget(true);
}

void MainWindowController::myRigMenuSwapImage()
{
    bone_render_view->createSwapImageWidget();
    bone_render_view->showSwapImageWidget(true);
}
