/*
 * Drives one ScreenX for a canvas: mouse calls go straight to the screen's callbacks, while draw()
 * runs the per-frame work under the lock. Each draw gives the overlays the view size, updates
 * them, then clamps the screen's child windows and paints.
 */
#include "widgets/widget_controller.h"

#include "widgets/screenx.h"
#include "widgets/shared_text_binding.h"
#include "widgets/window.h"

namespace NanoWidgets {

int clampWindowCoordinate(int position, int extent, int viewExtent)
{
    if (position < 0)
        return 0;
    // With a view of 800 and an extent of 200, position 700 becomes 600. A window larger than the
    // view that starts at 0 stays there, not at a negative position.
    if (position + extent > viewExtent)
        return position <= 0 ? 0 : viewExtent - extent;
    return position;
}

widgetController::widgetController(NVGcontext* ctx, float scale) : screen(std::make_shared<nanogui::ScreenX>())
{
    screen->initialize(ctx, nullptr, 0, nullptr, 0, scale);
    AppSideUtil::bindSharedTextCallbacks(*screen);
}

widgetController::~widgetController() = default;

void widgetController::addUI(std::shared_ptr<widgetBaseUI> ui)
{
    // Set before the push, because std::move leaves ui empty.
    ui->controller = this;
    uis.push_back(std::move(ui));
}

void widgetController::draw(int w, int h)
{
    std::lock_guard<std::mutex> guard(lock);
    width = w;
    height = h;
    for (const auto& ui : uis) {
        ui->width = w;
        ui->height = h;
        ui->update();
    }
    // Clamping follows the updates, so a window moved by an overlay is back in view in the same
    // frame.
    if (clampWindows) {
        for (nanogui::Widget* child : screen->children()) {
            if (!dynamic_cast<nanogui::Window*>(child))
                continue;
            const nanogui::Vector2i pos = child->position();
            child->setPosition(nanogui::Vector2i(clampWindowCoordinate(pos.x(), child->width(), w),
                                                 clampWindowCoordinate(pos.y(), child->height(), h)));
        }
    }
    screen->drawWidgets(w, h);
}

bool widgetController::mouseMove(int x, int y)
{
    return screen->cursorPosCallbackEvent(x, y);
}

bool widgetController::mouseDown(int x, int y, bool shift, bool toggle)
{
    // The button callback takes no position, so the cursor has to be moved to the press first.
    screen->cursorPosCallbackEvent(x, y);
    const int modifiers = toggle ? nanogui::key::ControlModifier : (shift ? nanogui::key::ShiftModifier : 0);
    return screen->mouseButtonCallbackEvent(0, nanogui::key::Press, modifiers);
}

bool widgetController::scroll(int delta)
{
    return screen->scrollCallbackEvent(0, delta);
}

bool widgetController::mouseUp()
{
    return screen->mouseButtonCallbackEvent(0, nanogui::key::Release, 0);
}

} // namespace NanoWidgets
