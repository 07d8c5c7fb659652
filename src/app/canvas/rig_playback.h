#pragma once

// Playback on the animating canvas keeps the clip's time: the frame shown is the one the time
// elapsed since play was pressed has reached, at 60 frames a second divided by (playback
// speed + 1), so a slow frame drops frames instead of stretching time; back to the range's
// start past its end when repeating, else held on the last frame. A frame moved by anything
// else meanwhile (a scrub, a range change) is where the time counts from again. The canvas
// owns one and hands it what it needs of the clip. Main thread; the steps run inside a drawn
// frame.

#include <cstdint>
#include <functional>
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
    // Seconds from any fixed point; the steady clock unless another is set.
    using clock = std::function<double()>;

    explicit rigPlayback(rigPlaybackHost& host);

    // Frames a second at the playback speed (0 is 60 frames a second, 1 is 30, ...); a
    // negative speed counts as 0.
    static double framesPerSecond(int32_t speed);
    void setClock(clock source) { now = std::move(source); }

    // On, the time counts from the current frame.
    void setPlaying(bool on);
    bool isPlaying() const { return playing; }
    void setRepeating(bool on) { repeating = on; }
    bool isRepeating() const { return repeating; }

    // The frame the clip's time has reached at the speed, while playing.
    int32_t dueFrame(int32_t speed);
    // Playing, and the due frame differs from the current one or playback holds on the last
    // frame (which is announced again, so that whoever stops playback there hears of it).
    bool isDue(int32_t speed);
    // The current frame moved to the due one, when it is due; true when it was.
    bool advance(int32_t speed);

private:
    // The time counts from the current frame, now.
    void anchor();

    rigPlaybackHost& host;
    clock now;
    bool playing = false;
    bool repeating = false;
    double anchor_time = 0.0;
    int32_t anchor_frame = 0;
    // The frame playback last showed; another current frame means it was moved meanwhile.
    int32_t shown_frame = 0;
};
