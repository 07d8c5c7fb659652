/*
 * Hosts the region node tool in an OpenGL view and hands it pointer, scroll and key input. Reading
 * the clip is put off: opening the window and the resync notification both just raise
 * refresh_pending, and the next frame rebuilds the region list and the boxes before drawing.
 * Closing the window asks the rig canvas to compute its cache again.
 */
#include "app/graphs/anim_region_node_window.h"

#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "widgets/screenx.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

glm::vec2 regionNodePoint(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

} // namespace

AnimRegioNodeGLView::AnimRegioNodeGLView(QWidget* parent) : moduleHostView(parent)
{
    drawOnRequest();
    setActive(false);
    // An undo or redo replaces the graph the boxes show.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { refreshFromClip(); }, MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
}

AnimRegioNodeGLView::~AnimRegioNodeGLView()
{
    // The observer calls into this view, so it must not outlive it.
    tvk::NotificationCenter::defaultCenter().removeObserver(this, MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
}

std::unique_ptr<QVBaseProcessModule> AnimRegioNodeGLView::createModule()
{
    return std::make_unique<RegionNodeTool::QVRegionNodeTool>();
}

void AnimRegioNodeGLView::drawModuleFrame(int width, int height)
{
    // Several requests made before a frame cost a single rebuild, and one made during the rebuild
    // is kept for the next frame.
    if (refresh_pending) {
        refresh_pending = false;
        getModule()->refreshRegionList();
        getModule()->rebuildNodes();
    }
    // The last argument is the aspect ratio, divided as floats: 1200 by 800 gives 1.5, where whole
    // numbers would give 1.
    getModule()->render(width, height, true, float(width) / float(height));
}

void AnimRegioNodeGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    getModule()->mouseDown(regionNodePoint(point), rightButton);
}

void AnimRegioNodeGLView::moduleMouseDragged(const QPointF& point)
{
    getModule()->mouseDrag(regionNodePoint(point));
}

void AnimRegioNodeGLView::moduleMouseUp(const QPointF& point)
{
    getModule()->mouseUp(regionNodePoint(point));
}

void AnimRegioNodeGLView::moduleScroll(int amount)
{
    getModule()->scrollZoom(amount);
}

void AnimRegioNodeGLView::keyPressEvent(QKeyEvent* event)
{
    const char16_t c = hostCharacter(*event);
    // Either form of the key counts only without Control; Control+F goes on to the base class.
    if (!(event->modifiers() & Qt::ControlModifier) && (c == u'f' || c == 127)) {
        // The lock is held over both the module lookup and the change. With no module yet, the key
        // is used up without effect.
        std::lock_guard<std::mutex> hold(draw_lock);
        if (!getModule()) return;
        if (c == u'f')
            getModule()->centerView();
        else
            getModule()->deleteSelection();
        return;
    }
    moduleHostView::keyPressEvent(event);
}

bool AnimRegioNodeGLView::event(QEvent* event)
{
    // Claiming plain keys here lets "f" and Backspace arrive in keyPressEvent even where a
    // shortcut uses them.
    if (event->type() == QEvent::ShortcutOverride &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    return moduleHostView::event(event);
}

AnimRegionNodeWindowController::AnimRegionNodeWindowController(QWidget* parent)
    : moduleHostWindow(new AnimRegioNodeGLView, "AnimRegionNodeWindowController", "Region Node Execution Graph",
                       QSize(1200, 800), parent)
{
    // Set before the first show, since Qt applies modality when a window is shown.
    setModal(true);
}

void AnimRegionNodeWindowController::startSession()
{
    startGLRenders();
    // Asked for at every opening, because the module is kept between sessions and may still hold
    // another clip's boxes.
    getView()->refreshFromClip();
}

void AnimRegionNodeWindowController::closeEvent(QCloseEvent* event)
{
    moduleHostWindow::closeEvent(event);
    // The edited graph takes effect in the next bake.
    tvk::ui_bridge::setRigViewRecomputeCache();
}
