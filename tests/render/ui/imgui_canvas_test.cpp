// Two canvases in one window, each with its own ImGui manager and tool window, as a user
// sees them.
#include "render/imgui_manager.h"
#include "render/ui/base_opengl_render_view.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>

namespace {

// A fixed window with a line of text.
class labelWindow : public IMGuiManager::client {
public:
    labelWindow(std::string title, float x, float y) : title(std::move(title)), x(x), y(y) {}
    int update() override
    {
        // ImGui applies these two settings to the next Begin() only, so they must precede it in
        // every frame. Set without a condition, they also hold the window in place, which the
        // fixed sampling points of the test rely on.
        ImGui::SetNextWindowPos(ImVec2(x, y));
        ImGui::SetNextWindowSize(ImVec2(110.0f, 60.0f));
        ImGui::Begin(title.c_str());
        ImGui::Text("Frames 0-24");
        // ImGui wants End() after every Begin(), whatever Begin() returned.
        ImGui::End();
        return client::update();
    }

    std::string title;
    float x, y;
};

// A canvas that draws its manager's windows over its cleared frame.
class imguiCanvas : public BaseOpenGLRenderView {
public:
    imguiCanvas(std::shared_ptr<IMGuiManager::client> window, float red, float green, float blue)
    {
        setClearColor(red, green, blue, 1.0f);
        manager->addClient("window", std::move(window));
    }
    ~imguiCanvas() override
    {
        // Its GL objects live in this canvas's context.
        makeCurrent();
        // Reset here and not left to the member's own destruction, which would come after this
        // body, when doneCurrent() has already released the context.
        manager.reset();
        doneCurrent();
    }

protected:
    void drawView() override
    {
        // The base calls drawView() without holding draw_lock, so the override takes it. The mutex
        // is not recursive: nothing called below may lock it again.
        std::lock_guard<std::mutex> lock(draw_lock);
        // Qt's width() and height() are in widget units, not device pixels, so ImGui positions and
        // the test's coordinates use the same scale.
        manager->setDisplaySize(float(width()), float(height()));
        manager->render();
    }

private:
    std::unique_ptr<IMGuiManager::manager> manager = std::make_unique<IMGuiManager::manager>(1.0f);
};

// Takes widget units and scales them to the image's pixels: at a ratio of 2, (115, 14) reads pixel
// (230, 28). The colour must match exactly.
bool isTitleBar(const QImage& image, int x, int y)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio)) == QColor(51, 51, 51);
}

// Counts the text's ink. Red and green must exceed 120 and blue must be more than 40 below red, so
// (200, 200, 150) counts while the grey (200, 200, 200) does not.
int paleYellowPixels(const QImage& image, const QRect& area)
{
    const qreal ratio = image.devicePixelRatio();
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(int(x * ratio), int(y * ratio));
            count += c.red() > 120 && c.green() > 120 && c.blue() + 40 < c.red();
        }
    return count;
}

} // namespace

TEST(ImGuiCanvases, EachCanvasShowsItsOwnWindow)
{
    QWidget window;
    // The layout and, once added to it, the canvases belong to the window and are deleted with it.
    auto* layout = new QHBoxLayout(&window);
    auto* left = new imguiCanvas(std::make_shared<labelWindow>("Loop analysis", 10, 10), 0.1f, 0.3f, 0.1f);
    auto* right = new imguiCanvas(std::make_shared<labelWindow>("Resolution", 60, 90), 0.1f, 0.1f, 0.35f);
    for (imguiCanvas* canvas : {left, right}) {
        canvas->setFixedSize(200, 180);
        layout->addWidget(canvas);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));

    // The canvases draw in turn, so from the second round on each one draws after the other has
    // used its own manager.
    for (int frame = 0; frame < 3; ++frame) {
        const QImage leftImage = left->grabFramebuffer();
        const QImage rightImage = right->grabFramebuffer();
        if (frame == 2) {
            leftImage.save(
                QString::fromStdString(tvk::test::screenshotPath("imgui-canvas-left.png").string()));
            rightImage.save(
                QString::fromStdString(tvk::test::screenshotPath("imgui-canvas-right.png").string()));
            window.grab().save(
                QString::fromStdString(tvk::test::screenshotPath("imgui-canvases.png").string()));
        }
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Each window's title bar and text at its own place, and nothing at the other's.
        EXPECT_TRUE(isTitleBar(leftImage, 115, 14));
        // The left window covers x 10 to 120 and y 10 to 70. Its title bar is sampled 105 right of
        // and 4 below its corner, its text from 22 below. The right window starts at (60, 90),
        // which makes the same points (165, 94) and y 112.
        EXPECT_GT(paleYellowPixels(leftImage, QRect(10, 32, 110, 36)), 20);
        EXPECT_FALSE(isTitleBar(leftImage, 165, 94));
        EXPECT_TRUE(isTitleBar(rightImage, 165, 94));
        EXPECT_GT(paleYellowPixels(rightImage, QRect(60, 112, 110, 36)), 20);
        EXPECT_FALSE(isTitleBar(rightImage, 115, 14));
    }
}
