#pragma once

// The video post-process tool: the open character, posed by the main canvas's animation,
// rendered off screen through a chain of image filters with optional 2D lighting, shown in
// the tool's view with a crop rectangle and a reference picture over it, and recorded over a
// frame range (with motion blur when asked) into frames the host encodes as PNG images, a GIF
// or a movie.
//
// The host view (app/export/video_post_process_window.h) creates the module once its GL
// context exists, drives renderFrame and feeds it events, all on the main thread under its
// draw lock. moduleLock guards every frame and is taken before the base's renderLock.
// The host's encode thread shares only the helper's three flags with the module.

#include "widgets/qv_base_process_module.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class renderBasicTextureEntity;
class singleBounceValue;
struct renderShaderLightingMat;

namespace nanogui {
class Button;
class ListBox;
class Slider;
class TextBox;
} // namespace nanogui

class VideoSaveDialog;
class VideoRefImageDialog;
class VideoEncodeProgress;

// Recording and file-panel services of the host.
class QVVideoOutputHelper {
public:
    virtual ~QVVideoOutputHelper() = default;

    // Written by the encode thread, read by the module once per frame; atomics so that
    // neither side reads a value half-written.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> done{false};
    std::atomic<int> progress{0};
    // Set by the encode thread before done when the writer gave up.
    std::string failure;
    std::string outputPath;

    virtual void clearOutput() = 0;
    // Encodes the recorded frames into the chosen output, asynchronously.
    virtual void startEncode() = 0;
    virtual void freeFrames() = 0;
    // width × height RGBA, rows from the bottom; copied.
    virtual void addFrame(int width, int height, const std::uint8_t* pixels) = 0;
    // Asks for the output location of that kind (0 a folder, 1 a GIF, 2 a movie).
    virtual void showFileDialog(const std::string& text, int outputKind) = 0;
    virtual void showRefFileDialog() = 0;
};

class QVVideoLightingHelper {
public:
    virtual ~QVVideoLightingHelper() = default;
    // Asks for a picture and puts its path into the field.
    virtual void showLightingFileDialog(nanogui::TextBox* field) = 0;
};

class QVVideoProcessModule : public QVBaseProcessModule {
public:
    enum outputKinds : int { kImages = 0, kGif = 1, kMovie = 2 };
    // A crop rectangle is outlined (and offered to the crop dialog) from this size on.
    static constexpr int kMinOutlinedCrop = 11;

    QVVideoProcessModule();
    ~QVVideoProcessModule() override;

    void initUI() override;
    // x from a wheel step: 1 keeps the zoom; the zoom speed slider scales the step.
    void zoom(float x) override;
    // The character mirrors the host's entity; its lighting survives the rebuild.
    void rebuildCharacterEntity() override;
    // One frame of the view (w × h points) at the timeline's time t.
    void renderFrame(int width, int height, float time);

    // Crop gestures for pointer input the screen did not take; y counts from the view's top.
    void cropMouseDown(int x, int y);
    void cropMouseDrag(int x, int y, bool dragging, bool square);

    void setOutputPath(const std::string& path);
    void setReferenceImageField(const std::string& path);
    void setLightingMapPaths(const std::string& normal, const std::string& ambient, const std::string& specular);
    // The output size of a w × h frame through the crop rectangle.
    std::pair<int, int> computeOutputSize(int width, int height) const;
    // Nudges the crop rectangle until the output has the target size (at most 100 rounds).
    void fitCropToOutputSize();
    // Idle to recording from start to end by timeDelta; the progress window opens next frame.
    void startRecording(float start, float end, float delta);

    void addPixelArtFilter();
    void addBrightnessContrastFilter();
    void addShimmerFilter();
    void addOutlineFilter();
    void removeSelectedFilter();
    void refreshFilterList();
    void loadLightingMaps(const std::string& normal, const std::string& ambient, const std::string& specular);
    void updateLightIcon();
    // The lit drawing settings of the character, or null before it exists.
    renderShaderLightingMat* lighting() const;
    // The progress window has closed: the module forgets it.
    void progressClosed(VideoEncodeProgress* window);

    // The frame cropped by the crop rectangle: W × H RGBA rows from the bottom in, cw × ch out
    // (empty when the rectangle falls off the frame's left or top or is larger than it).
    std::vector<std::uint8_t> cropFrame(const std::uint8_t* pixels, int width, int height, int& cropWidthOut,
                                        int& cropHeightOut) const;

    nanogui::ListBox* filterList = nullptr;
    nanogui::Slider* zoomSpeedSlider = nullptr;
    nanogui::Button* cropButton = nullptr;
    nanogui::Button* lightingButton = nullptr;
    nanogui::Button* exportButton = nullptr;
    textureObject* distortionTexture = nullptr;
    QVVideoOutputHelper* outputHelper = nullptr;
    QVVideoLightingHelper* lightingHelper = nullptr;
    float recordEnd = 0.0f;
    float recordTime = 0.0f;
    bool recording = false;
    bool encoding = false;
    bool cancelRequested = false;
    bool motionBlur = false;
    int motionBlurSamples = 20;
    int motionBlurStrength = 6;
    float resolutionScale = 0.5f;
    bool resolutionDirty = true;
    int outputKind = kImages;
    VideoSaveDialog* saveDialog = nullptr;
    VideoRefImageDialog* refImageDialog = nullptr;
    VideoEncodeProgress* progressDialog = nullptr;
    int progressDelay = 0;
    int progressPercent = 0;
    int cropX = 0, cropY = 0;
    int cropWidth = -1, cropHeight = -1;
    int cropTargetWidth = 0, cropTargetHeight = 0;
    int grabX = 0, grabY = 0;
    int outputWidth = 0, outputHeight = 0;
    bool drawingCrop = false, movingCrop = false;
    std::shared_ptr<singleBounceValue> cropPulse;
    std::shared_ptr<singleBounceValue> lightPulse;
    int refImageHandle = 0;
    std::string refImagePath;
    bool refImageChanged = false;
    float timeDelta = 1.0f;
    std::mutex moduleLock;
    std::string normalMapPath, ambientMapPath, specularMapPath;
    bool lightingMapsChanged = false;
    std::shared_ptr<textureObject> normalMap, ambientMap, specularMap;
    renderBasicTextureEntity* lightIcon = nullptr;
    // Frames handed to the host in the recording under way.
    int recordedFrames = 0;

private:
    void createFilterWindow();
    void recordStep(int width, int height);
    void drawOverlay(int width, int height);
    void drawReferenceImage(int width, int height);
    void updateProgressWindow();
    // The crop rectangle with positive sides, as outlined.
    void outlinedCrop(int& x, int& y, int& w, int& h) const;
    shaderProgram* findProgram(const char* name) const;
    // Lighting kept from the character before the last rebuild.
    std::unique_ptr<renderShaderLightingMat> keptLighting;
};
