// The rig canvas's side of warp editing (mode 107): the mesh warp window in the canvas's ImGui
// layer, the warp editing bar in the motor-edit holder, and the mouse handed to the bar.

#include "app/canvas/rig_render_view.h"

#include "app/motors/warp_node_edit_view.h"
#include "app/shell/app_access.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"
#include "render/imgui_manager.h"
#include "render/warp_node_edit_module.h"

#include <QMetaObject>

namespace {

constexpr const char* kWarpEditClient = "warp_node_edit_display";
// The holder's warp panel, shown again when the bar goes.
constexpr int kWarpPanelTab = 4;

} // namespace

void RigRenderView::createWarpEditRender()
{
    addWarpRender();
    if (!warp_render) return;
    // The bar is made after the call returns: the mode switch runs it before taking the lock.
    QMetaObject::invokeMethod(
        this,
        [this] {
            MainWindowController* window = getMainWindowController();
            // Warp editing may have ended before this ran: no bar then.
            if (!window || !edit_bar_host || !warp_render) return;
            MotorEditHolderView* holder = window->getMotorEditHolderView();
            auto* bar = new WarpNodeEditView(*this, *edit_bar_host);
            warp_edit_view = bar;
            // Taken down once the click that finished has returned; the warp panel shows again.
            QObject::connect(bar, &WarpNodeEditView::editingFinished, holder, [holder] {
                QMetaObject::invokeMethod(
                    holder,
                    [holder] {
                        holder->removeTopHolderView();
                        holder->setTab(kWarpPanelTab);
                    },
                    Qt::QueuedConnection);
            });
            holder->addHolderView(bar, "WARP_EDIT_MODE");
            holder->setTopTab();
            bar->initData();
        },
        Qt::QueuedConnection);
}

WarpNodeEditView* RigRenderView::getWarpEditView() const
{
    return warp_edit_view;
}

void RigRenderView::addWarpEditModule()
{
    auto* imgui = dynamic_cast<IMGuiManager::manager*>(im_manager.get());
    if (!imgui) return;
    dropWarpEditModule();
    warp_node_edit_module = std::make_shared<WarpNodeEditSpace::WarpNodeEditModule>();
    // The window edits the warp inside a frame: a bake reading it stops first.
    warp_node_edit_module->setBeforeEdit([this] { interruptBake(); });
    imgui->addClient(kWarpEditClient, warp_node_edit_module);
}

void RigRenderView::dropWarpEditModule()
{
    if (!warp_node_edit_module) return;
    if (auto* imgui = dynamic_cast<IMGuiManager::manager*>(im_manager.get())) imgui->removeClient(kWarpEditClient);
    warp_node_edit_module.reset();
}

void RigRenderView::mouseWarpEditMode(gesturePhase phase, const b2Vec2& viewPoint)
{
    if (!warp_edit_view) return;
    switch (phase) {
    case gesturePhase::press:
        warp_drag_last_pt = viewPoint;
        warp_edit_view->mouseActionDown(getWorldPosFromScreen(viewPoint));
        break;
    case gesturePhase::drag: {
        // The event's own step: view points with y growing downward.
        const b2Vec2 step(viewPoint.x - warp_drag_last_pt.x, warp_drag_last_pt.y - viewPoint.y);
        warp_drag_last_pt = viewPoint;
        warp_edit_view->mouseActionDragged(step);
        break;
    }
    case gesturePhase::release:
        warp_edit_view->mouseActionUp(getWorldPosFromScreen(viewPoint));
        break;
    }
}
