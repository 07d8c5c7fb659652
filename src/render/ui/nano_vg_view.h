#pragma once

#include <QOpenGLWidget>

#include <memory>
#include <mutex>

struct NVGcontext;

// What a NanoVGView draws for: told once when the context and its fonts are ready, then
// on every draw, each time with the view's GL context current.
class NanoVGProtocol {
public:
    virtual ~NanoVGProtocol() = default;
    virtual void setupData() = 0;
    virtual void redraw() = 0;
};

// A multisampled OpenGL view that draws only through the vector renderer, for a delegate
// (the render source).
class NanoVGView : public QOpenGLWidget {
public:
    explicit NanoVGView(QWidget* parent = nullptr);
    ~NanoVGView() override;

    // Asks for a 4-sample 3.3 core format with an 8-bit stencil; called by the owner
    // before the view is shown.
    void setup();

    NVGcontext* nanoCtx() const { return _nanoCtx; }
    void setNanoCtx(NVGcontext* ctx) { _nanoCtx = ctx; }
    std::shared_ptr<NanoVGProtocol> renderSource() const;
    void setRenderSource(std::shared_ptr<NanoVGProtocol> source);

    int swapfontNormal = -1; // font handle of "regular"
    int swapfontBold = -1;   // font handle of "bold"

protected:
    // Makes the vector context, registers the fonts, then lets the render source set up.
    void initializeGL() override;
    void paintGL() override;

private:
    NVGcontext* _nanoCtx = nullptr;
    NVGcontext* ownedCtx = nullptr; // the one initializeGL made, deleted with the view
    mutable std::mutex sourceLock;
    std::shared_ptr<NanoVGProtocol> _renderSource;
};
