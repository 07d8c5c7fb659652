/*
 * Follows image corners from picture to picture and turns the collected positions into tracks and
 * path keys. detectCorners fills the reference corners, setStartImage copies them into the running
 * positions, and each usable trackImage call moves those on and stores them under the current
 * frame. A corner whose window stops matching goes to searchLost, which compares later pictures
 * with the one it was last seen in. finishTracking belongs after the series, because it closes the
 * gaps that losses leave. A corner's index in the sample is its marker id throughout, so the
 * sample's order must not change during a series.
 */
#include "capture/marker_tracking.h"

#include "foundation/bezier_fit.h"

#include <glm/vec2.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace {

constexpr int kMaxMarkers = 350;
// Shared by the pyramid builder and the flow calls: the pyramid is padded for this window, so the
// flow must not use a larger one.
const cv::Size kFlowWindow(21, 21);
// Highest level, counted from 0: the flow starts at 1/8 of the size and refines at 1/4, 1/2 and
// full size.
constexpr int kFlowLevels = 3;
// A window with less texture than this gets status 0, and the marker counts as lost.
constexpr double kFlowMinEigen = 0.0001;
// Mean absolute difference (gray levels) over the flow window above which the window no
// longer shows what it followed: an occluder, or the point slid off its feature.
constexpr float kLostWindowError = 30.0f;
// Steps a lost marker is looked for before it is followed frame to frame again.
constexpr int kMaxLostSteps = 15;

cv::TermCriteria flowTermination()
{
    // Stops a point's search after 30 iterations, or earlier once a step is shorter than 0.01
    // pixel.
    return cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
}

std::vector<cv::Mat> flowPyramid(const cv::Mat& image)
{
    std::vector<cv::Mat> pyramid;
    // The last argument stores the derivatives with each level, so a pyramid kept as the previous
    // picture or for a lost marker needs no second computation.
    cv::buildOpticalFlowPyramid(image, pyramid, kFlowWindow, kFlowLevels, true);
    return pyramid;
}

cv::Point2f toPoint(const glm::vec2& v) { return {v.x, v.y}; }
glm::vec2 toVec(const cv::Point2f& p) { return {p.x, p.y}; }

} // namespace

namespace MotionCapture {

// Filled frames enter the map at once and serve as the previous neighbour of the next one, which
// stays on the same line. With x = 0 at frame 10 and x = 8 at 14, frame 11 gets 2 (h = 1/4) and
// frame 12, now measured from 11, gets 4 (h = 1/3). Known frames outside the range count as
// neighbours too.
void motionPoint::fillGaps(int start, int end)
{
    for (int a = start; a <= end; ++a) {
        if (positions.count(a)) continue;
        const auto next = positions.lower_bound(a);
        const bool hasNext = next != positions.end();
        const bool hasPrev = next != positions.begin();
        cv::Point2f at(0.0f, 0.0f);
        if (hasPrev && hasNext) {
            const auto prev = std::prev(next);
            // Frame a lies strictly between both keys, so the divisor is at least 2.
            const float h = float(a - prev->first) / float(next->first - prev->first);
            at = prev->second * (1.0f - h) + next->second * h;
        } else if (hasNext) {
            at = next->second;
        } else if (hasPrev) {
            at = std::prev(next)->second;
        }
        positions[a] = at;
    }
}

void motionPoint::kalmanSmooth(int start, int end)
{
    cv::KalmanFilter filter(4, 2, 0, CV_32F);
    // The state is x, y and their change per frame; each prediction adds one frame of velocity to
    // the position.
    filter.transitionMatrix = (cv::Mat_<float>(4, 4) << 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1);
    cv::setIdentity(filter.measurementMatrix);
    // Process noise far below the measurement noise makes the filter favour steady motion over
    // single positions: jitter goes, but sharp turns are followed late.
    cv::setIdentity(filter.processNoiseCov, cv::Scalar::all(1e-4));
    cv::setIdentity(filter.measurementNoiseCov, cv::Scalar::all(0.1));
    cv::setIdentity(filter.errorCovPost, cv::Scalar::all(10));
    // A missing frame is read, and inserted, as (0, 0), which would drag the track to the corner
    // of the picture; hence fillGaps has to run first.
    const cv::Point2f first = positions.try_emplace(start, 0.0f, 0.0f).first->second;
    filter.statePost = (cv::Mat_<float>(4, 1) << first.x, first.y, 0, 0);
    cv::Mat_<float> measured(2, 1);
    for (int i = start; i <= end; ++i) {
        filter.predict();
        const cv::Point2f seen = positions.try_emplace(i, 0.0f, 0.0f).first->second;
        measured(0) = seen.x;
        measured(1) = seen.y;
        // The result refers to the filter's own state, so it is read before the next round changes
        // it. Each position is overwritten after it was measured, so the pass works in place; a
        // second call would smooth the smoothed track again.
        const cv::Mat& state = filter.correct(measured);
        positions[i] = cv::Point2f(state.at<float>(0), state.at<float>(1));
    }
}

} // namespace MotionCapture

void detectCorners(detectSample& sample, const cv::Mat& gray)
{
    // Cleared before the test, so an empty picture leaves no corners of an earlier one.
    sample.reg_points.clear();
    if (gray.empty()) return;
    // Corners weaker than 0.5% of the strongest response are dropped, and the rest are at least 1
    // pixel apart. The Harris detector is off, so the 0.04 has no effect.
    cv::goodFeaturesToTrack(gray, sample.reg_points, kMaxMarkers, 0.005, 1.0, cv::noArray(), 3, false, 0.04);
}

struct motionMatcher::lostState {
    bool isLost = false;
    int lostSteps = 0;
    // A position in seenPyramid, not the guess that the running position holds meanwhile.
    cv::Point2f lastSeen{0.0f, 0.0f};
    // Per step, from the last two frames it was followed in.
    cv::Point2f velocity{0.0f, 0.0f};
    // The picture it was last seen in (buffers shared with other markers lost at that step).
    std::vector<cv::Mat> seenPyramid;
};

motionMatcher::motionMatcher(detectSample* sample, int startFrame) : sample(sample), curFrame(startFrame) {}

// Defined here because the vector of lostState can be destroyed only where that type is complete.
motionMatcher::~motionMatcher() = default;

// Stores no position and leaves curFrame alone: the first tracked picture is stored under the
// frame set by then.
void motionMatcher::setStartImage(const cv::Mat& image)
{
    prevImage = image.clone();
    prevPyramid = image.empty() ? std::vector<cv::Mat>{} : flowPyramid(prevImage);
    sample->run_points = sample->reg_points;
    lost.assign(sample->run_points.size(), lostState{});
}

// A later series that reaches the same frame overwrites the marker's position there.
void motionMatcher::storePosition(int id, const cv::Point2f& at)
{
    MotionCapture::motionPoint& marker = markers[id];
    marker.id = id;
    marker.positions[curFrame] = at;
}

void motionMatcher::trackImage(const cv::Mat& image, int step)
{
    std::vector<cv::Point2f>& run = sample->run_points;
    const bool usable = !image.empty() && image.type() == CV_8UC1 && !prevImage.empty() &&
                        image.size() == prevImage.size();
    if (!usable || run.empty()) {
        // The previous picture stays, so the next usable one is matched against it and the motion
        // across the skipped frames counts as a single step.
        curFrame += step;
        return;
    }
    const std::vector<cv::Mat> pyramid = flowPyramid(image);
    std::vector<cv::Point2f> next = run;
    std::vector<unsigned char> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(prevPyramid, pyramid, run, next, status, error, kFlowWindow, kFlowLevels,
                             flowTermination(), 0, kFlowMinEigen);
    lost.resize(run.size());
    for (std::size_t i = 0; i < status.size(); ++i) {
        lostState& state = lost[i];
        // The flow also ran for lost markers, but from a guessed position, so its result is
        // ignored.
        if (state.isLost) continue;
        if (status[i] && error[i] <= kLostWindowError) {
            // Taken before run[i] is overwritten, as it needs the old position.
            state.velocity = next[i] - run[i];
            run[i] = next[i];
            storePosition(int(i), next[i]);
        } else {
            state.isLost = true;
            state.lostSteps = 0;
            // The running position still belongs to the previous picture, whose pyramid is kept
            // with it; copying the Mat headers shares the pixels.
            state.lastSeen = run[i];
            state.seenPyramid = prevPyramid;
        }
    }
    // Runs after the loop, so a marker lost just now gets its first search in this same picture,
    // and before curFrame advances, as storePosition files what is found under it.
    searchLost(pyramid);
    prevImage = image.clone();
    prevPyramid = pyramid;
    curFrame += step;
}

// Looks for every lost marker where its last velocity would have taken it, matching the
// picture it was last seen in, one flow call per such picture.
void motionMatcher::searchLost(const std::vector<cv::Mat>& pyramid)
{
    // Markers lost at the same step share the buffer of level 0, so its address identifies the
    // picture. The lost states keep the buffers alive, so two pictures cannot have the same
    // address.
    std::map<const unsigned char*, std::vector<int>> bySeenPicture;
    for (std::size_t i = 0; i < lost.size(); ++i)
        if (lost[i].isLost) bySeenPicture[lost[i].seenPyramid.front().data].push_back(int(i));
    std::vector<cv::Point2f>& run = sample->run_points;
    for (const auto& [picture, ids] : bySeenPicture) {
        std::vector<cv::Point2f> from, guess;
        for (int id : ids) {
            lostState& state = lost[std::size_t(id)];
            // Counted before the guess: last seen at x = 100 with a velocity of 2, the third
            // search starts at 106.
            ++state.lostSteps;
            from.push_back(state.lastSeen);
            guess.push_back(state.lastSeen + state.velocity * float(state.lostSteps));
        }
        std::vector<cv::Point2f> found = guess;
        std::vector<unsigned char> status;
        std::vector<float> error;
        cv::calcOpticalFlowPyrLK(lost[std::size_t(ids.front())].seenPyramid, pyramid, from, found, status, error,
                                 kFlowWindow, kFlowLevels, flowTermination(), cv::OPTFLOW_USE_INITIAL_FLOW,
                                 kFlowMinEigen);
        for (std::size_t k = 0; k < ids.size(); ++k) {
            lostState& state = lost[std::size_t(ids[k])];
            const bool seen = status[k] && error[k] <= kLostWindowError;
            if (seen) {
                // The mean over the whole absence: found at 109 after three steps from 100, the
                // marker goes on at 3 pixels per step.
                state.velocity = (found[k] - state.lastSeen) * (1.0f / float(state.lostSteps));
                run[std::size_t(ids[k])] = found[k];
                storePosition(ids[k], found[k]);
            } else {
                // Only the running position moves on; without a stored position the frame stays a
                // gap for fillGaps.
                run[std::size_t(ids[k])] = guess[k];
            }
            // After the last failed search the marker is followed from its guessed place by the
            // ordinary flow of the next trackImage call, and what it matches there is stored
            // again.
            if (seen || state.lostSteps >= kMaxLostSteps) {
                state.isLost = false;
                state.seenPyramid.clear();
            }
        }
    }
}

void motionMatcher::finishTracking(int start, int end, bool filter)
{
    // All gaps are closed before smoothing, as kalmanSmooth takes a missing frame for (0, 0).
    for (auto& [id, marker] : markers) marker.fillGaps(start, end);
    if (!filter) return;
    for (auto& [id, marker] : markers) marker.kalmanSmooth(start, end);
}

markerPath motionMatcher::getMarkerPath(int id, int start, int end) const
{
    markerPath path;
    const auto found = markers.find(id);
    if (found == markers.end() || end < start) return path;
    // A range the tracking did not finish would miss positions: fill a copy.
    MotionCapture::motionPoint marker = found->second;
    marker.fillGaps(start, end);
    auto P = [&](int t) { return marker.positions.at(t); };
    auto append = [&](const cv::Point2f& point, int time) {
        path.points.push_back(point);
        path.times.push_back(time);
    };
    append(P(start), start);
    int t0 = start;
    for (bool last = false; !last;) {
        // Segments share their end keys, and the last is cut at end: 0 to 12 gives 0-5, 5-10 and
        // 10-12.
        int t1 = t0 + 5;
        if (t1 > end) {
            t1 = end;
            last = true;
        }
        // Halves are cut to whole frames: for 0-5, mid is 2 and the control points get the times 1
        // and 3.
        const int mid = int((t0 + t1) * 0.5);
        const auto [c1, c2] = smoothControlPoints(toVec(P(t0)), toVec(P(mid)), toVec(P(t1)), 0.5f);
        append(toPoint(c1), int((mid + t0) * 0.5));
        append(toPoint(c2), int((t1 + mid) * 0.5));
        append(P(t1), t1);
        t0 = t1;
    }
    return path;
}
