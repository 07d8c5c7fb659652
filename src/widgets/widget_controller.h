#pragma once

// A widget screen for a canvas that is not a tool module (the rig and bone canvases),
// with the overlay user interfaces drawn on it. The canvas hands it its integer mouse
// events in view points (y down) and asks it to draw once per frame.
// Main thread; draw() holds the controller's lock, the event slots rely on the canvas's
// own draw lock.

#include <memory>
#include <mutex>
#include <vector>

struct NVGcontext;

namespace nanogui {
class ScreenX;
}

namespace NanoWidgets {

class widgetController;

// An overlay user interface on a controller's screen.
class widgetBaseUI {
public:
    widgetBaseUI(NVGcontext* ctx, nanogui::ScreenX* screen) : nvgContext(ctx), screen(screen) {}
    virtual ~widgetBaseUI() = default;

    // Once per draw, after width and height are set.
    virtual void update() {}

    NVGcontext* nvgContext;
    nanogui::ScreenX* screen;
    int width = 0, height = 0;
    widgetController* controller = nullptr;
};

class widgetController {
public:
    // Makes the screen and initialises it with the context, the built-in fonts and the
    // UI scale.
    widgetController(NVGcontext* ctx, float scale);
    virtual ~widgetController();

    void addUI(std::shared_ptr<widgetBaseUI> ui);
    // Updates the overlays, pulls the windows back into the view (while clampWindows is
    // set) and draws the screen.
    void draw(int width, int height);

    virtual bool mouseMove(int x, int y);
    // A left press; the modifiers sent are 341 with toggle (whatever shift is), 340 with
    // shift alone, else 0.
    virtual bool mouseDown(int x, int y, bool shift, bool toggle);
    virtual bool scroll(int delta);
    virtual bool mouseUp();

    std::shared_ptr<nanogui::ScreenX> screen;
    int width = 0, height = 0;
    std::vector<std::shared_ptr<widgetBaseUI>> uis;
    bool clampWindows = true;
    std::mutex lock;
};

// One axis of window clamping: a window starting left of 0 goes to 0; one running past
// the far edge is moved so it ends there (or to 0 when it starts at 0 or before).
int clampWindowCoordinate(int position, int extent, int viewExtent);

} // namespace NanoWidgets
