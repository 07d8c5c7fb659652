/*
 * Turns a movie into tracked markers in one blocking call. The pictures are decoded to gray up
 * front and held in memory, because tracking reads them in two directions: forward from the
 * reference frame, then backwards from it. Animation frames reach their picture through
 * videoImageIndex, so neighbouring frames can share a picture or skip some when the range and the
 * movie differ in length. The cancel flag is polled between steps, and a cancelled run gives up
 * its partial tracks for a fresh empty matcher.
 */
#include "capture/video_capture_run.h"

#include "video/pixel_buffer_mat.h"
#include "video/video_streamer.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

cv::Mat movieFrameToGray(const movieFrame& frame)
{
    cv::Mat argb, gray;
    appleVideoPixelBufferToMat({frame.argb.data(), frame.height, std::size_t(frame.width) * 4}, argb);
    if (argb.empty()) return gray;
    cv::cvtColor(argb, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

int sliderFrame(double percent, int start, int end)
{
    // The cast cuts toward zero: 50 percent of 0 to 25 is 12.5 and gives 12.
    return int(float(start) + float(end - start) * float(percent / 100.0));
}

int videoImageIndex(int t, double timeScale, int start, int end, int imageCount)
{
    // With no pictures, 0 is no valid index either, so a caller must check for an empty list
    // before using it.
    if (imageCount <= 0) return 0;
    const int scaled = int(double(t) * timeScale);
    const float f = end != start ? float(scaled - start) / float(end - start) : 0.0f;
    // lround takes halves away from zero: a folded fraction of 0.25 over 11 pictures is 2.5 and
    // picks picture 3.
    return int(std::lround(foldRangeFraction(f) * float(imageCount - 1)));
}

namespace {

bool isCancelled(const captureCallbacks& callbacks)
{
    return callbacks.cancelled && callbacks.cancelled->load();
}

void reportProgress(const captureCallbacks& callbacks, int done, int span)
{
    // A span of 0, as when the reference is the range's last frame, reports 100 instead of
    // dividing by zero.
    if (callbacks.progress) callbacks.progress(span > 0 ? float(done) / float(span) * 100.0f : 100.0f);
}

// Every frame of the movie from its first, as gray pictures; stops at the first frame that
// cannot be read or has no size.
std::vector<cv::Mat> readGrayFrames(appleVideoStreamer& streamer, const captureCallbacks& callbacks)
{
    std::vector<cv::Mat> frames;
    streamer.makeNewAssetReader();
    while (!isCancelled(callbacks)) {
        const std::unique_ptr<movieFrame> frame = streamer.getPixelBuffer();
        if (!frame || frame->width <= 0 || frame->height <= 0) break;
        frames.push_back(movieFrameToGray(*frame));
    }
    return frames;
}

} // namespace

std::unique_ptr<motionMatcher> runVideoCapture(appleVideoStreamer& streamer, detectSample& sample,
                                               const captureRequest& request, const captureCallbacks& callbacks)
{
    sample.clear();
    const int s = request.rangeStart, e = request.rangeEnd, g = request.referenceFrame;
    auto empty = [&] { return std::make_unique<motionMatcher>(&sample, g); };
    // The reference frame's picture is what the first view shows: its corners are the markers.
    const std::vector<cv::Mat> frames = readGrayFrames(streamer, callbacks);
    // Must come before the first imageOf, which would index into an empty vector.
    if (frames.empty() || isCancelled(callbacks)) return empty();
    auto imageOf = [&](int t) -> const cv::Mat& {
        return frames[std::size_t(videoImageIndex(t, request.timeScale, s, e, int(frames.size())))];
    };
    const cv::Mat& reference = imageOf(g);
    detectCorners(sample, reference);

    auto matcher = std::make_unique<motionMatcher>(&sample, g);
    matcher->setCurFrame(g);
    matcher->setStartImage(reference);
    for (int i = g; i <= e && !isCancelled(callbacks); ++i) {
        matcher->trackImage(imageOf(i), 1);
        reportProgress(callbacks, i - g, e - g);
    }
    if (!isCancelled(callbacks)) {
        // Backwards from the reference, one frame a step: a jump straight to the range's
        // start would lose every marker that moved.
        matcher->setStartImage(reference);
        // The forward pass has covered the reference frame itself, so this one begins a frame
        // earlier; with the reference at the range's start the loop does not run.
        matcher->setCurFrame(g - 1);
        for (int j = g - 1; j >= s && !isCancelled(callbacks); --j) {
            matcher->trackImage(imageOf(j), -1);
            reportProgress(callbacks, g - 1 - j, g - s);
        }
    }
    // Tested again because either loop may have ended early; finishTracking must not work on half
    // a range.
    if (isCancelled(callbacks)) return empty();
    matcher->finishTracking(s, e, request.filter);
    return matcher;
}
