#include "app/canvas/main_canvas_view.h"
#include "app/shell/main_window_controller.h"
#include "render/render_manager.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The smallest rectangle holding every pixel that differs from the background colour.
QRect differingPixels(const QImage& image, QColor background)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) <=
                6)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// How many rows of the column differ from the background.
int coveredRows(const QImage& image, int x, QColor background)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixelColor(x, y) != background;
    return rows;
}

} // namespace

// The canvas draws its test scene through the render manager: the resource picture of a
// bone, centred on the world's origin, which is the middle of the canvas.
TEST(MainCanvas, ShowsTheScenePictureInTheMiddle)
{
    MainWindowController window;
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MainCanvasView* canvas = window.canvas();
    ASSERT_NE(canvas, nullptr);
    const QImage frame = canvas->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    ASSERT_NE(canvas->renderer(), nullptr);
    EXPECT_EQ(canvas->renderer()->entities.size(), 1u);
    ASSERT_TRUE(frame.save(QString::fromStdString(tvk::test::screenshotPath("main_canvas.png").string())));

    const QColor background = frame.pixelColor(2, 2);
    const QRect picture = differingPixels(frame, background);
    ASSERT_FALSE(picture.isEmpty());
    // The whole world's height fills the canvas: the picture's 128 of 512 units are a quarter
    // of it, less the picture's transparent margin.
    const double unit = frame.height() / double(MainCanvasView::kWorldSize);
    EXPECT_NEAR(picture.center().x(), frame.width() / 2.0, 2.0);
    EXPECT_NEAR(picture.center().y(), frame.height() / 2.0, 2.0);
    EXPECT_NEAR(picture.width(), 240 / 128.0 * MainCanvasView::kPictureWidth / 2 * unit, 4.0);
    // The bone's joint end (wide) is on the left, its tip on the right.
    EXPECT_GT(coveredRows(frame, picture.left() + picture.width() / 4, background),
              2 * coveredRows(frame, picture.right() - picture.width() / 8, background));
}
