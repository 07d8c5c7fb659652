#pragma once

// Marker tracking over the frames of a movie: the high-contrast corners of a reference frame
// (the markers) are followed from frame to frame with pyramidal Lucas-Kanade optical flow,
// the frames a marker has no position in are filled from its neighbours, the trajectories are
// optionally smoothed with a constant-velocity Kalman filter, and one marker's trajectory
// becomes the keys of a path.
//
// Positions are movie-frame pixels (origin top-left, y down), stored per animation frame.
// A marker the flow loses (no convergence, or a window that no longer matches) gets no
// position for that frame; it is carried on at its last velocity and looked for again with
// the picture it was last seen in, so a short occlusion leaves a gap that the finishing fills
// instead of a wrong position the rest of the track would follow.
//
// No lock: one thread (the capture window's computation) drives a matcher; the window reads
// the result on the main thread only after the computation has ended.

#include <map>
#include <vector>

#include <opencv2/core.hpp>

// The corners of the reference frame and their running positions during a tracking series.
struct detectSample {
    // Strongest first; marker i is corner i.
    std::vector<cv::Point2f> reg_points;
    std::vector<cv::Point2f> run_points;

    void clear()
    {
        reg_points.clear();
        run_points.clear();
    }
};

namespace MotionCapture {

// One marker's trajectory.
struct motionPoint {
    int id = 0;
    std::map<int, cv::Point2f> positions;

    // Gives every frame of [start, end] a position: between two known frames the straight
    // line, before the first or after the last the nearest known one, (0, 0) without any.
    void fillGaps(int start, int end);
    // Replaces every position of [start, end] by a forward constant-velocity Kalman estimate.
    void kalmanSmooth(int start, int end);
};

} // namespace MotionCapture

// Key points of a path following one marker, with the animation frame of each.
struct markerPath {
    std::vector<cv::Point2f> points;
    std::vector<int> times;
};

// Replaces the sample's reference corners with those of the 8-bit gray picture (at most 350).
void detectCorners(detectSample& sample, const cv::Mat& gray);

class motionMatcher {
public:
    // The sample is the caller's and must outlive the matcher.
    motionMatcher(detectSample* sample, int startFrame);
    ~motionMatcher();
    motionMatcher(const motionMatcher&) = delete;
    motionMatcher& operator=(const motionMatcher&) = delete;

    void setCurFrame(int frame) { curFrame = frame; }
    int getCurFrame() const { return curFrame; }

    // Starts a series from the picture: the running positions go back to the reference
    // corners; the markers keep what earlier series stored.
    void setStartImage(const cv::Mat& image);
    // One flow step from the previous picture to this one (8-bit gray, the size of the first);
    // stores the markers' positions under the current frame, then advances it by step. An
    // empty picture, or one of another size, stores nothing and only advances.
    void trackImage(const cv::Mat& image, int step);
    // Fills every marker's gaps over [start, end], then smooths them when filter is set.
    void finishTracking(int start, int end, bool filter);

    // The keys of a path through the marker over [start, end]: its position every five
    // frames with two spline control points between; empty for an unknown marker.
    markerPath getMarkerPath(int id, int start, int end) const;

    const std::map<int, MotionCapture::motionPoint>& getMarkers() const { return markers; }
    const detectSample* getSample() const { return sample; }

private:
    struct lostState;
    void storePosition(int id, const cv::Point2f& at);
    void searchLost(const std::vector<cv::Mat>& pyramid);

    detectSample* sample = nullptr;
    cv::Mat prevImage;
    std::vector<cv::Mat> prevPyramid;
    std::map<int, MotionCapture::motionPoint> markers;
    int curFrame = 0;
    // Per marker: where it was last seen and how it moved; who is lost and since when.
    std::vector<lostState> lost;
};
