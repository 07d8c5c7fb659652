// An ImGui tool window on the rig canvas of the main window, as a user sees it.
#include "app/canvas/rig_render_view.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "render/imgui_manager.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <imgui.h>

namespace {

// A window of fixed place and size with a line of text.
class loopWindow : public IMGuiManager::client {
public:
    int update() override
    {
        ImGui::SetNextWindowPos(ImVec2(30.0f, 40.0f));
        ImGui::SetNextWindowSize(ImVec2(160.0f, 70.0f));
        ImGui::Begin("Loop analysis");
        ImGui::Text("Frames 0-24");
        ImGui::End();
        return client::update();
    }
};

QColor pixel(const QImage& image, int x, int y)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

} // namespace

TEST(RigCanvasImGui, AToolWindowShowsOverTheCanvasAndGoesWithoutATrace)
{
    tvk::test::useBuiltResources();
    tvk::engine_state::setPlaybackSpeed(0);
    MainWindowController window;
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    tvk::test::showAnimatePage(window);
    RigRenderView* canvas = window.getRigRenderView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getInitReady(); }));
    canvas->stopDrawing();
    const QImage plain = canvas->grabFramebuffer();

    auto manager = std::make_unique<IMGuiManager::manager>(1.0f);
    IMGuiManager::manager* imgui = manager.get();
    imgui->addClient("animation_analysis", std::make_shared<loopWindow>());
    canvas->setImManager(std::move(manager));
    const QImage shown = canvas->grabFramebuffer();
    shown.save(QString::fromStdString(tvk::test::screenshotPath("rig-canvas-imgui.png").string()));

    EXPECT_EQ(pixel(shown, 110, 45), QColor(51, 51, 51)) << "the title bar";
    int text = 0;
    for (int y = 60; y < 80; ++y)
        for (int x = 35; x < 150; ++x) {
            const QColor c = pixel(shown, x, y);
            text += c.red() > 120 && c.green() > 120 && c.blue() + 40 < c.red();
        }
    EXPECT_GT(text, 20) << "the pale yellow text";
    EXPECT_EQ(shown.copy(0, 200, shown.width(), shown.height() - 200),
              plain.copy(0, 200, plain.width(), plain.height() - 200))
        << "the canvas below the window as it was";

    imgui->removeClient("animation_analysis");
    EXPECT_EQ(canvas->grabFramebuffer(), plain);
    // The canvas lets go of the manager and its GL objects in its own context, whichever is
    // current when it is asked.
    canvas->doneCurrent();
    canvas->setImManager(nullptr);
    tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_TEXTURE);
}
