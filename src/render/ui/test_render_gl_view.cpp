/*
 * Runs a TestRenderView inside a Qt widget, building, drawing and shutting it down with the GL
 * context current.
 */
#include "render/ui/test_render_gl_view.h"

#include "platform/platform_services.h"

TestRenderGLView::TestRenderGLView(const std::string& imagePath, QWidget* parent)
    : BaseOpenGLRenderView(parent), image(imagePath)
{
}

TestRenderGLView::~TestRenderGLView()
{
    // The engine set's GL objects go with this view's context.
    if (isReady()) {
        makeCurrent();
        core.shutDownCore();
        doneCurrent();
    }
}

void TestRenderGLView::initializeGL()
{
    BaseOpenGLRenderView::initializeGL();
    // Qt sizes are in points: 400 points at ratio 2 become 800 pixels.
    const qreal ratio = devicePixelRatioF();
    core.prepareOpenGL(float(width() * ratio), float(height() * ratio),
                       image.empty() ? getResourcePathString("character-dragon2.png", "") : image);
    // Comes last because the timer it starts leads to drawView, which needs the prepared core.
    initGLWork();
}

void TestRenderGLView::drawView()
{
    std::lock_guard<std::mutex> lock(draw_lock);
    core.drawView();
}
