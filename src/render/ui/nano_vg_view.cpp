/*
 * Hosts a NanoVG context in a Qt widget and leaves the drawing to a render source. The format must
 * be set before Qt creates the GL context; initializeGL then makes the vector context and fonts,
 * and each paint calls redraw. A source has to be in place before initializeGL to receive
 * setupData.
 */
#include "render/ui/nano_vg_view.h"

#include "platform/report.h"
#include "render/gl_host.h"
#include "render/ui/base_opengl_render_view.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"

NanoVGView::NanoVGView(QWidget* parent) : QOpenGLWidget(parent) {}

NanoVGView::~NanoVGView()
{
    // Deleting GL objects needs their context current. A context given through setNanoCtx is not
    // deleted here.
    if (ownedCtx) {
        makeCurrent();
        nvgDeleteGL3(ownedCtx);
        doneCurrent();
    }
}

void NanoVGView::setup()
{
    QSurfaceFormat format = BaseOpenGLRenderView::pixelFormat();
    format.setAlphaBufferSize(8);
    format.setSamples(4);
    setFormat(format);
}

std::shared_ptr<NanoVGProtocol> NanoVGView::renderSource() const
{
    std::lock_guard<std::mutex> lock(sourceLock);
    // The copy keeps the source alive during a callback even if another replaces it, and the
    // callback runs without the lock.
    return _renderSource;
}

void NanoVGView::setRenderSource(std::shared_ptr<NanoVGProtocol> source)
{
    std::lock_guard<std::mutex> lock(sourceLock);
    _renderSource = std::move(source);
}

void NanoVGView::initializeGL()
{
    ownedCtx = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (!ownedCtx) {
        tvk::report() << "No OpenGL pixel format";
        return;
    }
    _nanoCtx = ownedCtx;
    const InterfaceFonts fonts = registerInterfaceFonts(_nanoCtx);
    swapfontNormal = fonts.regular;
    swapfontBold = fonts.bold;
    if (auto source = renderSource()) source->setupData();
}

void NanoVGView::paintGL()
{
    tvk::gl::setHostFramebuffer(defaultFramebufferObject());
    tvk::gl::enableMultisample();
    if (auto source = renderSource()) source->redraw();
    tvk::gl::makeFrameOpaque();
}
