// The rig canvas's widget panels: the skin-swap and vertex-attachment windows on the widget
// screen, which takes every pointer event first and, while a panel shows, the typed characters.

#include "app/canvas/rig_render_view.h"

#include "document/engine_values.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "widgets/nano_anim_ui.h"
#include "widgets/screenx.h"
#include "widgets/ui/module_host_view.h"
#include "widgets/widget_controller.h"

#include <QKeyEvent>
#include <QMetaObject>

namespace {

// Larger scales make the panels too big for the canvas.
constexpr float kWidgetScaleCap = 2.0f;

} // namespace

void RigRenderView::createWidgetUI()
{
    if (!nvg_context) return;
    widget_controller = std::make_unique<NanoWidgets::widgetController>(
        nvg_context, DrovaneUtilities::getUIScale(kWidgetScaleCap));
    skinSwapCanvasLink link;
    link.rebuildInfoRenders = [this](int mainMode) {
        if (mainMode == DrovaneUtilities::MAIN_MODE_FULL_BODY) refreshModeCaption();
    };
    link.markProjectChanged = [] { DrovaneUtilities::setProjectChanged(true); };
    // Close runs inside the canvas's event handling, under the draw lock the switch takes.
    const auto closeVertAttach = [this] {
        QMetaObject::invokeMethod(this, [this] { showVertAttachDraw(false); }, Qt::QueuedConnection);
    };
    widget_anim_ui = std::make_shared<NanoAnimUI>(nvg_context, widget_controller->screen.get(), true,
                                                  std::move(link), closeVertAttach);
    widget_controller->addUI(widget_anim_ui);
}

bool RigRenderView::widgetPanelsShown() const
{
    return widget_controller && widget_anim_ui && widget_anim_ui->isAnyWindowVisible();
}

void RigRenderView::drawWidgetPanels()
{
    if (!widget_controller) return;
    const int w = width() - 1, h = height() - 1;
    if (widgetPanelsShown())
        widget_controller->draw(w, h);
    else
        // Sized to the view all along, so that a panel shown is centred on it.
        widget_controller->screen->setSize(nanogui::Vector2i(w, h));
}

bool RigRenderView::event(QEvent* event)
{
    // Backspace would otherwise remove the selected knots while a name is typed.
    if (event->type() == QEvent::ShortcutOverride && widgetPanelsShown()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (modifierFlags(key->modifiers() & ~Qt::KeypadModifier) == 0 && moduleHostView::hostCharacter(*key) != 0) {
            event->accept();
            return true;
        }
    }
    return CameraRenderView::event(event);
}
