/*
 * Derives the frame to show from the clock time since an anchor, a pair of time and frame; isDue
 * and advance both go through dueFrame, which anchors again when the host's frame is not the one
 * last shown.
 */
#include "app/canvas/rig_playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr double kFullRate = 60.0;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

rigPlayback::rigPlayback(rigPlaybackHost& host) : host(host), now(steadySeconds) {}

double rigPlayback::framesPerSecond(int32_t speed)
{
    return kFullRate / double(std::max<int32_t>(speed, 0) + 1);
}

void rigPlayback::setPlaying(bool on)
{
    playing = on;
    if (on) anchor();
}

void rigPlayback::anchor()
{
    anchor_time = now();
    anchor_frame = shown_frame = host.playbackFrame();
}

int32_t rigPlayback::dueFrame(int32_t speed)
{
    if (host.playbackFrame() != shown_frame) anchor();
    const auto [start, end] = host.playbackRange();
    const double elapsed = std::max(0.0, now() - anchor_time);
    const int64_t frame = int64_t(anchor_frame) + int64_t(std::floor(elapsed * framesPerSecond(speed)));
    if (frame <= end) return int32_t(frame);
    if (!repeating || end < start) return end;
    // Past the end the range starts over.
    const int64_t length = int64_t(end) - start + 1;
    // With a range of 10 to 19, frame 20 gives 10 + 0 % 10 = 10 and frame 35 gives 10 + 15 % 10 =
    // 15.
    return int32_t(start + (frame - end - 1) % length);
}

bool rigPlayback::isDue(int32_t speed)
{
    if (!playing) return false;
    const int32_t due = dueFrame(speed);
    return due != host.playbackFrame() || (!repeating && due >= host.playbackRange().second);
}

bool rigPlayback::advance(int32_t speed)
{
    if (!isDue(speed)) return false;
    host.playbackMoveTo(dueFrame(speed));
    // Read back because the host may clamp the move; a mismatch here would make the next dueFrame
    // anchor again.
    shown_frame = host.playbackFrame();
    return true;
}
