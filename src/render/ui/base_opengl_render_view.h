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
// the one GL code binds for "the screen". Main thread only, except requestFrame.
//
// A view draws when something changed, not continuously: when asked (requestFrame), after
// any input the application receives (any of it may change what a view shows), then a few
// frames more so that what a frame starts settles, and for as long as keepsDrawing() says its
// content moves (playback, work followed on screen); the timer paces those frames. A tool
// whose content always moves draws on every tick instead, between startDrawing and
// stopDrawing.
class BaseOpenGLRenderView : public QOpenGLWidget {
    Q_OBJECT
public:
    // The redraw interval of startDrawing: 1/60 s, rounded up to whole milliseconds.
    static constexpr int kDisplayIntervalMs = 17;
    // Frames drawn after a request, so that what one frame starts (a pose refreshed, an
    // overlay laid out from the frame before) is shown.
    static constexpr int kSettleFrames = 3;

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
    bool isDrawing() const { return continuous; }
    // Whether the view draws when something changed rather than on its own timer.
    bool drawsOnRequest() const { return on_request; }
    // startDrawing (a first frame only, for a view that draws on request) and mouse
    // tracking, once the subclass's engine objects exist.
    void initGLWork();

    // A frame soon, and the settling frames after it; from any thread.
    void requestFrame();
    // The pace of the frames drawn on request or while keepsDrawing holds.
    void setFrameInterval(int intervalMs) { frame_interval_ms = intervalMs; }
    // A frame is asked for or timed and not drawn yet.
    bool isFramePending() const { return frame_requested || displayTimer.isActive(); }
    // Frames this view has drawn.
    int paintedFrames() const { return painted_frames; }

    void setClearColor(float r, float g, float b, float a);

    // The event's position in view points, measured from the bottom left as the canvases
    // expect (the widget layers flip it back).
    QPointF getScreenPos(const QMouseEvent* event) const;
    // Frame-buffer pixels per view point.
    qreal pixelScale() const { return devicePixelRatioF(); }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    // The frame, then its alpha made opaque: every view is composited into its window as
    // premultiplied alpha, so a translucent frame would show darkened, or black, on screen.
    void paintGL() final;

    // The frame: by default cleared, then drawView.
    virtual void paintFrame();
    // What subclasses draw after the frame is cleared, holding draw_lock themselves;
    // nothing by default.
    virtual void drawView() {}
    // Whether the view's content moves on by itself, so that frames go on after this one;
    // asked at the end of every frame.
    virtual bool keepsDrawing() const { return false; }
    // The view draws on request and while keepsDrawing holds, startDrawing or not.
    void drawOnRequest() { on_request = true; }
    // Frames asked for and not drawn yet beyond the next one.
    bool hasSettleFramesOwed() const { return settle_frames > 0; }
    // Ends a frame, drawn or skipped (a subclass's paintGL calls it last): counts it, and
    // times the next one while settling frames are owed or the content moves.
    void frameDone(bool drawn);

    std::mutex draw_lock;
    QTimer displayTimer;
    bool base_gl_ready = false;

private:
    float clear_color[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    bool continuous = false;
    bool on_request = false;
    bool frame_requested = false;
    int settle_frames = 0;
    int painted_frames = 0;
    int frame_interval_ms = kDisplayIntervalMs;
};
