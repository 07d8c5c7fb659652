/*
 * Builds and frees off-screen drawing targets. makeTarget notes the current bindings, creates and
 * attaches the storage, tests completeness and then puts the texture and render buffer bindings
 * back. deleteTarget takes the same three names, also after a failed makeTarget.
 */
#include "render/framebuffer_target.h"

#include "render/gl_host.h"

#include <epoxy/gl.h>

namespace tvk::gl {

bool makeTarget(int width, int height, targetDepth depth, unsigned& texture, unsigned& framebuffer,
                unsigned& depthBuffer)
{
    // Read before anything new is bound, since the calls below replace the frame buffer, the
    // render buffer and the active unit's 2D texture.
    const unsigned previous = boundFramebuffer();
    GLint previousTexture = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);

    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would count as
    // incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER,
                          depth == targetDepth::bits16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT, width,
                          height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    if (complete)
        bindHostFramebuffer();
    else
        glBindFramebuffer(GL_FRAMEBUFFER, previous);
    return complete;
}

void deleteTarget(unsigned& texture, unsigned& framebuffer, unsigned& depthBuffer)
{
    if (depthBuffer != 0) glDeleteRenderbuffers(1, &depthBuffer);
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (texture != 0) glDeleteTextures(1, &texture);
    // Zero marks a name as gone, so a second call with the same variables deletes nothing.
    texture = framebuffer = depthBuffer = 0;
}

unsigned boundFramebuffer()
{
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    return unsigned(bound);
}

} // namespace tvk::gl
