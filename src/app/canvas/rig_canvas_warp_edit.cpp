// The rig canvas's side of warp editing (mode 107): the mesh warp window in the canvas's ImGui
// layer, the warp editing bar in the motor-edit holder, and the mouse handed to the bar.

#include "app/canvas/rig_render_view.h"

#include "render/imgui_manager.h"
#include "render/warp_node_edit_module.h"

#include <QMetaObject>

namespace {

constexpr const char* kWarpEditClient = "warp_node_edit_display";

} // namespace

void RigRenderView::createWarpEditRender()
{
    addWarpRender();
    if (!warp_render) return;
    // The bar is made after the call returns: the mode switch runs it before taking the lock.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Warp editing may have ended before this ran: no bar then.
            if (host && warp_render) warp_edit_view = host->openWarpEditBar(*this);
        },
        Qt::QueuedConnection);
}

void RigRenderView::addWarpEditModule()
{
    auto* imgui = dynamic_cast<IMGuiManager::manager*>(im_manager.get());
    if (!imgui) return;
    dropWarpEditModule();
    warp_node_edit_module = std::make_shared<WarpNodeEditSpace::WarpNodeEditModule>();
    // The window edits the warp inside a frame: a bake reading it stops first.
    warp_node_edit_module->setBeforeEdit([this] { bake.interrupt(); });
    imgui->addClient(kWarpEditClient, warp_node_edit_module);
}

void RigRenderView::dropWarpEditModule()
{
    if (!warp_node_edit_module) return;
    if (auto* imgui = dynamic_cast<IMGuiManager::manager*>(im_manager.get())) imgui->removeClient(kWarpEditClient);
    warp_node_edit_module.reset();
}

void RigRenderView::warpGesture(gesturePhase phase, const b2Vec2& viewPoint)
{
    canvasEditBar* bar = editBar(warp_edit_view);
    if (!bar) return;
    switch (phase) {
    case gesturePhase::press:
        warp_drag_last_pt = viewPoint;
        bar->mouseActionDown(getWorldPosFromScreen(viewPoint));
        break;
    case gesturePhase::drag: {
        // The event's own step: view points with y growing downward.
        const b2Vec2 step(viewPoint.x - warp_drag_last_pt.x, warp_drag_last_pt.y - viewPoint.y);
        warp_drag_last_pt = viewPoint;
        bar->mouseActionDragged(step);
        break;
    }
    case gesturePhase::release:
        bar->mouseActionUp(getWorldPosFromScreen(viewPoint));
        break;
    }
}
