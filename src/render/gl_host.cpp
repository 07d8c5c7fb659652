/*
 * Keeps one framebuffer name that stands for the screen and routes binds, clears and the final
 * alpha pass through it. setHostFramebuffer must run before the binds that rely on it, because the
 * name starts at 0, which GL takes as the context's default framebuffer.
 */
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

void makeFrameOpaque()
{
    // Draw and read bindings are saved separately because binding GL_FRAMEBUFFER replaces both,
    // and a caller may have had them on different framebuffers.
    GLint drawn = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    bindHostFramebuffer();
    // glClear obeys the scissor box and the colour mask: with the scissor off it reaches every
    // pixel, and with this mask it writes alpha alone.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
}

} // namespace tvk::gl
