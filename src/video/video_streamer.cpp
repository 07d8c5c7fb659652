/*
 * Loads a movie as two separately opened readers, one inside the locked player for seeks to any
 * time and one read frame by frame. setFrameTime() turns an animation frame into a movie time and
 * only stores it; updateToTime() then moves the player there. Reading with getPixelBuffer() goes
 * forward until makeNewAssetReader() opens the file again.
 */
#include "video/video_streamer.h"

#include "platform/report.h"

#include <cmath>

videoPlayer::videoPlayer(std::unique_ptr<movieReader> reader) : reader(std::move(reader)) {}

void videoPlayer::seekTo(double seconds)
{
    // Held through the decoding, so currentFrame() waits for a running seek. The decoding fills a
    // fresh frame, so a view still holding the old one keeps it unchanged.
    std::lock_guard<std::mutex> held(lock);
    auto frame = std::make_shared<movieFrame>();
    if (reader->readFrameAt(seconds, *frame)) shown = std::move(frame);
}

std::shared_ptr<const movieFrame> videoPlayer::currentFrame() const
{
    std::lock_guard<std::mutex> held(lock);
    return shown;
}

float foldRangeFraction(float f)
{
    // -1.25 lies 0.75 above its floor and gives 0.25. Whole numbers differ by side: -1 gives 1,
    // while 2 gives 0.
    if (f < 0.0f) return 1.0f - std::fabs(f - std::floor(f));
    if (f > 1.0f) return f - std::floor(f);
    return f;
}

bool appleVideoStreamer::loadFile(const std::string& path)
{
    freeMem();
    // freeMem() leaves the reader alone, so it is dropped here before the new file is tried.
    video_reader.reset();
    video_loaded = false;
    video_properties_set = false;
    video_path = path;
    load_error.clear();
    std::unique_ptr<movieReader> display = movieReader::open(path, load_error);
    std::string readerError;
    // The same file is opened a second time so that seeking and sequential reading keep separate
    // positions; this is skipped when the first opening failed.
    std::unique_ptr<movieReader> reader = display ? movieReader::open(path, readerError) : nullptr;
    if (!display || !reader) {
        if (load_error.empty()) load_error = readerError;
        tvk::reportError() << "appleVideoStreamer::loadFile() - ERROR! Failed to load the tracks.";
        return false;
    }
    video_player = std::make_unique<videoPlayer>(std::move(display));
    video_reader = std::move(reader);
    video_loaded = true;
    tvk::report() << "appleVideoStreamer::loadFile() - Loaded Video.";
    determineVideoProperties();
    return true;
}

// The reader knows the track's timing and picture size from its header, so no frame is
// taken from the sequential reading for them.
void appleVideoStreamer::determineVideoProperties()
{
    if (video_properties_set || !video_loaded) return;
    video_start_time = video_reader->getStartTime();
    video_duration = video_reader->getDuration();
    frame_time = video_start_time;
    video_width = video_reader->getWidth();
    video_height = video_reader->getHeight();
    video_properties_set = true;
}

void appleVideoStreamer::setFrameTime(double t, double startTime, double endTime)
{
    determineVideoProperties();
    // An empty range has no length to stretch over: it shows the movie's start.
    const double span = endTime - startTime;
    // With a time scale of 1, frame 30 in the range 0 to 120 gives 0.25, which is 2 s into an 8 s
    // movie starting at 0.
    const float f = span != 0.0 ? float((t * time_scale - startTime) / span) : 0.0f;
    frame_time = double(foldRangeFraction(f)) * video_duration + video_start_time;
}

void appleVideoStreamer::updateToTime()
{
    // Media time on a 600 ticks-a-second scale, as exact seeks are asked for.
    set_seek_time = std::round(frame_time * 600.0) / 600.0;
    if (video_player) video_player->seekTo(set_seek_time);
}

void appleVideoStreamer::makeNewAssetReader()
{
    if (!video_loaded) return;
    std::string error;
    video_reader = movieReader::open(video_path, error);
    if (!video_reader) tvk::reportError() << "appleVideoStreamer::makeNewAssetReader() - ERROR! " << error;
}

std::unique_ptr<movieFrame> appleVideoStreamer::getPixelBuffer()
{
    if (!video_reader) return nullptr;
    auto frame = std::make_unique<movieFrame>();
    if (!video_reader->readNextFrame(*frame)) return nullptr;
    return frame;
}

void appleVideoStreamer::freeMem()
{
    if (!video_player) return;
    video_player.reset();
    video_loaded = false;
    video_properties_set = false;
}
