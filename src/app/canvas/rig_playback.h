#pragma once

// Playback on the animating canvas: the display ticks counted against the playback speed (a
// frame is drawn on every (speed + 1)-th tick), and, while playing, the current frame moved on
// by one per drawn frame, back to the range's start past its end when repeating. The canvas
// owns one and hands it what it needs of the clip. Main thread; the steps run inside a drawn
// frame.

#include <cstdint>
#include <utility>

// What playback asks of the canvas.
class rigPlaybackHost {
public:
    // The clip's first and last frame.
    virtual std::pair<int32_t, int32_t> playbackRange() const = 0;
    virtual int32_t playbackFrame() const = 0;
    // The current frame moves there (clamped into the range), the character and the sound
    // follow, and the change is announced.
    virtual void playbackMoveTo(int32_t frame) = 0;

    virtual ~rigPlaybackHost() = default;
};

class rigPlayback {
public:
    explicit rigPlayback(rigPlaybackHost& host) : host(host) {}

    // Whether the tick being counted draws a frame at the speed; a negative speed counts as 0.
    bool drawsThisTick(int32_t speed) const;
    void countTick() { ++ticks; }
    // Display ticks counted so far (it wraps).
    uint32_t getTickCount() const { return ticks; }

    void setPlaying(bool on) { playing = on; }
    bool isPlaying() const { return playing; }
    void setRepeating(bool on) { repeating = on; }
    bool isRepeating() const { return repeating; }

    // One frame on while playing; false, nothing moved, when stopped. Without repeat the
    // playback stays on the last frame.
    bool advance();

private:
    rigPlaybackHost& host;
    uint32_t ticks = 0;
    bool playing = false;
    bool repeating = false;
};
