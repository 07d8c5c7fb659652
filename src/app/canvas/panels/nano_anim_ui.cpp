/*
 * Builds both panels on the caller's screen and answers visibility from their widgets, so there is
 * no separate flag to keep in step.
 */
#include "app/canvas/panels/nano_anim_ui.h"

#include "widgets/screenx.h"
#include "widgets/window.h"

NanoAnimUI::NanoAnimUI(NVGcontext* ctx, nanogui::ScreenX* screen, bool editable, skinSwapCanvasLink skinSwapLink,
                       std::function<void()> closeVertAttachDrawing)
    : widgetBaseUI(ctx, screen),
      skinSwapWindow(std::make_unique<NanoSkinSwapWindow>(ctx, screen, editable, std::move(skinSwapLink))),
      vertAttachWindow(std::make_unique<NanoVertAttachWindow>(ctx, screen, std::move(closeVertAttachDrawing)))
{
    // Without a vector context the windows are still built, but not laid out here.
    if (ctx) screen->performLayout(ctx);
}

bool NanoAnimUI::isSkinSwapWindowVisible() const
{
    return skinSwapWindow->window->visible();
}

bool NanoAnimUI::isVertAttachWindowVisible() const
{
    return vertAttachWindow->window->visible();
}
