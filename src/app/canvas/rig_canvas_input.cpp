/*
 * Turns Qt pointer, wheel and key events into gesture phases and offers each to a chain of takers
 * on the host, stopping at the first that accepts. A left press goes to the panels, the guide
 * canvas, the tools and then the current rig mode; drags and releases follow the same order. Those
 * calls run inside the host's draw lock, while hot keys run outside it. A press also resets the
 * gesture state that later drags rely on, so it must come first. The left button's state is kept
 * separately for tool windows that poll it.
 */
#include "app/canvas/rig_canvas_input.h"

#include "app/canvas/panels/shortcut_tips.h"
#include "app/canvas/rig_modes.h"
#include "state/hot_keys.h"
#include "widgets/ui/module_host_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cctype>

// Qt on macOS reports the Command key as ControlModifier and the Control key as MetaModifier,
// hence the crossed names. On other platforms Ctrl therefore counts as Command.
uint32_t rigCanvasInput::modifierFlags(Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= kShiftKeyMask;
    if (modifiers & Qt::MetaModifier) flags |= kControlKeyMask;
    if (modifiers & Qt::AltModifier) flags |= kOptionKeyMask;
    if (modifiers & Qt::ControlModifier) flags |= kCommandKeyMask;
    return flags;
}

// ---- Qt events ----

void rigCanvasInput::mousePress(const QMouseEvent& event, const b2Vec2& viewPoint)
{
    tool_pointer = event.position();
    AppSideUtil::setShortcutTipsMode(false, "", "", "");
    if (event.button() == Qt::LeftButton) {
        // tool_press_pending outlives the release, so a click that begins and ends between two
        // polls is still reported once.
        tool_left_down = tool_press_pending = true;
        mouseDown(viewPoint, modifierFlags(event.modifiers()));
    } else if (event.button() == Qt::RightButton)
        rightMouseDown(viewPoint);
}

void rigCanvasInput::mouseMove(const QMouseEvent& event, const b2Vec2& viewPoint)
{
    tool_pointer = event.position();
    // Hover is sent only with no button held. With both buttons down, the left drag and the pan
    // each get the move.
    if (event.buttons() == Qt::NoButton) hover(hoverPhase::move, viewPoint);
    if (event.buttons() & Qt::LeftButton) mouseDragged(viewPoint, modifierFlags(event.modifiers()));
    if (event.buttons() & Qt::RightButton) rightMouseDragged(viewPoint);
}

void rigCanvasInput::mouseRelease(const QMouseEvent& event, const b2Vec2& viewPoint)
{
    tool_pointer = event.position();
    if (event.button() != Qt::LeftButton) return;
    tool_left_down = false;
    mouseUp(viewPoint, modifierFlags(event.modifiers()));
}

bool rigCanvasInput::keyPress(const QKeyEvent& event)
{
    return keyDown(moduleHostView::hostCharacter(event),
                   modifierFlags(event.modifiers() & ~Qt::KeypadModifier));
}

bool rigCanvasInput::takeToolWindowButton()
{
    // After a quick click the first poll answers true from the pending flag and clears it; the
    // next answers false, as the button is already up.
    const bool down = tool_left_down || tool_press_pending;
    tool_press_pending = false;
    return down;
}

// ---- Gestures ----

void rigCanvasInput::mouseDown(const b2Vec2& viewPoint, uint32_t modifiers)
{
    if (!host.inputPointerReaches() || host.inputPlaybackRuns()) return;
    host.inputUnderDrawLock([&] {
        if (host.panelsGesture(gesturePhase::press, viewPoint, modifiers)) return;
        if (host.guideCanvasGesture(gesturePhase::press, viewPoint)) return;
        const b2Vec2 world = host.inputWorldPoint(viewPoint);
        // Comes before the tools, so a tool's gesture also starts with cleared state. Drags do not
        // repeat it, which is how undo_saved lasts through the gesture.
        host.beginModeGesture(world);
        if (host.toolGesture(gesturePhase::press, world, modifiers)) return;
        modeGesture(gesturePhase::press, world, viewPoint, modifiers);
    });
}

void rigCanvasInput::mouseDragged(const b2Vec2& viewPoint, uint32_t modifiers)
{
    if (!host.inputPointerReaches() || host.inputPlaybackRuns()) return;
    host.inputUnderDrawLock([&] {
        if (host.panelsGesture(gesturePhase::drag, viewPoint, modifiers)) return;
        if (host.guideCanvasGesture(gesturePhase::drag, viewPoint)) return;
        const b2Vec2 world = host.inputWorldPoint(viewPoint);
        if (host.toolGesture(gesturePhase::drag, world, modifiers)) return;
        modeGesture(gesturePhase::drag, world, viewPoint, modifiers);
    });
}

void rigCanvasInput::mouseUp(const b2Vec2& viewPoint, uint32_t modifiers)
{
    // Unlike the press and the drag, the release is not turned away during playback at this point,
    // so the panels and the guide canvas can still finish what they began.
    if (!host.inputPointerReaches()) return;
    host.inputUnderDrawLock([&] {
        if (host.panelsGesture(gesturePhase::release, viewPoint, modifiers)) return;
        // The stroke ends even when playback started meanwhile.
        const bool guideCanvasTook = host.guideCanvasGesture(gesturePhase::release, viewPoint);
        const b2Vec2 world = host.inputWorldPoint(viewPoint);
        // The tests run left to right: during playback, or when the guide canvas took the release,
        // the tools are not asked at all.
        if (host.inputPlaybackRuns() || guideCanvasTook ||
            host.toolGesture(gesturePhase::release, world, modifiers))
            return;
        modeGesture(gesturePhase::release, world, viewPoint, modifiers);
    });
}

void rigCanvasInput::modeGesture(gesturePhase phase, const b2Vec2& world, const b2Vec2& viewPoint,
                                 uint32_t modifiers)
{
    switch (host.inputRigMode()) {
    case rigModes::kBones:
        host.bonesGesture(phase, world, modifiers);
        break;
    case rigModes::kBoneRecord:
        host.boneRecordGesture(phase, world, modifiers);
        break;
    case rigModes::kRegions:
        // The regions mode only picks, on the press.
        if (phase == gesturePhase::press) host.regionsPress(world);
        break;
    case rigModes::kGuides:
        host.guidesGesture(phase, world);
        break;
    case rigModes::kDeformEdit:
        host.deformGesture(phase, world, modifiers);
        break;
    case rigModes::kPathEdit:
        host.pathGesture(phase, world);
        break;
    case rigModes::kWarpEdit:
        // The warp bar works in view points, while the other modes are given the world point.
        host.warpGesture(phase, viewPoint);
        break;
    default:
        break;
    }
    // Reached in every mode, after the mode's own handling.
    host.componentsGesture(phase, viewPoint);
}

void rigCanvasInput::rightMouseDown(const b2Vec2& viewPoint)
{
    // Playback is not tested here, so a pan is passed on even while it runs.
    host.inputUnderDrawLock([&] { host.inputPanStart(viewPoint); });
}

void rigCanvasInput::rightMouseDragged(const b2Vec2& viewPoint)
{
    host.inputUnderDrawLock([&] { host.inputPanStep(viewPoint); });
}

void rigCanvasInput::scrollWheel(float deltaY)
{
    if (!host.inputWheelReaches()) return;
    host.inputUnderDrawLock([&] {
        if (host.panelsScroll(deltaY)) return;
        // The zoom depends on the direction alone: deltas of 0.25 and 3 both give 1.1. One step in
        // and one out leave 0.99 of the scale.
        if (deltaY != 0.0f) host.inputZoom(deltaY > 0.0f ? 1.1f : 0.9f);
    });
}

bool rigCanvasInput::keyDown(char32_t character, uint32_t modifiers)
{
    // A plain key only: with any of the four modifiers held, neither the panels nor the hot keys
    // see it.
    if (modifiers & (kShiftKeyMask | kControlKeyMask | kOptionKeyMask | kCommandKeyMask)) return false;
    if (character == 0) return false;
    bool taken = false;
    // Inside a drawn frame nothing runs.
    if (!host.inputUnderDrawLock([&] { taken = host.panelsKey(character); }) || taken) return taken;
    // The action may take the draw lock itself: it runs without it.
    const char32_t lower = character < 128 ? char32_t(std::tolower(int(character))) : character;
    // Caps Lock does not matter: 'A' runs the action of 'a'. Characters from 128 up are passed
    // unchanged, since std::tolower is defined only for unsigned char values and EOF.
    AppSideUtil::runHotKeyAction(int32_t(lower));
    return false;
}
