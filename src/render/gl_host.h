#pragma once

// The host view owns the framebuffer we draw into (a QOpenGLWidget renders into its
// own FBO, not framebuffer 0). Code that means "the screen" binds it through here.
// Nothing in this header includes a GL header, so Qt's OpenGL headers may sit beside it.

namespace tvk::gl {

void setHostFramebuffer(unsigned framebuffer);
unsigned hostFramebuffer();
void bindHostFramebuffer();
// Binds the frame buffer of that name, where 0 stands for the host's.
void bindTargetFramebuffer(unsigned framebuffer);

void setViewport(int x, int y, int width, int height);
void clearColorAndDepth(float r, float g, float b, float a);
void enableMultisample();

} // namespace tvk::gl
