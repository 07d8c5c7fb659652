#pragma once

// A widget screen on an offscreen GL context with a vector context, fed synthetic host
// events. Helpers press, release, move and type the way a host view does.

#include "render/gl_host.h"
#include "render/vg/nanovg.h"
#include "support/gl_context.h"
#include "support/test_paths.h"
#include "widgets/screenx.h"
#include "widgets/window.h"

#include <gtest/gtest.h>

#include <memory>

namespace widgettest {

class ScreenTest : public ::testing::Test {
protected:
    // Size of the view; a fixture may change it before SetUp.
    int Width = 800, Height = 600;

    void SetUp() override
    {
        tvk::test::useBuiltResources();
        gl = std::make_unique<tvk::test::OffscreenGLContext>(Width, Height);
        TVK_REQUIRE_GL(*gl);
        tvk::gl::setHostFramebuffer(gl->framebuffer());
        ctx = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
        ASSERT_NE(ctx, nullptr);
        screen = std::make_unique<nanogui::ScreenX>();
        screen->initialize(ctx, nullptr, 0, nullptr, 0, 1.0f);
        screen->setSize(nanogui::Vector2i(Width, Height));
    }

    void TearDown() override
    {
        screen.reset();
        if (ctx)
            nvgDeleteGL3(ctx);
    }

    void frame() { screen->drawWidgets(Width, Height); }
    void moveTo(int x, int y) { screen->cursorPosCallbackEvent(x, y); }
    bool press(int x, int y, int button = 0, int modifiers = 0)
    {
        moveTo(x, y);
        return screen->mouseButtonCallbackEvent(button, 1, modifiers);
    }
    bool release(int button = 0, int modifiers = 0) { return screen->mouseButtonCallbackEvent(button, 0, modifiers); }
    bool click(int x, int y, int modifiers = 0)
    {
        const bool taken = press(x, y, 0, modifiers);
        release(0, modifiers);
        return taken;
    }
    bool key(int code, int modifiers = 0) { return screen->keyCallbackEvent(code, 0, 1, modifiers); }
    void type(const std::string& text)
    {
        for (char c : text)
            screen->charCallbackEvent(static_cast<unsigned char>(c));
    }
    // Centre of a widget in view points.
    static nanogui::Vector2i centerOf(const nanogui::Widget* w)
    {
        return w->absolutePosition() + w->size() / 2;
    }
    nanogui::Window* makeWindow(const std::string& title, nanogui::Vector2i pos, nanogui::Vector2i size)
    {
        auto* w = new nanogui::Window(screen.get(), title);
        w->setPosition(pos);
        w->setSize(size);
        return w;
    }

    std::unique_ptr<tvk::test::OffscreenGLContext> gl;
    NVGcontext* ctx = nullptr;
    std::unique_ptr<nanogui::ScreenX> screen;
};

} // namespace widgettest
