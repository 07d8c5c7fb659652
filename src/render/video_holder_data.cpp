/*
 * Opens a movie and decodes its frames on one serial queue, so the main thread never waits for a
 * decode to ask for or take a frame. requestFrame leaves a time in the locked slot, decodeRequests
 * works until it has served the newest time, and takeFrame empties the slot. setEntity must come
 * before loadVideo and requestFrame, which copy the handle into their tasks.
 */
#include "render/video_holder_data.h"

#include "render/render_video_entity.h"

videoHolderData::videoHolderData() = default;

videoHolderData::~videoHolderData() { stopping = true; }

void videoHolderData::setEntity(std::weak_ptr<renderVideoEntity*> entity) { localVideoEntity = std::move(entity); }

void videoHolderData::loadVideo(const std::string& path)
{
    queue.async([this, path, entity = localVideoEntity] {
        videoLoadResult result;
        reader = movieReader::open(path, result.error);
        if (reader) {
            result.playable = true;
            result.rangeStart = reader->getStartTime();
            result.rangeDuration = reader->getDuration();
            result.pixelWidth = reader->getWidth();
            result.pixelHeight = reader->getHeight();
        }
        tvk::dispatch::mainAsync([entity, result] {
            if (const std::shared_ptr<renderVideoEntity*> alive = entity.lock())
                (*alive)->videoLoaded(result);
        });
    });
}

void videoHolderData::requestFrame(double seconds)
{
    // While a decode runs only wanted changes. If 1.1 and 1.2 are asked for during the decode of
    // 1.0, the loop goes on to 1.2 and 1.1 is skipped.
    std::lock_guard<std::mutex> lock(slot);
    if (hasAsked && seconds == lastAsked)
        return;
    hasAsked = true;
    lastAsked = wanted = seconds;
    if (decoding)
        return;
    decoding = true;
    queue.async([this, entity = localVideoEntity] { decodeRequests(entity); });
}

void videoHolderData::decodeRequests(const std::weak_ptr<renderVideoEntity*>& entity)
{
    for (;;) {
        double seconds;
        {
            std::lock_guard<std::mutex> lock(slot);
            seconds = wanted;
        }
        movieFrame frame;
        // Decoding runs outside the lock, so requestFrame and takeFrame stay quick.
        const bool decoded = !stopping && reader && reader->readFrameAt(seconds, frame);
        std::lock_guard<std::mutex> lock(slot);
        if (decoded) {
            latest = std::move(frame);
            latestRequest = seconds;
            hasLatest = true;
            tvk::dispatch::mainAsync([entity] {
                if (const std::shared_ptr<renderVideoEntity*> alive = entity.lock()) (*alive)->pictureArrived();
            });
        }
        // Comparing and clearing decoding under one lock means a new request is either seen here
        // or starts a new task.
        if (stopping || wanted == seconds) {
            decoding = false;
            return;
        }
    }
}

bool videoHolderData::takeFrame(movieFrame& out, double& requestedSeconds)
{
    std::lock_guard<std::mutex> lock(slot);
    if (!hasLatest)
        return false;
    out = std::move(latest);
    requestedSeconds = latestRequest;
    hasLatest = false;
    return true;
}
