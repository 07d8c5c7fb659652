// Image and video guides drawn on a canvas through the render host.
#include "../../../render/entity_canvas.h"
#include "foundation/image_file.h"
#include "motors/scene/gl/mesh_guide_render_host.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/dispatch.h"
#include "render/render_basic_entity.h"
#include "support/report_capture.h"
#include "support/test_movie.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string greenPicture()
{
    const std::vector<unsigned char> pixels(4 * 4 * 4, 0);
    std::vector<unsigned char> green = pixels;
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    const std::string path = tvk::test::scratchPath("green.png").string();
    saveAppleImage(path, green.data(), 4, 4, false);
    return path;
}

} // namespace

class GuideRenderHost : public tvk::test::entityCanvas<128, 64> {
protected:
    void SetUp() override
    {
        entityCanvas::SetUp();
        host = std::make_unique<meshGuideRenderHost>(manager.get(), program("Base Texture Program"));
    }
    void TearDown() override
    {
        host.reset();
        entityCanvas::TearDown();
    }
    template <class Guide>
    std::unique_ptr<Guide> loaded(const std::string& file, std::vector<b2Vec2> corners)
    {
        auto guide = std::make_unique<Guide>(nullptr, file);
        guide->getHandlePoints() = std::move(corners);
        guide->setDrawingHost(host.get());
        tvk::test::captureReports();
        guide->loadGuide();
        tvk::test::takeReports();
        return guide;
    }

    std::unique_ptr<meshGuideRenderHost> host;
};

TEST_F(GuideRenderHost, ImageAndVideoGuidesDrawTheirPicturesUnderTheirHandles)
{
    auto image = loaded<meshGuideImage>(greenPicture(), {{8, 8}, {8, 56}, {56, 56}, {56, 8}});
    const fs::path movie = tvk::test::scratchPath("guide.mp4");
    ASSERT_TRUE(tvk::test::writeCounterMovie(movie.string(), 20, 10, 64, 48, 5));
    auto video = loaded<meshGuideVideo>(movie.string(), {{68, 8}, {68, 56}, {124, 56}, {124, 8}});
    ASSERT_TRUE(image->isLoaded());
    ASSERT_TRUE(video->isLoaded());
    EXPECT_EQ(manager->entities.size(), 10u);
    image->setVisible(true);
    video->setTimes(5, 0, 20);

    // Draw until the movie's frame 5 is on screen.
    const bool shown = tvk::test::waitUntil([&] {
        image->update();
        video->update();
        drawFrame();
        tvk::dispatch::drainMainQueue();
        // The movie's top band is red, its bit 0 set (5 = 101b), bit 1 clear.
        return at(96, 53).r > 180 && at(96, 53).g < 80 && at(71, 20).g > 180 && at(78, 20).g < 80;
    });
    shot("guides_image_and_video");
    ASSERT_TRUE(shown);
    expectColour(32, 32, 0, 255, 0);
    // The image's handles are shown on top (17.5 pixels wide); the video's are hidden.
    EXPECT_GT(litPixels(0, 0, 4, 4), 0);
    EXPECT_EQ(litPixels(124, 0, 127, 3), 0);
    // The movie is 64 × 48: the video guide keeps those proportions when a corner moves.
    video->tap(0, 124, 56);
    video->tap(1, 116, 56);
    video->tap(2, 116, 56);
    EXPECT_FLOAT_EQ(video->getPictureWidth() / video->getPictureHeight(), 64.0f / 48.0f);

    // Ending the guides takes their entities off the canvas at the next sweep.
    image.reset();
    video.reset();
    drawFrame();
    manager->removeMarkedEntities();
    EXPECT_TRUE(manager->entities.empty());
}

TEST_F(GuideRenderHost, AGuideOutlivingItsHostLeavesTheCanvasAlone)
{
    auto image = loaded<meshGuideImage>(greenPicture(), {});
    ASSERT_TRUE(image->isLoaded());
    EXPECT_FLOAT_EQ(image->getPictureWidth(), 4);
    EXPECT_EQ(image->getHandles().size(), 4u);
    host.reset();
    image->setOpacity(0.5f);
    image->tap(0, 0, 0);
    image.reset();
    for (renderBasicEntity* entity : manager->entities)
        EXPECT_FALSE(entity->removeMark);
}
