#pragma once

// The OpenGL view every tool module lives in: it creates the module once its context exists,
// draws one module frame per timer tick while active (a host that calls drawOnRequest draws
// on input, on a reload, when the clip's current frame moves and while keepsDrawing holds
// instead), and turns Qt's mouse and wheel events into the widget screen's events first and the
// module's own handlers second, and key presses into the screen's keys (nanogui::sendKeyPress),
// but for Ctrl+Z, which runs the project's undo. Every entry point holds the view's draw lock,
// so frames and events never overlap. Points handed to the screen and the handlers are view
// points with the origin at the top left.
// Main thread only.

#include "render/ui/base_opengl_render_view.h"

#include <box2d/b2_math.h>

#include <memory>

class QVBaseProcessModule;
class QKeyEvent;

namespace nanogui {
class ScreenX;
}

class moduleHostView : public BaseOpenGLRenderView {
    Q_OBJECT
public:
    explicit moduleHostView(QWidget* parent = nullptr);
    // Releases the module with the view's context current.
    ~moduleHostView() override;

    // Creates the module and sets it up, once.
    void prepareOpenGL();
    // One frame while active.
    void drawView() override;
    void setActive(bool active)
    {
        is_active = active;
        if (active) requestFrame();
    }
    bool isActive() const { return is_active; }
    void reloadData()
    {
        should_update = true;
        requestFrame();
    }
    QVBaseProcessModule* getStartModule() const { return start_module.get(); }
    const b2Vec2& getWinMousePos() const { return win_mouse_pos; }

    // The character of a key event as the views' own shortcuts read it, taken without modifiers
    // as typed on the keyboard: 127 for backspace, 0xF702 and 0xF703 for the left and right
    // arrows, 3 for the keypad's Enter, 13 for return, otherwise the typed text. 0 when the
    // event types nothing or several characters.
    static char16_t hostCharacter(const QKeyEvent& event);

protected:
    virtual std::unique_ptr<QVBaseProcessModule> createModule() = 0;
    // The module's frame: its renderFrame, or its own render with the off-screen flag set.
    virtual void drawModuleFrame(int width, int height) = 0;
    // The module's handlers for what the screen did not take; nothing by default.
    virtual void moduleMouseDown(const QPointF& point, bool rightButton) {}
    virtual void moduleMouseDragged(const QPointF& point) {}
    virtual void moduleMouseUp(const QPointF& point) {}
    virtual void moduleScroll(int amount) {}
    // Ctrl+Z runs the project's undo in hosts that have it.
    virtual bool hasUndo() const { return true; }
    // The camera aspect set when the module is made, until the first frame.
    virtual float initialAspect() const { return 4.0f / 3.0f; }
    // While active: a message the module is to open still counts its frames down.
    bool keepsDrawing() const override;

    void initializeGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While a text box is edited, its keys go to it before any shortcut of the window (a tool
    // window's are its main window's too): all but Escape and those with Control, and Control
    // with A, C, V or X. Escape is the window's, not the module's: it goes on to the window,
    // which closes.
    bool event(QEvent* event) override;

    std::unique_ptr<QVBaseProcessModule> start_module;
    bool is_active = true;
    bool should_update = false;
    b2Vec2 win_mouse_pos{-1.0f, -1.0f};

private:
    nanogui::ScreenX* screen() const;
    // The flipped point of the event: origin top left.
    QPointF flipped(const QPointF& screenPos) const;
    // The release, with the modifiers held at it (a click's Control or Shift reaches the
    // widgets on both halves).
    void handleMouseUp(const QPointF& screenPos, Qt::KeyboardModifiers modifiers);

    QPointF lastScreenPos;
    bool buttonHeld = false;
};
