/*
 * Gives tests an OpenGL 3.3 core context without a window, and a framebuffer to draw into and read
 * back. The constructor is a chain of EGL and GL steps, each needing those before it; the first
 * failed check puts its reason in failure and returns with ready still false. The destructor looks
 * at which handles were set, so it also takes down a half-built object.
 */
#include "support/gl_context.h"

#include "support/gl_driver_pin.h"

#include <gtest/gtest.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace tvk::test {

struct OffscreenGLContext::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

OffscreenGLContext::OffscreenGLContext(int width, int height) : egl(std::make_unique<Egl>()), w(width), h(height)
{
    // Asking with EGL_NO_DISPLAY queries the client extensions, which exist before any display
    // does.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        egl->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl->display == EGL_NO_DISPLAY) egl->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (egl->display == EGL_NO_DISPLAY || !eglInitialize(egl->display, nullptr, nullptr)) {
        failure = "eglInitialize failed";
        return;
    }
    // EGL's default API is OpenGL ES, so this must come before eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        failure = "desktop OpenGL not available through EGL";
        return;
    }
    // The default surface type asks for windows, which a surfaceless display has none of.
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call succeeds even when no config matches, hence the check of count.
    if (!eglChooseConfig(egl->display, config_attribs, &config, 1, &count) || count == 0) {
        failure = "no EGL config";
        return;
    }
    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
    egl->context = eglCreateContext(egl->display, config, EGL_NO_CONTEXT, context_attribs);
    if (egl->context == EGL_NO_CONTEXT) {
        failure = "cannot create a 3.3 core context";
        return;
    }
    if (!eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context)) {
        failure = "eglMakeCurrent failed (surfaceless contexts unsupported?)";
        return;
    }
    // Pins only drivers already loaded, so it waits for a current context, and comes before the
    // destructor's eglTerminate could unload them.
    keepGlDriversLoaded();

    glGenRenderbuffers(1, &color_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, color_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        failure = "offscreen framebuffer incomplete";
        return;
    }
    glViewport(0, 0, w, h);
    ready = true;
}

OffscreenGLContext::~OffscreenGLContext()
{
    // The deletes act on the current context, so this one must still be current here. It is
    // released before being destroyed, since EGL defers destroying a current context.
    if (egl->context != EGL_NO_CONTEXT) {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color_rb) glDeleteRenderbuffers(1, &color_rb);
        if (depth_rb) glDeleteRenderbuffers(1, &depth_rb);
        eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(egl->display, egl->context);
    }
    if (egl->display != EGL_NO_DISPLAY) eglTerminate(egl->display);
}

std::vector<uint8_t> OffscreenGLContext::readPixels() const
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Rows must be unpadded to fit the vector: at an alignment of 8, a 3-pixel row of 12 bytes
    // would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace tvk::test
