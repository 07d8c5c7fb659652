#pragma once

// One motion capture from a movie: every frame of the movie is read once as a gray picture,
// the corners of the reference frame's picture are found, and the markers are tracked over the
// animation range, first from the reference frame to the range's end, then from the reference
// frame backwards to the range's start; the gaps are filled and the tracks optionally
// smoothed. The animation range is stretched over the whole movie as the display does.
//
// Runs on the calling thread (the capture window's worker); only the first streamer and the
// sample are touched. Progress and cancellation go through the callbacks, called on that
// thread.

#include "capture/marker_tracking.h"

#include <atomic>
#include <functional>
#include <memory>

class appleVideoStreamer;
struct movieFrame;

// The gray picture of a decoded frame: its 32-bit pixels as a four-channel matrix, turned to
// one channel by the blue-green-red weights over the first three bytes of each pixel.
cv::Mat movieFrameToGray(const movieFrame& frame);

// The animation frame of a slider at percent (0 to 100) of the range [start, end], truncated.
int sliderFrame(double percent, int start, int end);

// The index among imageCount pictures spread over [start, end] of animation frame t at a time
// scale: the scaled frame truncated, folded into the range as the streamer folds, rounded.
int videoImageIndex(int t, double timeScale, int start, int end, int imageCount);

struct captureRequest {
    int rangeStart = 0, rangeEnd = 0;
    // The reference frame, whose corners become the markers.
    int referenceFrame = 0;
    double timeScale = 1.0;
    bool filter = false;
};

struct captureCallbacks {
    // Percent of the running series, once per tracking step.
    std::function<void(float)> progress;
    // Polled before every tracking step.
    const std::atomic<bool>* cancelled = nullptr;
};

// The tracked markers, or an empty matcher on sample (start frame: the reference frame) when
// the movie has no frame or the run was cancelled. The sample is cleared first.
std::unique_ptr<motionMatcher> runVideoCapture(appleVideoStreamer& streamer, detectSample& sample,
                                               const captureRequest& request, const captureCallbacks& callbacks);
