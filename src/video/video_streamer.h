#pragma once

// One movie file offered two independent ways: a display player that can be moved to any
// time (the capture window's views show its current picture), and a sequential reader that
// decodes the frames one after the other from the first, for the tracking. Moving the player
// never moves the reader, and reading never moves the player.
//
// Animation frames map onto the movie by stretching the animation range over its whole
// length; frames beyond the range start over from the beginning, frames before it are
// mirrored.
//
// Threads: the streamer has no lock; its owner keeps the main thread and a computation from
// using one streamer at once, except for the player, whose seek and picture are locked so
// that a view may paint while a computation moves it.

#include "platform/movie_reader.h"

#include <memory>
#include <mutex>
#include <string>

// The display side: the picture on show at the last exact seek.
class videoPlayer {
public:
    explicit videoPlayer(std::unique_ptr<movieReader> reader);
    // Decodes the picture on show at seconds; the previous one stays when that fails.
    void seekTo(double seconds);
    // The picture on show, none before the first successful seek. Shared, so a view may keep
    // it while the player moves on.
    std::shared_ptr<const movieFrame> currentFrame() const;

private:
    mutable std::mutex lock;
    std::unique_ptr<movieReader> reader;
    std::shared_ptr<const movieFrame> shown;
};

class appleVideoStreamer {
public:
    appleVideoStreamer() = default;

    // Releases the previous movie, then opens this one: true when player and reader exist.
    // A file that is no readable movie leaves the streamer empty, with the reason in
    // getLoadError().
    bool loadFile(const std::string& path);
    const std::string& getLoadError() const { return load_error; }

    void setTimeScale(double scale) { time_scale = scale; }
    double getTimeScale() const { return time_scale; }
    // The movie time of animation frame t in the range [startTime, endTime].
    void setFrameTime(double t, double startTime, double endTime);
    double getFrameTime() const { return frame_time; }
    // Moves the player exactly to the frame time.
    void updateToTime();

    // Starts the sequential reading again at the movie's first frame (nothing when empty).
    void makeNewAssetReader();
    // The next frame of the reader as 32-bit ARGB; none at the end or when empty.
    std::unique_ptr<movieFrame> getPixelBuffer();

    int getVideoWidth() const { return video_width; }
    int getVideoHeight() const { return video_height; }
    double getStartTime() const { return video_start_time; }
    double getDuration() const { return video_duration; }
    bool isLoaded() const { return video_loaded; }
    // None when empty.
    videoPlayer* getVideoPlayer() const { return video_player.get(); }

    void freeMem();

private:
    void determineVideoProperties();

    std::string video_path;
    std::string load_error;
    std::unique_ptr<videoPlayer> video_player;
    std::unique_ptr<movieReader> video_reader;
    bool video_loaded = false;
    bool video_properties_set = false;
    double video_start_time = 0.0;
    double video_duration = 0.0;
    double frame_time = 0.0;
    double time_scale = 1.0;
    int video_width = 0;
    int video_height = 0;
    // The last time the player was asked to seek to.
    double set_seek_time = 0.0;
};

// Folds an animation-range fraction into [0, 1] as the streamer does: above 1 it starts
// over, below 0 it is mirrored (-0.25 gives 0.25); 0 and 1 stay.
float foldRangeFraction(float f);
