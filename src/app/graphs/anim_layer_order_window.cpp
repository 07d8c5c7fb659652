/*
 * Shows a layer order module in a dialog and supplies what it needs: mouse input, icons and a way
 * to move the playback to a frame. Notifications of replaced tracks or another clip call for a
 * reload, and the nodes are rebuilt at the start of a frame rather than in the notification
 * itself. The dialog switches the view on in initGLRenders and off when it is closed or put away.
 */
#include "app/graphs/anim_layer_order_window.h"

#include "app/animate/playback_view.h"
#include "app/controls/toolbar_images.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/vg/nanovg.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// The panel buttons' pictures are registered at this size.
constexpr int kLayerOrderIconSize = 96;

glm::vec2 layerOrderPoint(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

int layerOrderIcon(NVGcontext* ctx, const std::string& name)
{
    const QIcon icon = toolbarImage(QString::fromStdString(name));
    if (icon.isNull()) return 0;
    // An icon may supply a pixmap of another size than the one asked for, so it is scaled to
    // exactly 96 x 96. NanoVG reads four bytes per pixel in the order R, G, B, A, hence the
    // conversion.
    const QImage pixels = icon.pixmap(kLayerOrderIconSize, kLayerOrderIconSize)
                              .toImage()
                              .scaled(kLayerOrderIconSize, kLayerOrderIconSize)
                              .convertToFormat(QImage::Format_RGBA8888);
    return nvgCreateImageRGBA(ctx, pixels.width(), pixels.height(), 0, pixels.constBits());
}

} // namespace

AnimLayerOrderGLView::AnimLayerOrderGLView(std::function<PlaybackView*()> playbackBar, QWidget* parent)
    : moduleHostView(parent), playbackBar(std::move(playbackBar))
{
    drawOnRequest();
    setActive(false);
    // An undo, a redo or another clip replaces the tracks the nodes show.
    for (const char* name : {MAIN_NOTIFY_ANIM_RESYNC_INTERPS, MAIN_NOTIFY_ANIM_CLIP_CHANGE})
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [this](const tvk::Notification&) { reloadData(); }, name);
}

// The observers' lambdas hold this view's pointer, so they have to be removed before it goes.
AnimLayerOrderGLView::~AnimLayerOrderGLView()
{
    for (const char* name : {MAIN_NOTIFY_ANIM_RESYNC_INTERPS, MAIN_NOTIFY_ANIM_CLIP_CHANGE})
        tvk::NotificationCenter::defaultCenter().removeObserver(this, name);
}

std::unique_ptr<QVBaseProcessModule> AnimLayerOrderGLView::createModule()
{
    auto module = std::make_unique<QVLayerOrderModule>();
    // A copy of the getter: the module may post a frame as the view goes.
    module->host.setPlaybackTime = [bar = playbackBar](int frame) {
        tvk::ui_bridge::queueOnMain([bar, frame] {
            // The getter is asked only when the queued call runs, so it finds the playback view of
            // that moment; if there is none, the frame is dropped.
            if (PlaybackView* playback = bar()) playback->setTime(frame);
        });
    };
    module->host.loadImage = &layerOrderIcon;
    return module;
}

void AnimLayerOrderGLView::drawModuleFrame(int width, int height)
{
    if (reload_pending) {
        // Cleared before the rebuild, so a request raised during it is kept for the next frame.
        // Several requests before one frame cost a single rebuild.
        reload_pending = false;
        getModule()->rebuildRegionNodes(true);
        getModule()->rebuildEventNodes(true);
    }
    getModule()->render(width, height, false, 0.0f);
}

void AnimLayerOrderGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    getModule()->mouseDown(layerOrderPoint(point), rightButton);
}

void AnimLayerOrderGLView::moduleMouseDragged(const QPointF& point)
{
    getModule()->mouseDrag(layerOrderPoint(point));
}

void AnimLayerOrderGLView::moduleMouseUp(const QPointF&)
{
    getModule()->mouseUp();
}

void AnimLayerOrderGLView::moduleScroll(int amount)
{
    getModule()->zoomBy(amount);
}

bool AnimLayerOrderGLView::event(QEvent* event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of
    // triggering a shortcut. Keys without Ctrl, such as Delete, thus stay with this view, while
    // Ctrl+Z goes on to the base class.
    if (event->type() == QEvent::ShortcutOverride &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    return moduleHostView::event(event);
}

AnimLayerOrderWindowController::AnimLayerOrderWindowController(std::function<PlaybackView*()> playbackBar,
                                                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName("AnimLayerOrderWindowController");
    setWindowTitle("Region Ordering and Event Triggers");
    gl_view = new AnimLayerOrderGLView(std::move(playbackBar), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(1400, 800);
}

void AnimLayerOrderWindowController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void AnimLayerOrderWindowController::initGLRenders()
{
    gl_view->setActive(true);
    // Activation above happens on every call, the GL work at most once from here. If the view is
    // not ready yet, the flag is set all the same and the setup is left to its first show.
    if (gl_done_init) return;
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

// hide() sends no close event, so the drawing is stopped here as well as in closeEvent.
void AnimLayerOrderWindowController::closeOutWindow()
{
    gl_view->setActive(false);
    hide();
}

void AnimLayerOrderWindowController::closeEvent(QCloseEvent* event)
{
    gl_view->setActive(false);
    QDialog::closeEvent(event);
}
