// The rig canvas's widget panels: the skin-swap and vertex-attachment windows on the widget
// screen, which takes every pointer event first and, while a panel shows, the typed characters.
// And the vector components drawn over the scene in their own rig mode.

#include "app/canvas/rig_render_view.h"

#include "app/canvas/panels/canvas_widget_layer.h"
#include "app/canvas/panels/nano_force_field_component.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "widgets/ui_bridge_keys.h"
#include "widgets/nano_component.h"
#include "widgets/ui/module_host_view.h"
#include "widgets/widget_controller.h"

#include <QKeyEvent>
#include <QMetaObject>

void RigRenderView::createWidgetUI()
{
    // Without a vector context no layer is made. The accessors then return null and the panel
    // handlers report the input as unused.
    if (!nvg_context) return;
    skinSwapCanvasLink link;
    link.selectedRegionNames = [] {
        std::vector<std::string> names;
        for (const meshRenderRegion* region : tvk::engine_state::getSelectedRegions())
            names.push_back(region->getName());
        return names;
    };
    link.selectRegion = [this](const std::string& name) {
        // Only the first composition is searched, and the first region with the name wins. An
        // unknown name leaves the selection as it was.
        if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
        for (meshRenderRegion* region : render_anim_pose->getRenderCompositions().front()->getRegions())
            if (region->getName() == name) {
                selectRegionAsPicked(region);
                return;
            }
    };
    link.rebuildInfoRenders = [this](int mainMode) {
        if (mainMode == tvk::engine_state::MAIN_MODE_FULL_BODY) refreshModeCaption();
    };
    // Close runs inside the canvas's event handling, under the draw lock the switch takes.
    const auto closeVertAttach = [this] {
        // The view is the context object, so a close still waiting in the queue is dropped if the
        // view is destroyed.
        QMetaObject::invokeMethod(this, [this] { showVertAttachDraw(false); }, Qt::QueuedConnection);
    };
    widget_layer = std::make_unique<canvasWidgetLayer>(nvg_context, std::move(link), closeVertAttach);
}

NanoWidgets::widgetController* RigRenderView::getWidgetController() const
{
    // Null until createWidgetUI has made the layer, so callers have to test it; panelsKey relies
    // on widgetPanelsShown for that.
    return widget_layer ? widget_layer->getController() : nullptr;
}

std::shared_ptr<NanoAnimUI> RigRenderView::getSkinSwapUI() const
{
    return widget_layer ? widget_layer->getAnimUI() : nullptr;
}

bool RigRenderView::widgetPanelsShown() const
{
    return widget_layer && widget_layer->panelsShown();
}

bool RigRenderView::event(QEvent* event)
{
    // Backspace would otherwise remove the selected knots while a name is typed.
    if (event->type() == QEvent::ShortcutOverride && widgetPanelsShown()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that digits typed on the keypad count as plain
        // characters. Other modifiers that modifierFlags reports leave the key to the shortcuts.
        if (rigCanvasInput::modifierFlags(key->modifiers() & ~Qt::KeypadModifier) == 0 &&
            moduleHostView::hostCharacter(*key) != 0) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of firing the shortcut bound to it.
            event->accept();
            return true;
        }
    }
    return EditingCanvasView::event(event);
}

// ---- Vector components ----

void RigRenderView::createNanoComponents()
{
    nano_manager = std::make_unique<NanoComponent::Manager>();
    // Registered under its rig mode. Drawing and mouse calls pass the current rig_mode along, and
    // the manager uses it to find the component concerned.
    nano_manager->addComponent(rigModes::kForceFields, std::make_shared<nanoForceFieldComponent>(), true);
}

void RigRenderView::updateNanoComponents()
{
    if (!nano_manager || !nvg_context) return;
    nano_manager->render(nvg_context, rig_mode, width(), height());
}

void RigRenderView::componentsGesture(gesturePhase phase, const b2Vec2& viewPoint)
{
    if (!nano_manager) return;
    // The components count from the top left.
    const int x = int(viewPoint.x), y = int(float(height()) - viewPoint.y);
    // Press and release share mouseDown and differ only in the state passed, 1 or 0; drags go to
    // mouseMove.
    if (phase == gesturePhase::drag)
        nano_manager->mouseMove(rig_mode, x, y, width(), height());
    else
        nano_manager->mouseDown(rig_mode, x, y, phase == gesturePhase::press ? 1 : 0, width(), height());
}

// ---- What the widget panels take of the input ----

bool RigRenderView::panelsGesture(gesturePhase phase, const b2Vec2& viewPoint, uint32_t modifiers)
{
    // False lets the event go on to the canvas's tools. The layer's own answer decides the same
    // thing in the cases below.
    if (!widget_layer) return false;
    const int x = int(viewPoint.x), y = int(float(height()) - viewPoint.y);
    switch (phase) {
    case gesturePhase::press:
        return widget_layer->pointerDown(x, y, modifiers & rigCanvasInput::kShiftKeyMask,
                                         modifiers & rigCanvasInput::kCommandKeyMask);
    case gesturePhase::drag:
        return widget_layer->pointerMoved(x, y);
    case gesturePhase::release:
        return widget_layer->pointerUp();
    }
    return false;
}

bool RigRenderView::panelsScroll(float deltaY)
{
    // A scroll the panels do not use gives false and stays with the canvas.
    return widget_layer && widget_layer->scroll(deltaY);
}

bool RigRenderView::panelsKey(char32_t character)
{
    // Panels can show only when the layer exists, so this test also covers the dereference below.
    if (!widgetPanelsShown()) return false;
    tvk::ui_bridge::forwardKeyToWidgets(character, *widget_layer->getController()->screen);
    // The character counts as taken whether or not a widget used it, so typing over an open panel
    // does not reach the canvas's own keys.
    return true;
}
