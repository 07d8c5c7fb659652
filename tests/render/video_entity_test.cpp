// The video entity: time mapping and picking on its own, and a movie written at test time
// played through it frame by frame.
#include "entity_canvas.h"
#include "platform/dispatch.h"
#include "render/render_video_entity.h"
#include "support/report_capture.h"
#include "support/test_movie.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>

namespace fs = std::filesystem;
using tvk::test::captureErrorReports;
using tvk::test::captureReports;
using tvk::test::takeErrorReports;
using tvk::test::takeReports;

TEST(VideoEntity, MapsTimesIntoTheMovieAndWrapsOutsideTheSpan)
{
    renderVideoEntity video(nullptr, "");
    EXPECT_EQ(video.name, "VideoRender");
    EXPECT_EQ(video.getObjectType(), 7);
    video.rangeStart = 0.5;
    video.rangeDuration = 10;
    const struct {
        float t, first, last, time;
    } cases[] = {
        {5, 0, 10, 5.5f},  {15, 0, 10, 5.5f}, {-2.5f, 0, 10, 3.0f}, {10, 0, 10, 10.5f},
        {24, 10, 30, 7.5f}, {3, 3, 3, 0.5f}, // an empty span shows the start
    };
    for (const auto& c : cases) {
        video.setTimeInRange(c.t, c.first, c.last);
        EXPECT_FLOAT_EQ(video.currentTime, c.time) << c.t << " in " << c.first << ".." << c.last;
    }
}

TEST(VideoEntity, PicksInsideTheTurnedQuadWithItsMargin)
{
    renderVideoEntity video(nullptr, "");
    video.width = 20;
    video.height = 4;
    video.angle = std::numbers::pi_v<float> / 2;
    video.position = b2Vec2(5, 5);
    const struct {
        b2Vec2 point;
        bool hit;
    } cases[] = {{{5, 14}, true}, {{5, 19.1f}, false}, {{7.7f, 5}, true}, {{7.9f, 5}, false}, {{15, 5}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(video.hitTest(c.point), c.hit) << c.point.x << ", " << c.point.y;
}

class VideoEntityDraw : public tvk::test::entityCanvas<64, 48> {
protected:
    // Draws frames, handing the main queue its completions, until done() or the time is up.
    bool drawUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return tvk::test::waitUntil(
            [&] {
                drawFrame();
                tvk::dispatch::drainMainQueue();
                return done();
            },
            limit);
    }
    int shownCounter() const { return tvk::test::readCounter(tvk::test::topDownOpaque(pixels, kWidth, kHeight), kWidth, kHeight); }

    renderVideoEntity* addVideo(const std::string& file)
    {
        auto* video = new renderVideoEntity(program("Swizzle Texture Program"), file);
        video->width = float(kWidth);
        video->height = float(kHeight);
        video->position = b2Vec2(kWidth / 2.0f, kHeight / 2.0f);
        manager->addEntity(video);
        return video;
    }
};

TEST_F(VideoEntityDraw, FrameNOfTheAnimationShowsCounterN)
{
    const fs::path movie = tvk::test::scratchPath("counter.mp4");
    ASSERT_TRUE(tvk::test::writeCounterMovie(movie.string(), 30, 10, kWidth, kHeight, 5));
    ASSERT_NE(program("Swizzle Texture Program"), nullptr);
    renderVideoEntity* video = addVideo(movie.string());

    ASSERT_TRUE(drawUntil([&] { return video->isFrameCurrent(); }));
    EXPECT_EQ(video->pixelWidth, kWidth);
    EXPECT_NEAR(video->rangeDuration, 3.0, 1e-9);
    EXPECT_EQ(shownCounter(), 0);

    // The movie spans animation frames 0..30: frame N is the movie's frame N, whichever
    // way the animation jumps.
    for (int frame : {7, 3, 4, 22, 29, 12, 0, 13}) {
        video->setTimeInRange(float(frame), 0, 30);
        ASSERT_TRUE(drawUntil([&] { return video->isFrameCurrent(); })) << "frame " << frame;
        EXPECT_EQ(shownCounter(), frame);
        if (frame == 22)
            shot("video_entity_frame_22");
    }

    video->alpha = 0;
    drawFrame();
    EXPECT_EQ(litPixels(0, 0, kWidth - 1, kHeight - 1), 0);
}

TEST_F(VideoEntityDraw, AMovieThatCannotLoadNeverBecomesReadyAndIsNotRetried)
{
    const fs::path notMovie = tvk::test::scratchPath("notes.mov");
    std::ofstream(notMovie) << "not a movie";
    renderVideoEntity* video = addVideo(notMovie.string());
    renderVideoEntity* empty = addVideo("");

    captureErrorReports();
    captureReports();
    // Drawn without the fixture's drawFrame, which captures standard output of its own.
    const bool decided = tvk::test::waitUntil([&] {
        manager->drawFrame(nullptr, 0);
        tvk::dispatch::drainMainQueue();
        return video->hasFailed() && empty->hasFailed();
    });
    // Frames after the failure would try again if anything did.
    for (int frame = 0; frame < 10; ++frame) {
        manager->drawFrame(nullptr, 0);
        tvk::dispatch::drainMainQueue();
    }
    const std::string log = takeReports();
    const std::string errors = takeErrorReports();
    ASSERT_TRUE(decided);
    EXPECT_FALSE(video->isReady());
    EXPECT_FALSE(empty->isReady());
    EXPECT_NE(errors.find("renderVideoEntity::initVideo() - ERROR! Failed to load the tracks."), std::string::npos);
    // One attempt for the file, none for the empty path.
    const std::string trying = "renderVideoEntity::initVideo() - Trying to load video: ";
    EXPECT_EQ(log.find(trying + notMovie.string()), log.rfind(trying));
}

TEST_F(VideoEntityDraw, ACompletionAfterTheEntityIsGoneDoesNothing)
{
    const fs::path movie = tvk::test::scratchPath("late.mp4");
    ASSERT_TRUE(tvk::test::writeCounterMovie(movie.string(), 5, 10, kWidth, kHeight, 5));
    renderVideoEntity* video = addVideo(movie.string());
    // The main queue says when the load has handed back its completion.
    auto queued = std::make_shared<std::atomic<int>>(0);
    tvk::dispatch::setMainQueueWakeup([queued](std::chrono::milliseconds) { ++*queued; });
    drawFrame(); // starts loading
    manager->removeEntity(video);
    // The completion is queued (now or soon) for an entity that no longer exists.
    const bool handedBack = tvk::test::waitUntil([&] { return *queued > 0; });
    tvk::dispatch::setMainQueueWakeup(nullptr);
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(tvk::dispatch::drainMainQueue(), 1u);
}
