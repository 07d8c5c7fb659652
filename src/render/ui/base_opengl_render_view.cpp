#include "render/ui/base_opengl_render_view.h"

#include "render/gl_host.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

// Every view alive that draws on request, each asked for a frame whenever the application
// receives input: a click, a key or a drag anywhere (a panel's slider, the outline, a menu) may
// change what it shows. A view on its own timer draws anyway, and one whose timer was stopped
// draws only when the platform asks it to.
class inputWatch : public QObject {
public:
    static void add(BaseOpenGLRenderView* view)
    {
        static QPointer<inputWatch> installed;
        if (!installed && QCoreApplication::instance()) {
            installed = new inputWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(installed);
        }
        views().push_back(view);
    }
    static void remove(BaseOpenGLRenderView* view) { std::erase(views(), view); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isInput(event->type()))
            for (BaseOpenGLRenderView* view : views())
                if (view->isVisible() && view->drawsOnRequest()) view->requestFrame();
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    static std::vector<BaseOpenGLRenderView*>& views()
    {
        static std::vector<BaseOpenGLRenderView*> all;
        return all;
    }
    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

BaseOpenGLRenderView::BaseOpenGLRenderView(QWidget* parent) : QOpenGLWidget(parent)
{
    setFormat(pixelFormat());
    displayTimer.setTimerType(Qt::PreciseTimer);
    connect(&displayTimer, &QTimer::timeout, this, [this] {
        frame_requested = true;
        update();
    });
    inputWatch::add(this);
}

BaseOpenGLRenderView::~BaseOpenGLRenderView()
{
    inputWatch::remove(this);
    stopDrawing();
}

QSurfaceFormat BaseOpenGLRenderView::pixelFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(1);
    return format;
}

void BaseOpenGLRenderView::startDrawing(int intervalMs)
{
    // Queued from other threads, direct on the main one: either way one timer.
    QMetaObject::invokeMethod(this, [this, intervalMs] {
        if (on_request) {
            setFrameInterval(intervalMs);
            requestFrame();
            return;
        }
        if (continuous) return;
        continuous = true;
        displayTimer.setSingleShot(false);
        displayTimer.start(intervalMs);
    });
}

void BaseOpenGLRenderView::stopDrawing()
{
    continuous = false;
    displayTimer.stop();
}

void BaseOpenGLRenderView::requestFrame()
{
    // Queued from other threads, direct on the main one.
    QMetaObject::invokeMethod(this, [this] {
        settle_frames = kSettleFrames;
        frame_requested = true;
        update();
    });
}

void BaseOpenGLRenderView::frameDone(bool drawn)
{
    frame_requested = false;
    // A view that is not drawing owes nothing until it is asked again.
    if (!drawn) {
        settle_frames = 0;
        return;
    }
    ++painted_frames;
    if (settle_frames > 0) --settle_frames;
    if (continuous || displayTimer.isActive() || !isVisible()) return;
    if (settle_frames > 0 || keepsDrawing()) {
        displayTimer.setSingleShot(true);
        displayTimer.start(frame_interval_ms);
    }
}

void BaseOpenGLRenderView::initGLWork()
{
    // A view drawing on request is given its first frame.
    startDrawing();
    setMouseTracking(true);
}

void BaseOpenGLRenderView::setClearColor(float r, float g, float b, float a)
{
    clear_color[0] = r;
    clear_color[1] = g;
    clear_color[2] = b;
    clear_color[3] = a;
    update();
}

QPointF BaseOpenGLRenderView::getScreenPos(const QMouseEvent* event) const
{
    const QPointF at = event->position();
    return QPointF(at.x(), height() - at.y());
}

void BaseOpenGLRenderView::initializeGL()
{
    base_gl_ready = true;
    requestFrame();
}

void BaseOpenGLRenderView::resizeGL(int w, int h)
{
    const qreal ratio = devicePixelRatioF();
    tvk::gl::setViewport(0, 0, int(w * ratio), int(h * ratio));
}

void BaseOpenGLRenderView::paintGL()
{
    if (!base_gl_ready)
        return;
    tvk::gl::setHostFramebuffer(defaultFramebufferObject());
    paintFrame();
    tvk::gl::setHostFramebuffer(defaultFramebufferObject());
    tvk::gl::makeFrameOpaque();
}

void BaseOpenGLRenderView::paintFrame()
{
    tvk::gl::clearColorAndDepth(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
    drawView();
    frameDone(true);
}
