#pragma once

// The widget panels of a canvas (the rig and the rig-building canvases): a widget controller
// over the canvas's vector context with the animation overlay (the skin-swap and
// vertex-attachment windows) on its screen. The canvas offers it every pointer event first,
// in view points with y from the top, and draws it last in each frame; a press that lands on
// a panel keeps its drags and its release for the panels. Main thread, under the canvas's
// draw lock, with the canvas's context current while drawing.

#include "app/canvas/panels/nano_skin_swap_window.h"

#include <functional>
#include <memory>

struct NVGcontext;
class NanoAnimUI;

namespace NanoWidgets {
class widgetController;
}

class canvasWidgetLayer {
public:
    // The UI scale is capped: larger ones make the panels too big for a canvas.
    static constexpr float kScaleCap = 2.0f;

    canvasWidgetLayer(NVGcontext* ctx, skinSwapCanvasLink skinSwapLink, std::function<void()> closeVertAttach = {});
    ~canvasWidgetLayer();
    canvasWidgetLayer(const canvasWidgetLayer&) = delete;
    canvasWidgetLayer& operator=(const canvasWidgetLayer&) = delete;

    NanoWidgets::widgetController* getController() const { return controller.get(); }
    // Shared with the main window, which opens the skin-swap panel.
    const std::shared_ptr<NanoAnimUI>& getAnimUI() const { return anim_ui; }
    // A panel shows.
    bool panelsShown() const;

    // Draws the screen with the view's size less one point each way while a panel shows;
    // otherwise only keeps the screen at that size, which lays out and clamps a panel shown.
    void draw(int viewWidth, int viewHeight);

    // A left press; true when a panel took it.
    bool pointerDown(int x, int y, bool shift, bool toggle);
    // A move or drag; true while a press the panels took holds the gesture.
    bool pointerMoved(int x, int y);
    // The left release; true when it ends a press the panels took.
    bool pointerUp();
    // The wheel's steps, offered as 100 per step; true when a panel scrolled.
    bool scroll(float steps);

private:
    std::unique_ptr<NanoWidgets::widgetController> controller;
    std::shared_ptr<NanoAnimUI> anim_ui;
    bool pressed = false;
};
