#pragma once

#include <QOpenGLWidget>
#include <QTimer>

#include <mutex>

// Base of every OpenGL canvas: a 3.3 core context with depth 24 and stencil 8, a
// redraw timer, and the draw lock that subclasses hold around drawing and events.
class BaseOpenGLRenderView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit BaseOpenGLRenderView(QWidget* parent = nullptr);
    ~BaseOpenGLRenderView() override;

    static QSurfaceFormat pixelFormat();

    std::mutex& drawLock() { return draw_lock; }

    void startDrawing(int interval_ms);
    void stopDrawing();

    void setClearColor(float r, float g, float b, float a);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    // What subclasses draw after the frame is cleared; nothing by default.
    virtual void drawView() {}

    std::mutex draw_lock;
    QTimer displayTimer;
    bool base_gl_ready = false;

private:
    float clear_color[4] = {0.3f, 0.3f, 0.3f, 0.3f};
};
