// The swap image preview of the rig-building canvas, from the Rig menu: a picture chosen in its
// window is cropped and drawn over the selected region, follows it and pulses; another region
// selected gets the preview at the next Reload; Close removes it.
#include "../rig_build_fixture.h"
#include "app/canvas/rig_build/rig_build_packet.h"
#include "model/mesh_tri_package.h"
#include "render/render_general_triangles_entity.h"
#include "render/swap_image_widget.h"
#include "render/texture_object.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

namespace engine_state = tvk::engine_state;

namespace {

class SwapPreview : public tvk::test::RigBuilding {
protected:
    void SetUp() override
    {
        RigBuilding::SetUp();
        ASSERT_NO_FATAL_FAILURE(placeBothBars());
        window->getMenuItem("rigSwapImageItem")->trigger();
        widget = canvas->getSwapImageWidget();
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
    }
    // 100 by 50: green left of x = 50, magenta right of it.
    std::string picture()
    {
        QImage image(100, 50, QImage::Format_ARGB32);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                image.setPixelColor(x, y, x < 50 ? QColor(30, 220, 60) : QColor(230, 30, 200));
        const std::string file = path("swap.png");
        EXPECT_TRUE(image.save(QString::fromStdString(file)));
        return file;
    }
    void locked(const std::function<void()>& work)
    {
        std::lock_guard<std::mutex> lock(*canvas->getDrawLock());
        work();
    }
    // The preview's u range.
    std::pair<float, float> uRange() const
    {
        const std::vector<float>& uvs = canvas->getSwapMeshRender()->uvs;
        float lo = 1e9f, hi = -1e9f;
        for (std::size_t i = 0; i < uvs.size(); i += 2) {
            lo = std::min(lo, uvs[i]);
            hi = std::max(hi, uvs[i]);
        }
        return {lo, hi};
    }

    SwapImageWidget* widget = nullptr;
};

TEST_F(SwapPreview, TheCroppedPictureIsDrawnOverTheSelectedRegionAndFollowsIt)
{
    click(b2Vec2(-8, 0));
    ASSERT_EQ(canvas->getSelectTriDataIndex(), 0);
    frames();
    EXPECT_EQ(widget->getTargetRegion(), 0);
    locked([&] {
        widget->crop_left = 10;
        widget->crop_right = 20;
        widget->crop_top = 5;
    });
    tvk::test::answerNextFileDialog(QString::fromStdString(picture()));
    locked([&] { widget->requestLoad(); });
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getSwapMeshRender() != nullptr; }));
    renderGeneralTrianglesEntity* preview = canvas->getSwapMeshRender();
    EXPECT_EQ(preview->texture->width, 70);
    EXPECT_EQ(preview->texture->height, 45);
    EXPECT_EQ(widget->getShownRegion(), 0);
    const auto [lo, hi] = uRange();
    EXPECT_FLOAT_EQ(lo, 0.0f) << "the region's UVs stretched over the whole picture";
    EXPECT_FLOAT_EQ(hi, 1.0f);

    // The preview pulses a step per drawn frame: the picture is the frame that draws it at its
    // brightest, with frames drawn by the test alone and the pointer off the canvas.
    canvas->stopDrawing();
    ASSERT_TRUE(tvk::test::pointerOffWindow(canvas));
    QImage brightest;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        brightest = canvas->grabFramebuffer();
        return preview->colors.size() > 3 && preview->colors[3] == 1.0f;
    }));
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("swap_image_preview", brightest));
    canvas->startDrawing();

    // It follows the region as the region moves.
    const meshTriPackage& first = *(*canvas->getTriPackages())[0].package;
    const float before = preview->pointOf(preview->points, 0).x;
    canvas->transformTargetPackage(b2Vec2(-4.0f, 2.0f), 0.0f, b2Vec2(1.0f, 1.0f));
    frames();
    EXPECT_NEAR(preview->pointOf(preview->points, 0).x, first.getFinalTriPts()[0].x, 1e-4f);
    EXPECT_GT(std::fabs(preview->pointOf(preview->points, 0).x - before), 1.0f);

    // Reloaded without crops after the other region is picked: the preview moves there.
    click(b2Vec2(8, 0));
    frames();
    EXPECT_EQ(widget->getShownRegion(), 0) << "the preview stays until it is applied again";
    locked([&] {
        widget->crop_top = 0;
        widget->crop_left = 60;
        widget->crop_right = 40; // nothing left: the whole picture
        widget->requestApply();
        widget->requestApply(); // twice before a frame is one apply
    });
    frames();
    ASSERT_NE(canvas->getSwapMeshRender(), nullptr);
    EXPECT_EQ(widget->getShownRegion(), 1);
    EXPECT_EQ(canvas->getSwapMeshRender()->texture->width, 100);
    EXPECT_FALSE(widget->takeApplyRequest());

    locked([&] { widget->requestClose(); });
    EXPECT_FALSE(widget->isVisible()) << "Close hides the window at once";
    frames();
    EXPECT_EQ(canvas->getSwapMeshRender(), nullptr);
    window->getMenuItem("rigSwapImageItem")->trigger();
    EXPECT_EQ(canvas->getSwapImageWidget(), widget) << "made once";
}

} // namespace
