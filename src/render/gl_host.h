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
// Sets the alpha of every pixel of the host framebuffer to 1, leaving the colours and the GL
// state as they were. The window composites a view's frame as premultiplied alpha over black,
// and blending translucent layers over the opaque clear leaves alpha below 1: without this the
// screen shows the frame darkened, and black where its alpha reached 0.
void makeFrameOpaque();

} // namespace tvk::gl
