#pragma once

#include "platform/dispatch.h"
#include "platform/movie_reader.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class renderVideoEntity;

// What the decode thread learnt when it opened the movie.
struct videoLoadResult {
    bool playable = false;
    // The reason when not playable.
    std::string error;
    double rangeStart = 0.0, rangeDuration = 0.0;
    int pixelWidth = 0, pixelHeight = 0;
};

// The movie side of a video entity: opens the movie and decodes its frames on a thread of
// its own, and hands results back without touching the entity from that thread. The load
// completion, and word of each frame decoded, run on the main queue and reach the entity
// through a weak handle, so one arriving after the entity is gone does nothing. Decoded
// frames wait in a locked slot until the entity takes them on the main thread.
class videoHolderData {
public:
    videoHolderData();
    // Waits for the frame being decoded, if any; later requests are dropped.
    ~videoHolderData();
    videoHolderData(const videoHolderData&) = delete;
    videoHolderData& operator=(const videoHolderData&) = delete;

    // The entity the load completion is for; read on the main thread only.
    void setEntity(std::weak_ptr<renderVideoEntity*> entity);
    // Opens the movie on the decode thread; the entity's videoLoaded then runs on the main
    // queue, if the entity still exists.
    void loadVideo(const std::string& path);
    // Asks for the frame on show at seconds. Requests are coalesced: the newest one wins.
    void requestFrame(double seconds);
    // The newest decoded frame not taken yet, with the time it was asked for.
    bool takeFrame(movieFrame& out, double& requestedSeconds);

private:
    void decodeRequests(const std::weak_ptr<renderVideoEntity*>& entity);

    std::weak_ptr<renderVideoEntity*> localVideoEntity;
    // Used on the decode thread only.
    std::unique_ptr<movieReader> reader;
    std::atomic<bool> stopping{false};

    std::mutex slot;
    double wanted = 0.0;
    double lastAsked = -1.0;
    bool hasAsked = false;
    bool decoding = false;
    movieFrame latest;
    double latestRequest = 0.0;
    bool hasLatest = false;

    // Last: destroyed first, so its tasks never see the members above gone.
    tvk::dispatch::SerialQueue queue{"video decode"};
};
