#pragma once

// An offscreen canvas whose camera shows world units as pixels, with the canvas programs
// loaded, for drawing entities and checking their pixels.
#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tvk::test {

struct Rgba {
    int r, g, b, a;
};

template <int Width, int Height>
class entityCanvas : public testing::Test {
protected:
    static constexpr int kWidth = Width, kHeight = Height;

    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        useBuiltResources();
        gl::setHostFramebuffer(context.framebuffer());
        tvk::test::captureReports();
        manager = std::make_unique<renderManager>(0, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth,
                                                  kHeight);
        loadProgramSet(*manager, programRowRig);
        white = makePlainWhiteTexture();
        tvk::test::takeReports();
        ASSERT_NE(program("Base Texture Program"), nullptr);
    }
    void TearDown() override
    {
        tvk::test::captureReports();
        manager.reset();
        white.reset();
        tvk::test::takeReports();
        gl::setHostFramebuffer(0);
    }

    shaderProgram* program(const char* name) const { return manager->shaders->findProgram(name); }

    // One frame over a clear colour; the pixels are kept for at() and shot().
    void drawFrame(float r = 0, float g = 0, float b = 0)
    {
        gl::bindHostFramebuffer();
        gl::clearColorAndDepth(r, g, b, 1.0f);
        tvk::test::captureReports();
        manager->drawFrame(nullptr, 0);
        tvk::test::takeReports();
        pixels = context.readPixels();
    }
    // (x, y) from the bottom left, as GL reads them.
    Rgba at(int x, int y) const
    {
        const uint8_t* p = &pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void expectColour(int x, int y, int r, int g, int b, int tolerance = 3) const
    {
        const Rgba p = at(x, y);
        EXPECT_LE(std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b), tolerance)
            << "at (" << x << ", " << y << "): " << p.r << " " << p.g << " " << p.b;
    }
    // Pixels of the rectangle (ends included) brighter than the background.
    int litPixels(int left, int bottom, int right, int top) const
    {
        int lit = 0;
        for (int y = bottom; y <= top; ++y)
            for (int x = left; x <= right; ++x) {
                const Rgba p = at(x, y);
                lit += p.r + p.g + p.b > 90 ? 1 : 0;
            }
        return lit;
    }
    // Writes the last frame to the screenshots folder for a person to look at.
    void shot(const std::string& name) const
    {
        saveScreenshot(name, topDownOpaque(pixels, kWidth, kHeight), kWidth, kHeight);
    }

    OffscreenGLContext context{kWidth, kHeight};
    std::unique_ptr<renderManager> manager;
    std::unique_ptr<textureObject> white;
    std::vector<uint8_t> pixels;
};

} // namespace tvk::test
