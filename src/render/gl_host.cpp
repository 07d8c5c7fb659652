#include "render/gl_host.h"

#include <epoxy/gl.h>

namespace tvk::gl {

namespace {
// Only the main thread touches GL, so a plain value is enough.
GLuint host_framebuffer = 0;
}

void setHostFramebuffer(unsigned framebuffer) { host_framebuffer = framebuffer; }

unsigned hostFramebuffer() { return host_framebuffer; }

void bindHostFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, host_framebuffer); }

void bindTargetFramebuffer(unsigned framebuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer != 0 ? framebuffer : host_framebuffer);
}

void setViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void clearColorAndDepth(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void enableMultisample() { glEnable(GL_MULTISAMPLE); }

} // namespace tvk::gl
