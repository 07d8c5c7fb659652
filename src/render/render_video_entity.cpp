/*
 * Plays a movie on a turned quad, with the draw calls driving each stage. The first draw creates
 * the holder and starts the load; videoLoaded then either marks the entity failed or stores the
 * range and sets ready. The next draw publishes that range, and from then on a draw asks the
 * holder for the picture at currentTime, uploads whatever has been decoded and paints it. Loading
 * and decoding finish on their own time, so draw must cope with having no range or no texture yet.
 */
#include "render/render_video_entity.h"

#include "platform/movie_reader.h"
#include "platform/report.h"
#include "render/render_manager.h"
#include "render/texture_object.h"
#include "render/video_holder_data.h"

#include <epoxy/gl.h>

#include <cmath>

renderVideoEntity::renderVideoEntity(shaderProgram* program, std::string path)
    : renderBasicEntity(nullptr), program(program), path(std::move(path)),
      handle(std::make_shared<renderVideoEntity*>(this))
{
    name = "VideoRender";
}

// The holder stops its decode thread first; a load completion still queued finds the
// handle gone.
renderVideoEntity::~renderVideoEntity() = default;

// Called from draw until the movie is ready, so it has to be cheap to repeat: an existing holder
// or an earlier failure ends it at once. An empty path counts as a failure.
void renderVideoEntity::initVideo()
{
    if (path.empty())
        failed = true;
    if (failed || holder)
        return;
    tvk::report() << "renderVideoEntity::initVideo() - Trying to load video: " << path;
    holder = std::make_unique<videoHolderData>();
    holder->setEntity(handle);
    holder->loadVideo(path);
}

void renderVideoEntity::videoLoaded(const videoLoadResult& result)
{
    if (!result.playable) {
        failed = true;
        tvk::reportError() << "renderVideoEntity::initVideo() - ERROR! Failed to load the tracks.";
        tvk::reportError() << "renderVideoEntity::initVideo() - " << path << ": " << result.error;
        return;
    }
    // The range is parked here and copied by updateTimeRange during the next draw, while the pixel
    // size is public at once.
    loadedStart = result.rangeStart;
    loadedDuration = result.rangeDuration;
    pixelWidth = result.pixelWidth;
    pixelHeight = result.pixelHeight;
    // Set before the callback runs, so a listener that asks isReady already gets true.
    ready = true;
    pictureArrived();
}

void renderVideoEntity::pictureArrived()
{
    if (onPictureChange)
        onPictureChange();
}

// Overwrites currentTime, so a time set before the range is known is lost. The rangeKnown guard
// keeps later draws from jumping back to the start.
void renderVideoEntity::updateTimeRange()
{
    if (!ready || rangeKnown)
        return;
    rangeStart = loadedStart;
    rangeDuration = loadedDuration;
    currentTime = float(rangeStart);
    rangeKnown = true;
}

void renderVideoEntity::setTimeInRange(float t, float first, float last)
{
    // With a movie range of 2 to 10 s, t = 12 in [0, 10] gives d = 1.2, wrapped to 0.2, so 0.2 * 8
    // + 2 = 3.6 s. Exactly d = 1 is not wrapped and gives the end of the range.
    const float span = last - first;
    float d = span != 0.0f ? (t - first) / span : 0.0f;
    if (d < 0.0f)
        d = 1.0f - std::abs(d - std::floor(d));
    else if (d > 1.0f)
        d = d - std::floor(d);
    currentTime = float(d * rangeDuration + rangeStart);
}

bool renderVideoEntity::hitTest(const b2Vec2& point)
{
    // Half the size plus the margin on either side: a width of 20 with a margin of 0.1 reaches 12
    // units from the centre. The point is turned by -angle, so the test can be made against an
    // upright box.
    const float m = 0.5f + hitMargin;
    const b2Vec2 d = point - position;
    const float c = std::cos(-angle), s = std::sin(-angle);
    const float x = c * d.x - s * d.y, y = c * d.y + s * d.x;
    return std::abs(x) <= width * m && std::abs(y) <= height * m;
}

void renderVideoEntity::releaseDrawResources()
{
    quad.releaseResources();
    texture.reset();
}

// A frame of another size than the texture replaces the texture rather than being
// written into storage of the old size.
void renderVideoEntity::uploadNewestFrame()
{
    movieFrame frame;
    double requested = 0.0;
    // Without a new frame the old texture, pixel size and shownTime stay together, and draw
    // repeats the last picture.
    if (!holder->takeFrame(frame, requested) || frame.argb.empty())
        return;
    if (!texture || texture->width != frame.width || texture->height != frame.height) {
        // Rows from the top: the first row (v 0) at the quad's top edge.
        texture = std::make_unique<textureObject>(frame.argb.data(), frame.width, frame.height, true,
                                                  kTextureFormatRGBA8, 0.0f, 1.0f, 1.0f, 0.0f);
    } else {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture->glName);
        // Unpack settings belong to the whole context. The frame's rows are tightly packed, and a
        // row length left by other code would make GL read them with the wrong stride, so both
        // values are set for the upload and put back afterwards.
        GLint alignment = 4, rowLength = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.argb.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    }
    pixelWidth = frame.width;
    pixelHeight = frame.height;
    // The time asked for, not the frame's own time, so that isFrameCurrent can compare it exactly
    // with currentTime.
    shownTime = requested;
}

void renderVideoEntity::draw()
{
    quad.resources = manager->resources.get();
    if (!ready) {
        initVideo();
        return;
    }
    updateTimeRange();
    if (!rangeKnown || alpha <= 0.0f)
        return;
    // Asked for before the upload; the frame taken next may still answer an earlier request.
    holder->requestFrame(double(currentTime));
    uploadNewestFrame();
    // Until the first frame is decoded there is nothing to show.
    if (!texture)
        return;

    const float c = std::cos(angle), s = std::sin(angle);
    const float hw = width / 2.0f, hh = height / 2.0f;
    // Corners around the origin, turned by angle first and then moved to position, so the quad
    // turns about its centre.
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    float positions[12];
    for (int i = 0; i < 4; ++i) {
        positions[i * 3] = corners[i][0] * c - corners[i][1] * s + position.x;
        positions[i * 3 + 1] = corners[i][0] * s + corners[i][1] * c + position.y;
        positions[i * 3 + 2] = 0.0f;
    }
    quad.setProgramAndTextures(program, texture.get(), nullptr, nullptr, nullptr, true);
    quad.draw(mvpMatrix, positions, 1.0f, 1.0f, 1.0f, alpha);
}
