#pragma once

// The colour-and-depth frame buffers that off-screen drawing renders into, made one way for
// the render manager's targets and the off-screen render objects. No GL header here.

namespace tvk::gl {

enum class targetDepth { bits16, generic };

// A frame buffer with an RGBA8 colour texture (linear filtering, clamp to edge, no data) as
// colour attachment 0 and a depth render buffer of the same size. True when the frame
// buffer is complete; the host's frame buffer is bound then. When it is incomplete the
// binding from before the call comes back, so later drawing never lands in a broken target;
// the names are kept either way and go to deleteTarget.
bool makeTarget(int width, int height, targetDepth depth, unsigned& texture, unsigned& framebuffer,
                unsigned& depthBuffer);
// Deletes whichever of the three names exist and zeroes them.
void deleteTarget(unsigned& texture, unsigned& framebuffer, unsigned& depthBuffer);

// The frame buffer bound for drawing now.
unsigned boundFramebuffer();

} // namespace tvk::gl
