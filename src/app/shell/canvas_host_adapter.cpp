/*
 * Connects the rig canvas and the tool windows to the main window. An editing bar or panel is
 * built on the canvas's edit bar host, placed as the top page of the motor-edit holder and, when
 * it reports that it has finished, taken down in favour of a fixed tab. Locking has two entrances,
 * one through a known window and one through whichever main window exists at the time, and both
 * end in lockWindowEditing.
 */
#include "app/shell/canvas_host_adapter.h"

#include "app/animate/win_anim_analysis.h"
#include "app/canvas/rig_render_view.h"
#include "app/motors/deform_control_pts_edit_view.h"
#include "app/motors/deform_key_edit_views.h"
#include "app/motors/deform_mean_value_edit_view.h"
#include "app/motors/deform_pbd_edit_view.h"
#include "app/motors/deform_xform_edit_view.h"
#include "app/motors/path_node_edit_view.h"
#include "app/motors/warp_node_edit_view.h"
#include "app/shell/app_access.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"

#include <QMetaObject>

namespace {

// The window's editing controls locked while a tool or a recording holds them.
void lockWindowEditing(MainWindowController& window, bool locked)
{
    if (locked)
        window.startPlayBackWorker();
    else
        window.endPlayBackWorker();
}

// The holder's pages shown again when a bar or panel goes.
constexpr int kMotorPanelTab = 1;
constexpr int kPathPanelTab = 2;
constexpr int kWarpPanelTab = 4;

// The panel in the holder as its top page, taken down once the click that finished it has
// returned; the page of that tab shows again.
template <class Panel>
Panel* showUntilFinished(Panel* panel, MotorEditHolderView* holder, const char* name, int tab)
{
    // The holder is the context object of both the connection and the queued call, so neither runs
    // once the holder is destroyed. Panel must be the concrete class, since the signal is named
    // through it.
    QObject::connect(panel, &Panel::editingFinished, holder, [holder, tab] {
        QMetaObject::invokeMethod(
            holder,
            [holder, tab] {
                // This takes down whatever page is on top, not this panel by name, so the panel
                // must still be the top page when it finishes.
                holder->removeTopHolderView();
                holder->setTab(tab);
            },
            Qt::QueuedConnection);
    });
    holder->addHolderView(panel, name);
    holder->setTopTab();
    return panel;
}

// The motor's edit panel in the holder, for the types that have one.
void showDeformEditPanel(const std::string& type, MotorEditHolderView* holder, editBarHost& host)
{
    // A generic lambda keeps each panel's concrete type, which showUntilFinished needs for its
    // signal and which lets the control points branch call initMode on the result.
    const auto show = [holder](auto* panel) {
        return showUntilFinished(panel, holder, "MOTOR_EDIT_MODE", kMotorPanelTab);
    };
    // The strings must match the motor type names exactly; a type not listed opens no panel and
    // leaves the holder as it was.
    if (type == "meshDeformCageMotor")
        show(new DeformMeanValueEditView(host));
    else if (type == "meshDeformXformMotor")
        show(new DeformXformEditView(host));
    else if (type == "meshDeformControlPtsMotor")
        show(new DeformControlPtsEditView(host))->initMode();
    else if (type == "meshDeformGridMotor")
        show(new DeformGridEditView(host));
    else if (type == "meshDeformPolyMotor")
        show(new DeformPolyEditView(host));
    else if (type == "meshDeformPhysicsMotor")
        show(new DeformPBDEditView(host));
}

} // namespace

void windowRigCanvasHost::allowMenus(bool allowed)
{
    window.setAllowMenus(allowed);
}

void windowRigCanvasHost::lockEditing(bool locked)
{
    lockWindowEditing(window, locked);
}

QWidget* windowRigCanvasHost::openPathEditBar(RigRenderView& canvas)
{
    if (!canvas.getEditBarHost()) return nullptr;
    return showUntilFinished(new PathNodeEditView(canvas, *canvas.getEditBarHost()),
                             window.getMotorEditHolderView(), "PATH_EDIT_MODE", kPathPanelTab);
}

QWidget* windowRigCanvasHost::openWarpEditBar(RigRenderView& canvas)
{
    if (!canvas.getEditBarHost()) return nullptr;
    WarpNodeEditView* bar =
        showUntilFinished(new WarpNodeEditView(canvas, *canvas.getEditBarHost()),
                          window.getMotorEditHolderView(), "WARP_EDIT_MODE", kWarpPanelTab);
    // Runs after the bar has become the holder's top page, not while it is being built.
    bar->initData();
    return bar;
}

void windowRigCanvasHost::openDeformEditPanel(RigRenderView& canvas, const std::string& motorType)
{
    if (canvas.getEditBarHost())
        showDeformEditPanel(motorType, window.getMotorEditHolderView(), *canvas.getEditBarHost());
}

std::shared_ptr<canvasAnalysisWindow> windowRigCanvasHost::makeAnalysisWindow(renderPoseMeshEntity* pose)
{
    return std::make_shared<WinAnimAnalysis>(pose);
}

namespace {

class applicationCanvasTools final : public rigCanvasTools {
public:
    // Looked up on every call, so the one static tools object can be handed out before a main
    // window exists.
    RigRenderView* canvas() const override { return getMainRigRenderView(); }
    void lockEditing(bool locked) override
    {
        if (MainWindowController* window = getMainWindowController()) lockWindowEditing(*window, locked);
    }
};

} // namespace

rigCanvasTools& applicationRigCanvasTools()
{
    static applicationCanvasTools tools;
    return tools;
}
