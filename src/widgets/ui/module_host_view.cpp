#include "widgets/ui/module_host_view.h"

#include "document/undo_snapshots.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"
#include "widgets/qv_base_process_module.h"
#include "widgets/screenx.h"
#include "widgets/ui/qt_keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

constexpr int kPress = 1, kRelease = 0;
constexpr char16_t kDeleteCharacter = 127;
constexpr char16_t kLeftArrowCharacter = 0xF702;
constexpr char16_t kRightArrowCharacter = 0xF703;
constexpr char16_t kKeypadEnterCharacter = 3;
constexpr char16_t kReturnCharacter = 13;
// A wheel notch in Qt's eighths of a degree.
constexpr double kWheelNotch = 120.0;

} // namespace

moduleHostView::moduleHostView(QWidget* parent) : BaseOpenGLRenderView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Tools show the clip's current frame, which playback and the timeline move without input
    // reaching the tool; a host on its timer draws it on its next tick anyway.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const tvk::Notification&) {
            if (drawsOnRequest()) requestFrame();
        },
        MAIN_NOTIFY_FRAME_CHANGE);
}

moduleHostView::~moduleHostView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this, MAIN_NOTIFY_FRAME_CHANGE);
    if (!start_module)
        return;
    makeCurrent();
    start_module.reset();
    doneCurrent();
}

nanogui::ScreenX* moduleHostView::screen() const { return start_module ? start_module->screen.get() : nullptr; }

void moduleHostView::initializeGL()
{
    BaseOpenGLRenderView::initializeGL();
    {
        std::lock_guard<std::mutex> hold(draw_lock);
        prepareOpenGL();
    }
    initGLWork();
}

void moduleHostView::prepareOpenGL()
{
    if (start_module)
        return;
    start_module = createModule();
    start_module->initGL(-1, -1, false);
    start_module->aspectOverride = initialAspect();
}

void moduleHostView::drawView()
{
    if (!is_active)
        return;
    std::lock_guard<std::mutex> hold(draw_lock);
    prepareOpenGL();
    if (!start_module)
        return;
    const int w = width(), h = height();
    should_update = false;
    start_module->aspectOverride = float(w) / float(h);
    drawModuleFrame(w, h);
}

bool moduleHostView::keepsDrawing() const
{
    return is_active && start_module && start_module->keepsDrawing();
}

QPointF moduleHostView::flipped(const QPointF& screenPos) const
{
    return {screenPos.x(), double(height()) - screenPos.y()};
}

void moduleHostView::mousePressEvent(QMouseEvent* event)
{
    std::lock_guard<std::mutex> hold(draw_lock);
    nanogui::ScreenX* s = screen();
    if (!s)
        return;
    lastScreenPos = getScreenPos(event);
    buttonHeld = true;
    const QPointF p = flipped(lastScreenPos);
    s->cursorPosCallbackEvent(p.x(), p.y());
    // The screen sees the right button as the left one; only the module tells them apart.
    if (!s->mouseButtonCallbackEvent(0, kPress, nanogui::toolkitModifiers(event->modifiers())))
        moduleMouseDown(p, event->button() == Qt::RightButton);
}

void moduleHostView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton || !buttonHeld) {
        // Hover does not reach the screen.
        std::lock_guard<std::mutex> hold(draw_lock);
        return;
    }
    lastScreenPos = getScreenPos(event);
    // Qt keeps sending moves to the pressed view outside it; leaving ends the press.
    if (!rect().contains(event->position().toPoint())) {
        handleMouseUp(lastScreenPos, event->modifiers());
        return;
    }
    std::lock_guard<std::mutex> hold(draw_lock);
    nanogui::ScreenX* s = screen();
    if (!s)
        return;
    const QPointF p = flipped(lastScreenPos);
    s->cursorPosCallbackEvent(p.x(), p.y());
    const glm::vec2 world = start_module->screenToWorld(
        {float(lastScreenPos.x()), float(lastScreenPos.y())}, float(width()), float(height()));
    win_mouse_pos = b2Vec2(world.x, world.y);
    moduleMouseDragged(p);
}

void moduleHostView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!buttonHeld)
        return;
    handleMouseUp(getScreenPos(event), event->modifiers());
}

void moduleHostView::leaveEvent(QEvent* event)
{
    BaseOpenGLRenderView::leaveEvent(event);
    if (buttonHeld)
        handleMouseUp(lastScreenPos, Qt::NoModifier);
    // The screen hears of no hover, so its pointer stays where the last press was; once the
    // pointer has left, no widget there may keep its tooltip up over the labels below it.
    std::lock_guard<std::mutex> hold(draw_lock);
    if (nanogui::ScreenX* s = screen()) s->cursorPosCallbackEvent(-1.0, -1.0);
}

void moduleHostView::handleMouseUp(const QPointF& screenPos, Qt::KeyboardModifiers modifiers)
{
    std::lock_guard<std::mutex> hold(draw_lock);
    buttonHeld = false;
    nanogui::ScreenX* s = screen();
    if (!s)
        return;
    if (!s->mouseButtonCallbackEvent(0, kRelease, nanogui::toolkitModifiers(modifiers)))
        moduleMouseUp(flipped(screenPos));
    win_mouse_pos = b2Vec2(-1.0f, -1.0f);
}

void moduleHostView::wheelEvent(QWheelEvent* event)
{
    std::lock_guard<std::mutex> hold(draw_lock);
    nanogui::ScreenX* s = screen();
    if (!s)
        return;
    const double deltaY = double(event->angleDelta().y()) / kWheelNotch;
    if (!s->scrollCallbackEvent(0.0, deltaY))
        moduleScroll(int(deltaY * 10.0));
}

char16_t moduleHostView::hostCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
        return kDeleteCharacter;
    case Qt::Key_Left:
        return kLeftArrowCharacter;
    case Qt::Key_Right:
        return kRightArrowCharacter;
    case Qt::Key_Enter:
        return kKeypadEnterCharacter;
    case Qt::Key_Return:
        return kReturnCharacter;
    default:
        break;
    }
    // Without modifiers: Control turns letters into control characters, which the keyboard
    // did not type.
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return char16_t(u'a' + (event.key() - Qt::Key_A));
    const QString text = event.text();
    return text.size() == 1 ? char16_t(text.at(0).unicode()) : char16_t(0);
}

bool moduleHostView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool control = key.modifiers() & Qt::ControlModifier;
        // Escape is the window's, which it closes.
        const bool editingKey = (!control && key.key() != Qt::Key_Escape) || key.key() == Qt::Key_A ||
                                key.key() == Qt::Key_C || key.key() == Qt::Key_V || key.key() == Qt::Key_X;
        nanogui::ScreenX* s = screen();
        if (editingKey && s && s->editsText()) {
            event->accept();
            return true;
        }
    }
    // Escape is the window's, not the module's: it goes on to the window, which closes.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
        event->ignore();
        return false;
    }
    return BaseOpenGLRenderView::event(event);
}

void moduleHostView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (hasUndo() && event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        // The project's undo runs after this event, outside the draw lock.
        if (tvk::engine_state::hasUndoState(
                tvk::engine_state::undoContextOfMode(tvk::engine_state::getMainMode())))
            tvk::ui_bridge::queueOnMain([] {
                if (auto* host = tvk::ui_bridge::getInterfaceHost())
                    host->performMainWindowAction("myUndo");
            });
        return;
    }
    std::lock_guard<std::mutex> hold(draw_lock);
    if (nanogui::ScreenX* s = screen())
        nanogui::sendKeyPress(*s, *event);
}
