#pragma once

// A component manager over an offscreen GL context with a vector context (interface fonts
// loaded), for driving components as a host view does and reading back what they draw.
#include "render/gl_host.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"
#include "support/gl_context.h"
#include "support/screenshot.h"
#include "support/test_paths.h"
#include "widgets/nano_component.h"

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace widgettest {

class componentLayerCanvas : public testing::Test {
protected:
    componentLayerCanvas(int width, int height) : context(width, height), width(width), height(height) {}

    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        tvk::gl::setHostFramebuffer(context.framebuffer());
        vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
        ASSERT_NE(vg, nullptr);
        registerInterfaceFonts(vg);
    }
    void TearDown() override
    {
        manager.clearComponents();
        if (vg) nvgDeleteGL3(vg);
        tvk::gl::setHostFramebuffer(0);
    }

    // Top-down RGBA of one frame of the mode over a grey background.
    std::vector<uint8_t> frame(int mode, float background)
    {
        tvk::gl::bindHostFramebuffer();
        tvk::gl::setViewport(0, 0, width, height);
        tvk::gl::clearColorAndDepth(background, background, background, 1.0f);
        manager.render(vg, mode, width, height);
        return tvk::test::topDownOpaque(context.readPixels(), width, height);
    }
    // RGB at (x, y) from the top left of a frame.
    std::array<int, 3> at(const std::vector<uint8_t>& rgba, float x, float y) const
    {
        const std::size_t p = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
        return {rgba[p], rgba[p + 1], rgba[p + 2]};
    }
    std::array<int, 3> at(const std::vector<uint8_t>& rgba, glm::vec2 p) const { return at(rgba, p.x, p.y); }

    tvk::test::OffscreenGLContext context;
    const int width, height;
    NVGcontext* vg = nullptr;
    NanoComponent::Manager manager;
};

} // namespace widgettest
