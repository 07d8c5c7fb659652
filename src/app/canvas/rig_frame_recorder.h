#pragma once

// Clip frames recorded for the export windows: start, start + step, … ≤ end rendered off screen,
// one per drawn frame, at four times the size when the GL allows, the longer side size pixels,
// and written as images; framed on the character's bounds over those frames (made square on
// request) or on the canvas's view. The animating canvas owns one and hands it what it needs of
// itself. Main thread, inside the canvas's draw lock with its context current.

#include "app/canvas/frame_recording.h"

#include <box2d/b2_math.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class bodyManager;
class renderManager;
class renderOffScreenObject;
class renderPoseMeshEntity;

// What the recording asks of the canvas.
class rigFrameRecorderHost {
public:
    // The posed character; null without one.
    virtual renderPoseMeshEntity* recordedCharacter() const = 0;
    // A bake runs, is asked for or is to start again: the recording waits for whole caches.
    virtual bool recordWaitsForBake() = 0;
    // The canvas's view in pixels, framed when the recording does not focus on the character.
    virtual std::pair<int32_t, int32_t> recordViewSize() const = 0;
    // What the canvas draws its frames with.
    virtual renderManager& recordRenderer() = 0;
    virtual bodyManager& recordBodies() = 0;
    // The editing decoration leaves the frames while they are recorded, and comes back after.
    virtual void hideDecorationForRecord() = 0;
    virtual void restoreDecorationAfterRecord() = 0;
    // The last image is written.
    virtual void recordRendered() = 0;
    // A frame could not be made or written; the recording has ended.
    virtual void recordingFailed(const std::string& message) = 0;

    virtual ~rigFrameRecorderHost() = default;
};

class rigFrameRecorder {
public:
    explicit rigFrameRecorder(rigFrameRecorderHost& host);
    ~rigFrameRecorder();
    rigFrameRecorder(const rigFrameRecorder&) = delete;
    rigFrameRecorder& operator=(const rigFrameRecorder&) = delete;

    // The decoration hidden; the set-up waits for a bake running or asked for, so the size is
    // known once it is done. A step that never advances counts as 1.
    void start(int32_t size, int32_t startFrame, int32_t endFrame, float frameStep, bool focus, bool mirror,
               bool fixedBox);
    // Ends the recording; the decoration comes back in the next drawn frame.
    void stop() { recording = false; }
    bool isRecording() const { return recording; }
    // Recording, or stopped with its clean-up still to come.
    bool isActive() const { return recording || offscreen; }
    // A drawn frame's step: the set-up, one image, or the clean-up after the recording.
    void update();
    // The off-screen buffer goes, with the canvas's context current.
    void releaseGL();

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    // The framing box's corners in world units.
    std::pair<b2Vec2, b2Vec2> getBox() const { return {box_low, box_high}; }
    // Writes one image read from the frame buffer (rows from the bottom), upright, mirrored
    // left to right when asked; a write error ends the recording and is reported.
    bool addBitmap(const uint8_t* rgba, int32_t imageWidth, int32_t imageHeight);
    const std::vector<std::filesystem::path>& getBitmaps() const { return bitmaps.getFiles(); }
    void freeBitmaps() { bitmaps.removeAll(); }
    // The last error, empty when none.
    const std::string& getError() const { return error; }

private:
    // Once no bake runs: the box over the recorded frames, the size, the off-screen buffer.
    void setUp();
    void renderFrame();
    void cleanUp();
    void fail(const std::string& message);

    rigFrameRecorderHost& host;
    bool recording = false;
    bool mirrored = false;
    bool with_focus = true;
    bool fixed_box = false;
    bool setup_pending = false;
    int32_t size = 0;
    float time = 0.0f;
    float time_step = 1.0f;
    int32_t start_frame = 0;
    int32_t end_frame = 0;
    int32_t width = 0;
    int32_t height = 0;
    b2Vec2 box_low{0.0f, 0.0f};
    b2Vec2 box_high{0.0f, 0.0f};
    std::unique_ptr<renderOffScreenObject> offscreen;
    AppSideUtil::tempRecordBitmaps bitmaps;
    std::string error;
};
