#pragma once

// The animating canvas's input routing: its Qt mouse, wheel and key events become gestures,
// each taken under the draw lock by the first of, in order, the widget panels, the guide
// canvas, the active attachment tool, and the rig mode's own handler, with the mode's vector
// components told last. A right drag pans, the wheel zooms, a typed character without
// modifiers goes to the widget panels while one shows, else runs its hot key. The pointer as
// the events left it is kept for the tool windows drawn over the frames. The canvas owns one
// and implements its host. Main thread only; a gesture arriving inside a drawn frame (which
// holds the draw lock) is dropped.

#include "render/gesture_phase.h"

#include <QPointF>
#include <Qt>
#include <box2d/b2_math.h>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QMouseEvent;

// What the routing asks of the canvas. View points have their origin at the lower left.
class rigInputHost {
public:
    // The pointer reaches the canvas once it is set up and while no analysis window is open
    // (that window takes it through the ImGui layer).
    virtual bool inputPointerReaches() const = 0;
    virtual bool inputPlaybackRuns() const = 0;
    // Set up and drawing.
    virtual bool inputWheelReaches() const = 0;
    virtual int32_t inputRigMode() const = 0;
    // The work under the draw lock with notifications delivered after it; false, without
    // running it, inside a drawn frame.
    virtual bool inputUnderDrawLock(const std::function<void()>& work) = 0;
    virtual b2Vec2 inputWorldPoint(const b2Vec2& viewPoint) const = 0;

    // In front of the rig mode; each true when it took the gesture. The widget panels: the
    // modifiers count on a press; a release is always offered.
    virtual bool panelsGesture(gesturePhase phase, const b2Vec2& viewPoint, uint32_t modifiers) = 0;
    virtual bool panelsScroll(float deltaY) = 0;
    // True when a panel shows, which then got the character.
    virtual bool panelsKey(char32_t character) = 0;
    // The guide canvas paints presses and drags while it is active; a release ends its stroke
    // and is taken while it is active.
    virtual bool guideCanvasGesture(gesturePhase phase, const b2Vec2& viewPoint) = 0;
    // The active attachment tool (anchor point, vertex attachment, embedding).
    virtual bool toolGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) = 0;

    // A press reaching the rig mode starts its gesture: no undo step taken for it yet.
    virtual void beginModeGesture(const b2Vec2& world) = 0;
    // The rig modes' gestures (rig_modes.h).
    virtual void bonesGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) = 0;
    virtual void boneRecordGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) = 0;
    virtual void regionsPress(const b2Vec2& world) = 0;
    virtual void guidesGesture(gesturePhase phase, const b2Vec2& world) = 0;
    virtual void deformGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) = 0;
    // The deform editor follows the pointer without a button too.
    virtual void deformHover(hoverPhase phase, const b2Vec2& viewPoint) = 0;
    virtual void pathGesture(gesturePhase phase, const b2Vec2& world) = 0;
    virtual void warpGesture(gesturePhase phase, const b2Vec2& viewPoint) = 0;
    // The mode's vector components, after the mode: presses, releases and drags.
    virtual void componentsGesture(gesturePhase phase, const b2Vec2& viewPoint) = 0;

    // The camera, under the draw lock: a pan from a view point, its steps, a zoom factor.
    virtual void inputPanStart(const b2Vec2& viewPoint) = 0;
    virtual void inputPanStep(const b2Vec2& viewPoint) = 0;
    virtual void inputZoom(float factor) = 0;

    virtual ~rigInputHost() = default;
};

class rigCanvasInput {
public:
    // The platform's modifier bits, Qt's Control standing for Command and Meta for Control.
    static constexpr uint32_t kShiftKeyMask = 1u << 17;
    static constexpr uint32_t kControlKeyMask = 1u << 18;
    static constexpr uint32_t kOptionKeyMask = 1u << 19;
    static constexpr uint32_t kCommandKeyMask = 1u << 20;
    static uint32_t modifierFlags(Qt::KeyboardModifiers modifiers);

    explicit rigCanvasInput(rigInputHost& host) : host(host) {}

    // The Qt events, with the event's view point. A key is true when taken.
    void mousePress(const QMouseEvent& event, const b2Vec2& viewPoint);
    void mouseMove(const QMouseEvent& event, const b2Vec2& viewPoint);
    void mouseRelease(const QMouseEvent& event, const b2Vec2& viewPoint);
    bool keyPress(const QKeyEvent& event);
    // The pointer entering, moving over with no button, or leaving the canvas.
    void hover(hoverPhase phase, const b2Vec2& viewPoint) { host.deformHover(phase, viewPoint); }

    // The gestures behind them. Each is dropped inside a drawn frame, before set-up and, but
    // for releases, during playback.
    void mouseDown(const b2Vec2& viewPoint, uint32_t modifiers);
    void mouseDragged(const b2Vec2& viewPoint, uint32_t modifiers);
    void mouseUp(const b2Vec2& viewPoint, uint32_t modifiers);
    void rightMouseDown(const b2Vec2& viewPoint);
    void rightMouseDragged(const b2Vec2& viewPoint);
    // One unit per wheel notch; positive zooms in.
    void scrollWheel(float deltaY);
    // A typed character without modifiers: to the widget panels when one shows, else the
    // hot key bound to it. True when the panels took it.
    bool keyDown(char32_t character, uint32_t modifiers);

    // The pointer for the tool windows, from the top left as the events left it, and its
    // button: a press counts for one read even when released before it.
    QPointF toolWindowPointer() const { return tool_pointer; }
    bool takeToolWindowButton();

private:
    // The rig mode's handler for the phase, then the mode's components.
    void modeGesture(gesturePhase phase, const b2Vec2& world, const b2Vec2& viewPoint, uint32_t modifiers);

    rigInputHost& host;
    QPointF tool_pointer{-1.0, -1.0};
    bool tool_left_down = false;
    bool tool_press_pending = false;
};
