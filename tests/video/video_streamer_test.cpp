/*
 * Loads a small movie whose frames carry their own number and reads the numbers back to tell which
 * frame the streamer gives. A streamer has two separate ways to its frames: a player, placed by
 * setFrameTime and updateToTime, and a reader, which getPixelBuffer steps forward one frame a call
 * until it returns null. The tests check the mapping from animation frames to movie time, that
 * neither way disturbs the other, and what a failed load leaves.
 */
#include "video/video_streamer.h"

#include "support/test_movie.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The counter drawn in an ARGB frame.
int counterOf(const movieFrame& frame)
{
    // Moves alpha from first to last: the bytes 255, 10, 20, 30 become 10, 20, 30, 255. The loop's
    // bound skips an incomplete last pixel.
    std::vector<std::uint8_t> rgba(frame.argb.size());
    for (std::size_t i = 0; i + 3 < frame.argb.size(); i += 4) {
        rgba[i] = frame.argb[i + 1];
        rgba[i + 1] = frame.argb[i + 2];
        rgba[i + 2] = frame.argb[i + 3];
        rgba[i + 3] = frame.argb[i];
    }
    return tvk::test::readCounter(rgba, frame.width, frame.height);
}

class VideoStreamer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tvk::test::writeCounterMovie(movie.string(), 20, 10, 64, 48, 5));
        ASSERT_TRUE(streamer.loadFile(movie.string()));
    }
    std::filesystem::path movie = tvk::test::scratchPath("streamer_counter.mp4");
    appleVideoStreamer streamer;
};

TEST_F(VideoStreamer, StretchesTheAnimationRangeOverTheMovie)
{
    EXPECT_EQ(streamer.getVideoWidth(), 64);
    EXPECT_EQ(streamer.getVideoHeight(), 48);
    // Expected times are built on the reported start, which need not be zero.
    const double start = streamer.getStartTime(), duration = streamer.getDuration();
    ASSERT_GT(duration, 1.5);
    // With a range of 0 to 100, frame -25 counts by its size and gives 0.25, the end frame gives
    // 1.0 and not 0, and frame 30 at scale 2 acts as 60.
    struct Case {
        double frame, scale, fraction;
    } cases[] = {{50, 1, 0.5}, {150, 1, 0.5}, {-25, 1, 0.25}, {100, 1, 1.0}, {0, 1, 0.0}, {30, 2, 0.6}};
    for (const Case& c : cases) {
        streamer.setTimeScale(c.scale);
        streamer.setFrameTime(c.frame, 0, 100);
        EXPECT_NEAR(streamer.getFrameTime(), start + c.fraction * duration, 1e-6) << c.frame << " at " << c.scale;
    }
    // An empty range shows the start rather than dividing by zero.
    streamer.setFrameTime(7, 5, 5);
    EXPECT_DOUBLE_EQ(streamer.getFrameTime(), start);
}

TEST_F(VideoStreamer, PlayerAndReaderMoveIndependently)
{
    streamer.setFrameTime(50, 0, 100);
    streamer.updateToTime();
    ASSERT_NE(streamer.getVideoPlayer()->currentFrame(), nullptr);
    // Frame 50 of 0 to 100 is half way, which is number 10 of the 20 frames.
    EXPECT_EQ(counterOf(*streamer.getVideoPlayer()->currentFrame()), 10);

    for (int k = 0; k < 3; ++k) EXPECT_EQ(counterOf(*streamer.getPixelBuffer()), k);
    streamer.makeNewAssetReader();
    EXPECT_EQ(counterOf(*streamer.getPixelBuffer()), 0);
    EXPECT_EQ(counterOf(*streamer.getVideoPlayer()->currentFrame()), 10);

    // Starts at 1 because number 0 was already read after the restart; the loop adds the other 19.
    int read = 1;
    while (streamer.getPixelBuffer()) ++read;
    EXPECT_EQ(read, 20);
    EXPECT_EQ(streamer.getPixelBuffer(), nullptr);
}

TEST(VideoStreamerLoad, AFileThatIsNoMovieLeavesAnEmptyStreamer)
{
    const std::filesystem::path movie = tvk::test::scratchPath("streamer_good.mp4");
    ASSERT_TRUE(tvk::test::writeCounterMovie(movie.string(), 5, 10, 64, 48, 5));
    const std::filesystem::path text = tvk::test::scratchPath("not_a_movie.mov");
    std::ofstream(text) << "no movie here";

    appleVideoStreamer streamer;
    // A good movie goes in first, so the failed load has a player and a reader to drop.
    ASSERT_TRUE(streamer.loadFile(movie.string()));
    EXPECT_FALSE(streamer.loadFile(text.string()));
    EXPECT_FALSE(streamer.getLoadError().empty());
    EXPECT_EQ(streamer.getVideoPlayer(), nullptr);
    EXPECT_EQ(streamer.getPixelBuffer(), nullptr);
    streamer.makeNewAssetReader();
    EXPECT_EQ(streamer.getPixelBuffer(), nullptr);
}

} // namespace
