/*
 * Turns the main window's commands into calls on tool window controllers. A command finds its
 * controller by class name in the delegate's registry, does nothing when there is none, and
 * otherwise shows, opens or closes it. Nothing is stored here: sessions and drawing belong to the
 * controllers. The two graph windows share one template, while the capture windows open through
 * methods of their own.
 */
#include "app/shell/tool_window_commands.h"

#include "app/capture/anim_capture_windows.h"
#include "app/capture/anim_mocap_window.h"
#include "app/capture/motion_capture_window.h"
#include "app/capture/pose_capture_window.h"
#include "app/capture/track_bone_dialog.h"
#include "app/export/video_post_process_window.h"
#include "app/graphs/anim_layer_order_window.h"
#include "app/graphs/anim_layout_window.h"
#include "app/graphs/anim_region_node_window.h"
#include "app/particles/particle_gl_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"

namespace {

// The name is the registry key and Controller the type expected under it. The two must agree:
// qobject_cast gives null for an object of another class, which callers treat like a missing
// window.
template <class Controller> Controller* toolWindowController(const char* className)
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? qobject_cast<Controller*>(delegate->getControllers().getController(className))
                    : nullptr;
}

// Floating over the main window, in front.
void showFloating(QWidget* tool)
{
    MainWindowController* window = getMainWindowController();
    // Changing the parent hides a widget, so show has to come after it. Qt::Dialog keeps the tool
    // a window of its own instead of a child drawn inside the main window.
    if (window && tool->parentWidget() != window) tool->setParent(window, Qt::Dialog);
    tool->show();
    tool->raise();
}

// The graph windows: shown floating with fresh data and their drawing started, or closed.
template <class Controller> void showGraphWindow(const char* className, bool flag)
{
    auto* tool = toolWindowController<Controller>(className);
    if (!tool) return;
    if (!flag) {
        // A hide command for a window that is not showing does not run closeOutWindow.
        if (tool->isVisible()) tool->closeOutWindow();
        return;
    }
    showFloating(tool);
    // The data is reloaded before the renders start, so the first drawing does not use what the
    // window held when it was last open.
    tool->reloadData();
    tool->startGLRenders();
}

} // namespace

void showAnimLayerOrderDialog(bool flag)
{
    showGraphWindow<AnimLayerOrderWindowController>("AnimLayerOrderWindowController", flag);
}

void openAnimLayerOrderTool()
{
    showAnimLayerOrderDialog(true);
}

void showAnimLayoutDialog(bool flag)
{
    showGraphWindow<AnimLayoutWindowController>("AnimLayoutWindowController", flag);
}

void openAnimLayoutTool()
{
    showAnimLayoutDialog(true);
}

void showAnimRegionNodeTool()
{
    auto* tool = toolWindowController<AnimRegionNodeWindowController>("AnimRegionNodeWindowController");
    if (!tool) return;
    MainWindowController* window = getMainWindowController();
    // Parented as in showFloating, but shown through open; the session starts after that call
    // returns.
    if (window && tool->parentWidget() != window) tool->setParent(window, Qt::Dialog);
    tool->open();
    tool->startSession();
}

void showAnimParticlesTool()
{
    auto* tool = toolWindowController<ParticleGLWindowController>("ParticleGLWindowController");
    if (!tool) return;
    showFloating(tool);
    tool->prepareToShow();
}

void closeAnimParticlesTool()
{
    auto* tool = toolWindowController<ParticleGLWindowController>("ParticleGLWindowController");
    if (tool && tool->isVisible()) tool->closeOutWindow();
}

void showVideoPostProcess(bool show)
{
    auto* tool = toolWindowController<VideoPostProcessWindowController>("VideoPostProcessWindowController");
    if (!tool) return;
    if (show)
        tool->showOverCanvas(getMainRigRenderView());
    else
        tool->hideTool();
}

void openPoseCaptureWindow()
{
    if (auto* window = toolWindowController<PoseCaptureWindowController>("PoseCaptureWindowController"))
        window->openModal();
}

void openAnimCaptureWindow()
{
    if (auto* window = toolWindowController<AnimCaptureWindowController>("AnimCaptureWindowController"))
        window->openModal();
}

void openTrackBoneDialog()
{
    if (auto* dialog = toolWindowController<TrackBoneDialog>("TrackBoneDialog"))
        dialog->openForSelectedMotor();
}

std::string pickAnimCaptureName()
{
    auto* list = toolWindowController<AnimCaptureListWindowController>("AnimCaptureListWindowController");
    // A missing list window gives the same empty name as picking nothing.
    return list ? list->pickName() : std::string();
}

void openMotionCaptureWindow(meshGuideVideo* guide)
{
    if (auto* window = toolWindowController<MotionCaptureWindowController>("MotionCaptureWindowController"))
        window->openForGuide(guide);
}

void showAnimMocapDialog(bool show, bool reset)
{
    if (auto* tool = toolWindowController<AnimMocapWindowController>("AnimMocapWindowController"))
        tool->showTool(show, reset);
}
