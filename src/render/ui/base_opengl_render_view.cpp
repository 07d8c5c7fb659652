#include "render/ui/base_opengl_render_view.h"

#include "render/gl_host.h"

#include <QMouseEvent>

BaseOpenGLRenderView::BaseOpenGLRenderView(QWidget* parent) : QOpenGLWidget(parent)
{
    setFormat(pixelFormat());
    displayTimer.setTimerType(Qt::PreciseTimer);
    connect(&displayTimer, &QTimer::timeout, this, [this] { update(); });
}

BaseOpenGLRenderView::~BaseOpenGLRenderView() { stopDrawing(); }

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
        if (!displayTimer.isActive())
            displayTimer.start(intervalMs);
    });
}

void BaseOpenGLRenderView::stopDrawing() { displayTimer.stop(); }

void BaseOpenGLRenderView::initGLWork()
{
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

void BaseOpenGLRenderView::initializeGL() { base_gl_ready = true; }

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
    tvk::gl::clearColorAndDepth(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
    drawView();
}
