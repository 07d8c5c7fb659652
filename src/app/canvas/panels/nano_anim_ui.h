#pragma once

// The overlay user interface of the rig and bone canvases: the skin-swap window and the
// vertex-attachment window on the canvas's widget screen. Main thread only.

#include "app/canvas/panels/nano_skin_swap_window.h"
#include "app/canvas/panels/nano_vert_attach_window.h"
#include "widgets/widget_controller.h"

#include <functional>
#include <memory>

class NanoAnimUI : public NanoWidgets::widgetBaseUI {
public:
    // Both windows are made hidden; the skin-swap one is editable with the flag. The link
    // and the close function reach the canvases (see the two windows).
    NanoAnimUI(NVGcontext* ctx, nanogui::ScreenX* screen, bool editable, skinSwapCanvasLink skinSwapLink = {},
               std::function<void()> closeVertAttachDrawing = {});

    void showSkinSwapWindow(bool show) { skinSwapWindow->setVisible(show); }
    void showVertAttachWindow(bool show) { vertAttachWindow->setVisible(show); }
    bool isSkinSwapWindowVisible() const;
    bool isVertAttachWindowVisible() const;
    // Either window shows.
    bool isAnyWindowVisible() const { return isSkinSwapWindowVisible() || isVertAttachWindowVisible(); }

    std::unique_ptr<NanoSkinSwapWindow> skinSwapWindow;
    std::unique_ptr<NanoVertAttachWindow> vertAttachWindow;
};
