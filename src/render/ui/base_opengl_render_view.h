#pragma once

#include <QOpenGLWidget>
#include <QPointF>
#include <QTimer>

#include <mutex>

class QMouseEvent;

// Base of the OpenGL canvases: a 3.3 core context with depth 24 and stencil 8, a redraw
// timer, and the draw lock that subclasses hold around drawing and around changes to their
// engine objects. The view draws only once its context exists; before every drawView the
// frame is cleared and the host framebuffer (this widget's own, not framebuffer 0) is made
// the one GL code binds for "the screen". Main thread only.
class BaseOpenGLRenderView : public QOpenGLWidget {
    Q_OBJECT
public:
    // The redraw interval of startDrawing: 1/60 s, rounded up to whole milliseconds.
    static constexpr int kDisplayIntervalMs = 17;

    explicit BaseOpenGLRenderView(QWidget* parent = nullptr);
    ~BaseOpenGLRenderView() override;

    static QSurfaceFormat pixelFormat();

    std::mutex& drawLock() { return draw_lock; }
    // True once the GL context exists.
    bool isReady() const { return base_gl_ready; }

    // Starts the repeating redraw timer unless it runs already; callable from any thread
    // (the timer itself lives on the main thread).
    void startDrawing(int intervalMs = kDisplayIntervalMs);
    // The timer stops; the view still draws when the platform asks it to.
    void stopDrawing();
    bool isDrawing() const { return displayTimer.isActive(); }
    // startDrawing and mouse tracking, once the subclass's engine objects exist.
    void initGLWork();

    void setClearColor(float r, float g, float b, float a);

    // The event's position in view points, measured from the bottom left as the canvases
    // expect (the widget layers flip it back).
    QPointF getScreenPos(const QMouseEvent* event) const;
    // Frame-buffer pixels per view point.
    qreal pixelScale() const { return devicePixelRatioF(); }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    // What subclasses draw after the frame is cleared, holding draw_lock themselves;
    // nothing by default.
    virtual void drawView() {}

    std::mutex draw_lock;
    QTimer displayTimer;
    bool base_gl_ready = false;

private:
    float clear_color[4] = {0.3f, 0.3f, 0.3f, 1.0f};
};
