/*
 * Joins one widget controller and the animation overlay to a canvas, and lets `pressed`, set at
 * the press and cleared at the release, decide who owns the moves in between.
 */
#include "app/canvas/panels/canvas_widget_layer.h"

#include "app/canvas/panels/nano_anim_ui.h"
#include "document/engine_values.h"
#include "widgets/screenx.h"
#include "widgets/widget_controller.h"

canvasWidgetLayer::canvasWidgetLayer(NVGcontext* ctx, skinSwapCanvasLink skinSwapLink,
                                     std::function<void()> closeVertAttach)
    : controller(std::make_unique<NanoWidgets::widgetController>(ctx, tvk::engine_state::getUIScale(kScaleCap))),
      anim_ui(std::make_shared<NanoAnimUI>(ctx, controller->screen.get(), true, std::move(skinSwapLink),
                                           std::move(closeVertAttach)))
{
    controller->addUI(anim_ui);
}

canvasWidgetLayer::~canvasWidgetLayer() = default;

bool canvasWidgetLayer::panelsShown() const
{
    return anim_ui->isAnyWindowVisible();
}

void canvasWidgetLayer::draw(int viewWidth, int viewHeight)
{
    const int w = viewWidth - 1, h = viewHeight - 1;
    if (panelsShown())
        controller->draw(w, h);
    else
        controller->screen->setSize(nanogui::Vector2i(w, h));
}

bool canvasWidgetLayer::pointerDown(int x, int y, bool shift, bool toggle)
{
    pressed = controller->mouseDown(x, y, shift, toggle);
    return pressed;
}

bool canvasWidgetLayer::pointerMoved(int x, int y)
{
    // The controller gets moves without a press too, but the answer comes from the flag, so plain
    // hovering is never reported as taken.
    controller->mouseMove(x, y);
    return pressed;
}

bool canvasWidgetLayer::pointerUp()
{
    controller->mouseUp();
    // Read before the reset, so that the caller learns about the press that just ended.
    const bool took = pressed;
    pressed = false;
    return took;
}

bool canvasWidgetLayer::scroll(float steps)
{
    // The cast cuts toward zero: 0.256 steps are offered as 25.
    return controller->scroll(int(100.0f * steps));
}
