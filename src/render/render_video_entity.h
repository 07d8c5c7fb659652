#pragma once

#include "render/gl3_component.h"
#include "render/render_basic_entity.h"

#include <box2d/b2_math.h>

#include <functional>
#include <memory>
#include <string>

class shaderProgram;
class textureObject;
class videoHolderData;
struct videoLoadResult;

// One frame of a movie file as a turned, scaled, faded textured quad: the guide video
// placed behind the character. The first draw opens the movie on a decode thread; once it
// is loaded every draw asks for the frame at currentTime and shows the newest one decoded.
// Frames arrive as ARGB bytes, so the program given reorders the channels (the canvas's
// "Swizzle Texture Program").
class renderVideoEntity : public renderBasicEntity {
public:
    renderVideoEntity(shaderProgram* program, std::string path);
    ~renderVideoEntity() override;

    // Opens the movie (nothing for an empty path), once.
    void initVideo();
    // The first time the movie is loaded: the loaded range becomes known and currentTime
    // its start.
    void updateTimeRange();
    // Maps t in [first, last] onto the movie's range, wrapping outside it; an empty span
    // shows the start.
    void setTimeInRange(float t, float first, float last);
    // Inside the turned quad grown by hitMargin of its size.
    bool hitTest(const b2Vec2& point) override;
    void draw() override;
    int getObjectType() override { return 7; }
    void releaseDrawResources() override;

    // The load completion, on the main thread.
    void videoLoaded(const videoLoadResult& result);
    // A frame asked for is decoded, on the main thread: it shows at the next draw.
    void pictureArrived();
    bool isReady() const { return ready; }
    // The movie could not be loaded (or there is none); it is not tried again.
    bool hasFailed() const { return failed; }
    // The frame on screen is the one asked for at currentTime.
    bool isFrameCurrent() const { return texture && shownTime == double(currentTime); }

    shaderProgram* program = nullptr;
    // Called on the main thread when the movie has loaded or a frame asked for is ready: a view
    // that draws on request asks for the frame that shows it.
    std::function<void()> onPictureChange;
    // Movie time on show, seconds.
    float currentTime = 0.0f;
    // 0 or less draws nothing.
    float alpha = 1.0f;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    float width = 20.0f, height = 20.0f;
    // Size of the movie's pictures (0 until loaded).
    int pixelWidth = 0, pixelHeight = 0;
    std::string path;
    double rangeStart = 0.0, rangeDuration = 0.0;
    bool rangeKnown = false;

private:
    void uploadNewestFrame();

    // The movie side; exists once initVideo has run.
    std::unique_ptr<videoHolderData> holder;
    bool ready = false;
    bool failed = false;
    double loadedStart = 0.0, loadedDuration = 0.0;
    // The last frame shown and the time it was asked for.
    std::unique_ptr<textureObject> texture;
    double shownTime = -1.0;
    gl3Component::drawQuad quad;
    // Lets the load completion find out whether the entity still exists.
    std::shared_ptr<renderVideoEntity*> handle;
};
