/*
 * Writes recorded PNG frames to a movie with appleVideoWriteMovie, decodes it with FFmpeg and
 * checks codec, size, frame times and picture quality. The compression loses detail, so psnr
 * compares each decoded frame with the pixels kept in memory instead of asking for equality. The
 * other tests use a recordingTarget to stop early or to collect failures, and look at what then
 * stands at the path.
 */
#include "recorded_frames.h"

#include "foundation/file_util.h"
#include "support/test_movie.h"
#include "video/movie_writer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tvk::test;

namespace {

// Peak signal-to-noise ratio of the decoded picture's width × height corner against the frame.
double psnr(const std::vector<std::uint8_t>& decoded, int decodedWidth, const std::vector<std::uint8_t>& frame,
            int width, int height)
{
    double squares = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Each picture is indexed with its own row length: with a movie 66 wide and a
                // frame 65 wide, row 1 starts at pixel 66 in one and 65 in the other. Alpha is
                // left out.
                const double d = double(decoded[(static_cast<std::size_t>(y) * decodedWidth + x) * 4 + c]) -
                                 double(frame[(static_cast<std::size_t>(y) * width + x) * 4 + c]);
                squares += d * d;
            }
    const double mean = squares / (3.0 * width * height);
    // Identical pictures would divide by zero, so they get 99. A mean square of 1 gives about 48
    // dB; the limit of 32 dB used below allows a mean square of about 41, or 6.4 levels per
    // channel.
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

} // namespace

TEST(MovieFile, FFmpegReadsEveryFrameAt60PerSecondCloseToTheRecording)
{
    // Odd sides: the movie is padded to even ones.
    const recordedFrames frames = makeRecordedFrames("movie", 12, 65, 37, paintMovingGradient);
    const std::string path = scratchPath("movie.mov").string();
    recordingTarget target;
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 65, 37, path, &target));
    ASSERT_EQ(target.reports.size(), 12u);
    // Frame 6 of 12 gives 50 percent and frame 11 gives 1100 / 12, cut down to 91, so the last
    // report is marked by its flag and not by 100.
    EXPECT_EQ(target.reports[6], std::make_pair(50, false));
    EXPECT_EQ(target.reports.back(), std::make_pair(91, true));

    const decodedMovie movie = decodeWithFfmpeg(path);
    EXPECT_EQ(movie.codec, "h264");
    // Multiplying out accepts 60 written as any equal fraction, such as 120/2.
    EXPECT_EQ(movie.frameRateNum, 60 * movie.frameRateDen) << movie.frameRateNum << "/" << movie.frameRateDen;
    EXPECT_EQ(movie.width, 66);
    EXPECT_EQ(movie.height, 38);
    ASSERT_EQ(movie.times.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(movie.times[i], i / 60.0, 1e-9) << "frame " << i;
        EXPECT_GT(psnr(movie.rgba[i], movie.width, frames.pixels[i], 65, 37), 32.0) << "frame " << i;
    }
}

TEST(MovieFile, AStopAfterTheFirstFrameGivesAOneFrameMovieInPlaceOfTheEarlierOne)
{
    const recordedFrames frames = makeRecordedFrames("movie_stop", 5, 32, 16, paintMovingGradient);
    const std::string path = scratchPath("stopped.mov").string();
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 32, 16, path, nullptr));
    // The earlier movie must really hold five frames, or the single frame found later would not
    // prove a replacement.
    ASSERT_EQ(decodeWithFfmpeg(path).times.size(), 5u);

    recordingTarget stopping(0);
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 32, 16, path, &stopping));
    const decodedMovie movie = decodeWithFfmpeg(path);
    ASSERT_EQ(movie.times.size(), 1u) << "replaced, not appended to";
    EXPECT_EQ(movie.times[0], 0.0);
    EXPECT_GT(psnr(movie.rgba[0], movie.width, frames.pixels[0], 32, 16), 32.0);
    const std::vector<std::pair<int, bool>> reports = {{0, true}};
    EXPECT_EQ(stopping.reports, reports);
}

TEST(MovieFile, ARefusedMovieLeavesNoFileAndKeepsTheEarlierOne)
{
    const recordedFrames frames = makeRecordedFrames("movie_refused", 2, 16, 16, paintMovingGradient);
    const std::string path = scratchPath("kept.mov").string();
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 16, 16, path, nullptr));
    const std::uint32_t before = fileCrc32(path);

    const recordFrameList unreadable = {scratchPath("no_such_frame.png")};
    for (const recordFrameList& list : {recordFrameList{}, unreadable}) {
        recordingTarget refused;
        EXPECT_FALSE(appleVideoWriteMovie(list, 16, 16, path, &refused));
        EXPECT_EQ(refused.failures.size(), 1u);
        EXPECT_TRUE(refused.reports.empty());
    }
    EXPECT_EQ(fileCrc32(path), before);
    // Nothing is left beside it either.
    int files = 0;
    // Counts names that begin with kept.mov, so a leftover such as kept.mov.tmp would raise the
    // sum to 2.
    for (const auto& entry : std::filesystem::directory_iterator(scratchPath("")))
        files += entry.path().filename().string().rfind("kept.mov", 0) == 0;
    EXPECT_EQ(files, 1);

    EXPECT_FALSE(appleVideoWriteMovie(frames.files, 16, 16, scratchPath("missing/x.mov").string(), nullptr));
}
