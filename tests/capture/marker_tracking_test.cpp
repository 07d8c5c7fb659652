/*
 * Checks marker tracking from the single track up to whole movies. The first tests fill and smooth
 * positions set by hand or step a matcher over still pictures, where corners are detected first,
 * the start image is set next and the pictures follow. The movie tests write a marker with a known
 * path to a video file, run the capture on it and measure how far the track strays from that path.
 * The last test covers unreadable movies, cancelling and progress reports.
 */
#include "capture/marker_tracking.h"
#include "capture/video_capture_run.h"
#include "video/video_streamer.h"

#include "support/test_movie.h"
#include "support/test_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

using MotionCapture::motionPoint;

// Between two known frames the position is linear in time: frame 15 is halfway from (0, 0) to (10,
// 40), and frame 12 is a fifth of the way, (2, 8). Outside them the nearest known position is
// held, and nothing is stored beyond the range asked for.
TEST(MarkerTrack, FillsGapsBetweenAndBeyondKnownFrames)
{
    motionPoint marker;
    marker.positions = {{10, {0, 0}}, {20, {10, 40}}};
    marker.fillGaps(5, 25);
    EXPECT_EQ(marker.positions.at(15), cv::Point2f(5, 20));
    EXPECT_EQ(marker.positions.at(12), cv::Point2f(2, 8));
    for (int t = 5; t < 10; ++t) EXPECT_EQ(marker.positions.at(t), cv::Point2f(0, 0)) << t;
    for (int t = 21; t <= 25; ++t) EXPECT_EQ(marker.positions.at(t), cv::Point2f(10, 40)) << t;
    EXPECT_EQ(marker.positions.count(4) + marker.positions.count(26), 0u);

    // With no known frame to hold or mix, each frame of the range gets the origin.
    motionPoint none;
    none.fillGaps(1, 3);
    EXPECT_EQ(none.positions.size(), 3u);
    EXPECT_EQ(none.positions.at(2), cv::Point2f(0, 0));
}

// Smoothing must not move a marker that stands still. For one moving 4 pixels a frame the result
// may trail at first, but the filter has to pick up the speed.
TEST(MarkerTrack, KalmanKeepsAStillMarkerAndClosesInOnAMovingOne)
{
    motionPoint still, moving;
    for (int t = 0; t <= 30; ++t) {
        still.positions[t] = {100, 50};
        moving.positions[t] = {100.0f + 4.0f * float(t), 50};
    }
    still.kalmanSmooth(0, 30);
    for (const auto& [t, at] : still.positions) {
        EXPECT_NEAR(at.x, 100, 1e-3) << t;
        EXPECT_NEAR(at.y, 50, 1e-3) << t;
    }
    moving.kalmanSmooth(0, 30);
    // The true x is 104 at frame 1 and 220 at frame 30. The early lag must exceed 0.05, which
    // shows that the filter acts at all, and the late one must be under a tenth of it.
    const float lagEarly = 100.0f + 4.0f * 1 - moving.positions.at(1).x;
    const float lagLate = 100.0f + 4.0f * 30 - moving.positions.at(30).x;
    EXPECT_GT(lagEarly, 0.05f);
    EXPECT_LT(std::fabs(lagLate), lagEarly * 0.1f) << lagEarly;
}

TEST(MarkerTrack, PathKeysEveryFiveFramesWithControlPointsBetween)
{
    detectSample sample;
    motionMatcher matcher(&sample, 0);
    // One marker moving along x: build it through the public steps on a tiny picture.
    cv::Mat picture(64, 64, CV_8UC1, cv::Scalar(128));
    cv::rectangle(picture, {20, 20, 12, 12}, cv::Scalar(250), cv::FILLED);
    detectCorners(sample, picture);
    ASSERT_FALSE(sample.reg_points.empty());
    // The start image has to be set before the first step, which tracks from it.
    matcher.setStartImage(picture);
    matcher.trackImage(picture, 1);
    // One picture was tracked, so the rest of 0 to 12 is filled from that position and the marker
    // stands still throughout.
    matcher.finishTracking(0, 12, false);

    struct Case {
        int start, end;
        std::vector<int> times;
    } cases[] = {{0, 12, {0, 1, 3, 5, 6, 8, 10, 10, 11, 12}},
                 {0, 10, {0, 1, 3, 5, 6, 8, 10, 10, 10, 10}},
                 {5, 5, {5, 5, 5, 5}}};
    // Keys stand every five frames and at the end, with two control points at the thirds between
    // them, cut to whole frames: from 0 to 5 they are 1.67 and 3.33, hence 1 and 3. A range ending
    // on a key, like 0 to 10, still gets a closing segment of no length, and 5 to 5 is one such
    // segment, so a path has at least four points.
    for (const Case& c : cases) {
        const markerPath path = matcher.getMarkerPath(0, c.start, c.end);
        EXPECT_EQ(path.times, c.times) << c.start << "-" << c.end;
        ASSERT_EQ(path.points.size(), path.times.size());
    }
    const markerPath still = matcher.getMarkerPath(0, 5, 5);
    for (const cv::Point2f& p : still.points) EXPECT_EQ(p, sample.reg_points[0]);
    // An index past the last marker gives an empty path rather than an error.
    EXPECT_TRUE(matcher.getMarkerPath(int(sample.reg_points.size()), 0, 12).points.empty());
    // A range beyond the finished one is filled from the track rather than failing.
    EXPECT_EQ(matcher.getMarkerPath(0, 0, 20).times.back(), 20);
}

TEST(MarkerTrack, EachStepStoresOnePositionPerMarkerUnderTheCurrentFrame)
{
    cv::Mat picture(80, 80, CV_8UC1, cv::Scalar(60));
    cv::rectangle(picture, {30, 30, 15, 10}, cv::Scalar(220), cv::FILLED);
    detectSample sample;
    detectCorners(sample, picture);
    // A bright rectangle on a plain ground offers at least its four corners as markers.
    ASSERT_GE(sample.reg_points.size(), 4u);
    motionMatcher matcher(&sample, 10);
    matcher.setStartImage(picture);
    // A step stores the position under the current frame and then moves on by the second argument,
    // so three steps from 10 fill 10, 11 and 12 and leave the matcher at 13.
    for (int k = 0; k < 3; ++k) matcher.trackImage(picture, 1);
    EXPECT_EQ(matcher.getCurFrame(), 13);
    ASSERT_EQ(matcher.getMarkers().size(), sample.reg_points.size());
    for (const auto& [id, marker] : matcher.getMarkers()) {
        EXPECT_EQ(marker.id, id);
        EXPECT_THAT(marker.positions, ::testing::SizeIs(3));
        EXPECT_EQ(marker.positions.begin()->first, 10);
    }
    // An empty picture (an unreadable frame) stores nothing and only moves on.
    matcher.trackImage(cv::Mat(), 1);
    EXPECT_EQ(matcher.getCurFrame(), 14);
    EXPECT_EQ(matcher.getMarkers().at(0).positions.count(13), 0u);

    // A picture of one grey has no corners, so it gives no markers.
    detectSample flat;
    detectCorners(flat, cv::Mat(40, 40, CV_8UC1, cv::Scalar(90)));
    EXPECT_TRUE(flat.reg_points.empty());
}

TEST(VideoCaptureMapping, SliderAndImageIndexFollowTheRange)
{
    EXPECT_EQ(sliderFrame(50, 0, 100), 50);
    EXPECT_EQ(sliderFrame(33.3, 0, 100), 33);
    struct Case {
        int t;
        double scale;
        int count, index;
    } cases[] = {{50, 1, 101, 50}, {0, 1, 101, 0}, {100, 1, 101, 100}, {25, 1, 51, 13}, {150, 1, 101, 50},
                 {-25, 1, 101, 25}, {30, 2, 101, 60}};
    // The index is the scaled time's share of the range, spread over the images and rounded: 25 of
    // 100 over 51 images is 12.5, hence 13. Scale 2 turns time 30 into 60. Times outside the range
    // still give an image: 150 gives 50, and -25 gives 25, not 75.
    for (const Case& c : cases)
        EXPECT_EQ(videoImageIndex(c.t, c.scale, 0, 100, c.count), c.index) << c.t << " of " << c.count;
    // A range of no length gives the first image instead of a division by zero.
    EXPECT_EQ(videoImageIndex(3, 1, 4, 4, 10), 0);
}

// The tracked marker nearest to the true centre in the reference frame.
int markerNear(const detectSample& sample, cv::Point2f at)
{
    // Stays -1 when there are no points; the distance then keeps its huge start value and the
    // check below fails. On a tie the earlier point wins.
    int best = -1;
    float bestDistance = 1e9f;
    for (std::size_t i = 0; i < sample.reg_points.size(); ++i) {
        const float d = float(cv::norm(sample.reg_points[i] - at));
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    EXPECT_LT(bestDistance, 2.0f);
    return best;
}

// The index in marker is used both in the sample's reg_points and as the key into the matcher's
// markers.
struct trackedMovie {
    std::unique_ptr<motionMatcher> matcher;
    detectSample sample;
    int marker = -1;
};

class MarkerMovie : public ::testing::Test {
protected:
    // Tracks the movie over frames 0..count-1 with the reference at frame reference.
    trackedMovie track(const tvk::test::markerMovie& movie, int reference, bool filter)
    {
        const std::filesystem::path path = tvk::test::scratchPath("marker.mp4");
        EXPECT_TRUE(tvk::test::writeMarkerMovie(path.string(), movie));
        appleVideoStreamer streamer;
        EXPECT_TRUE(streamer.loadFile(path.string()));
        trackedMovie result;
        captureRequest request;
        // The range includes its last frame, so 40 frames end at 39.
        request.rangeEnd = movie.count - 1;
        request.referenceFrame = reference;
        request.filter = filter;
        result.matcher = runVideoCapture(streamer, result.sample, request, {});
        float x = 0, y = 0;
        movie.centre(reference, x, y);
        result.marker = markerNear(result.sample, {x, y});
        return result;
    }

    // Largest distance of the tracked marker from the true path over [from, to].
    static float worstError(const trackedMovie& tracked, const tvk::test::markerMovie& movie, int reference,
                            int from, int to)
    {
        // The detected corner need not lie exactly on the marker's centre. Its offset in the
        // reference frame is added to the true path, so only drift since then counts as error.
        float rx = 0, ry = 0;
        movie.centre(reference, rx, ry);
        const cv::Point2f offset = tracked.sample.reg_points[std::size_t(tracked.marker)] - cv::Point2f(rx, ry);
        float worst = 0;
        for (int t = from; t <= to; ++t) {
            float x = 0, y = 0;
            movie.centre(t, x, y);
            // Looked up with at, which throws if the track has no position for the frame, so a gap
            // fails the test too.
            const cv::Point2f at = tracked.matcher->getMarkers().at(tracked.marker).positions.at(t);
            worst = std::max(worst, float(cv::norm(at - (cv::Point2f(x, y) + offset))));
        }
        return worst;
    }
};

TEST_F(MarkerMovie, FollowsATexturedMarkerOnItsPathFromAReferenceInTheMiddle)
{
    tvk::test::markerMovie movie;
    movie.count = 40;
    // An ellipse around (160, 120) that closes after 40 frames; at frame 10 the centre is at (160,
    // 170).
    movie.centre = [](int k, float& x, float& y) {
        const float a = float(k) / 40.0f * 6.2831853f;
        x = 160.0f + 70.0f * std::cos(a);
        y = 120.0f + 50.0f * std::sin(a);
    };
    // With the reference at 15, covering frames 0 to 39 needs tracking both backwards and
    // forwards.
    const trackedMovie tracked = track(movie, 15, false);
    ASSERT_GE(tracked.marker, 0);
    EXPECT_LT(worstError(tracked, movie, 15, 0, 39), 1.5f);
}

TEST_F(MarkerMovie, CarriesANoisyMarkerThroughAShortOcclusion)
{
    tvk::test::markerMovie movie;
    movie.count = 50;
    movie.noise = 5.0f;
    movie.hiddenFrom = 24;
    movie.hiddenTo = 26;
    movie.centre = [](int k, float& x, float& y) {
        x = 50.0f + 4.5f * float(k);
        y = 60.0f + 2.5f * float(k);
    };
    const trackedMovie unfiltered = track(movie, 0, false);
    const trackedMovie filtered = track(movie, 0, true);
    ASSERT_GE(filtered.marker, 0);
    // Through the hidden frames the track holds no measured position; it is carried.
    EXPECT_LT(worstError(unfiltered, movie, 0, 0, 49), 1.5f);
    // Checked from frame 10 on, because the filter trails a moving marker until it has settled on
    // its speed.
    EXPECT_LT(worstError(filtered, movie, 0, 10, 49), 1.5f);
}

TEST(VideoCapture, AMovieThatCannotBeReadOrACancelLeavesNoMarkers)
{
    const std::filesystem::path path = tvk::test::scratchPath("missing_movie.mp4");
    appleVideoStreamer streamer;
    EXPECT_FALSE(streamer.loadFile(path.string()));
    detectSample sample;
    captureRequest request;
    request.rangeEnd = 10;
    // The run still returns a matcher, so the caller can ask for its markers without checking for
    // null.
    EXPECT_TRUE(runVideoCapture(streamer, sample, request, {})->getMarkers().empty());

    tvk::test::markerMovie movie;
    movie.count = 12;
    movie.centre = [](int k, float& x, float& y) { x = 100.0f + float(k), y = 100.0f; };
    const std::filesystem::path good = tvk::test::scratchPath("cancelled.mp4");
    ASSERT_TRUE(tvk::test::writeMarkerMovie(good.string(), movie));
    ASSERT_TRUE(streamer.loadFile(good.string()));
    std::atomic<bool> cancelled{false};
    std::vector<float> progress;
    captureCallbacks callbacks;
    callbacks.cancelled = &cancelled;
    callbacks.progress = [&](float percent) {
        progress.push_back(percent);
        // Cancels from inside the third report. No fourth one may follow, and the frames tracked
        // until then are thrown away.
        if (progress.size() == 3) cancelled = true;
    };
    EXPECT_TRUE(runVideoCapture(streamer, sample, request, callbacks)->getMarkers().empty());
    EXPECT_THAT(progress, ::testing::ElementsAre(0.0f, 10.0f, 20.0f));

    // The same streamer and sample serve again after a cancel, once the flag is cleared.
    cancelled = false;
    progress.clear();
    callbacks.progress = [&](float percent) { progress.push_back(percent); };
    EXPECT_FALSE(runVideoCapture(streamer, sample, request, callbacks)->getMarkers().empty());
    // One report for each of frames 0 to 10, in steps of 10 percent, so the last is 100.
    EXPECT_EQ(progress.size(), 11u);
    EXPECT_EQ(progress.back(), 100.0f);
}

} // namespace
