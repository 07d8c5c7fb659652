#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tvk::test {

// A current OpenGL 3.3 core context without a window (EGL on Mesa), drawing into
// an RGBA8 framebuffer with depth 24 and stencil 8 of the given size.
class OffscreenGLContext {
public:
    OffscreenGLContext(int width, int height);
    ~OffscreenGLContext();
    OffscreenGLContext(const OffscreenGLContext&) = delete;
    OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

    bool valid() const { return ready; }
    const std::string& error() const { return failure; }
    unsigned framebuffer() const { return fbo; }
    int width() const { return w; }
    int height() const { return h; }

    // Bottom-up RGBA rows, as glReadPixels gives them.
    std::vector<uint8_t> readPixels() const;

private:
    struct Egl;
    std::unique_ptr<Egl> egl;
    bool ready = false;
    std::string failure;
    unsigned fbo = 0, color_rb = 0, depth_rb = 0;
    int w = 0, h = 0;
};

} // namespace tvk::test

// Fails the current test, with the reason, when no GL context can be made.
#define TVK_REQUIRE_GL(ctx)                                                        \
    do {                                                                           \
        if (!(ctx).valid()) GTEST_FAIL() << "no offscreen GL context: " << (ctx).error(); \
    } while (0)
