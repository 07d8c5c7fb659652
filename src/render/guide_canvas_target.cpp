/*
 * Paints a list of round stamps into an off-screen image and later draws that image over the
 * current frame. build makes the image, render clears and repaints it from the whole list, and
 * present blends it on top. Until build has produced a ready image, render and present do nothing.
 */
#include "render/guide_canvas_target.h"

#include "render/gl_host.h"
#include "render/render_offscreen_object.h"
#include "render/vg/nanovg.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace {

// Truncated, as the colour well's components are.
unsigned char toByte(float value)
{
    // The cast drops the fraction, so 0.5 gives 127.5 and then 127; the clamp keeps values outside
    // 0 to 1 from wrapping in the byte.
    return (unsigned char)std::clamp(int(value * 255.0f), 0, 255);
}

} // namespace

guideCanvasTarget::guideCanvasTarget() = default;
guideCanvasTarget::~guideCanvasTarget() = default;

void guideCanvasTarget::build(int width, int height)
{
    // Releasing the old image first keeps two full-size images from existing at once.
    image.reset();
    image = std::make_unique<renderOffScreenObject>(width, height, false, 4);
}

void guideCanvasTarget::render(const std::vector<GuideCanvas::strokePoint>* stamps, NVGcontext* vg, int w, int h)
{
    if (!image || !image->isReady()) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    tvk::gl::bindTargetFramebuffer(image->getFrameBuffer());
    // One image point per view point, from the image's bottom-left corner.
    tvk::gl::setViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Without stamps the image is still cleared, so present then adds nothing to the picture.
    if (stamps && vg && w > 0 && h > 0) {
        bool open = false;
        for (const GuideCanvas::strokePoint& stamp : *stamps) {
            if (stamp.erase) {
                // What it erased is gone from the list already.
                if (open) nvgEndFrame(vg);
                open = false;
                continue;
            }
            // The vector frame opens lazily, so a list holding only erase entries starts none; a
            // stamp after an erase entry opens a new one.
            if (!open) nvgBeginFrame(vg, float(w), float(h), float(w) / float(h));
            open = true;
            nvgBeginPath(vg);
            nvgCircle(vg, stamp.x, stamp.y, stamp.radius);
            nvgFillColor(vg, nvgRGBA(toByte(stamp.r), toByte(stamp.g), toByte(stamp.b), 255));
            nvgFill(vg);
        }
        // NanoVG queues its fills until nvgEndFrame, so this has to come while the image's
        // framebuffer is still bound.
        if (open) nvgEndFrame(vg);
    }
    tvk::gl::bindHostFramebuffer();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void guideCanvasTarget::present(shaderProgram* program, int w, int h)
{
    if (!image || !image->isReady()) return;
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND);
    // Over everything drawn so far; the image holds premultiplied colour.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    image->drawRegion(program, 0.0f, 0.0f, float(w), float(h));
    if (depthTest) glEnable(GL_DEPTH_TEST);
    if (!blend) glDisable(GL_BLEND);
}
