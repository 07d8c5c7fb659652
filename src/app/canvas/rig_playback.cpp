#include "app/canvas/rig_playback.h"

#include <algorithm>

bool rigPlayback::drawsThisTick(int32_t speed) const
{
    // A negative speed would divide by zero.
    const uint32_t divider = uint32_t(std::max<int32_t>(speed, 0)) + 1u;
    return ticks % divider == 0;
}

bool rigPlayback::advance()
{
    if (!playing) return false;
    const auto [start, end] = host.playbackRange();
    const int32_t current = host.playbackFrame();
    host.playbackMoveTo(repeating && current >= end ? start : current + 1);
    return true;
}
