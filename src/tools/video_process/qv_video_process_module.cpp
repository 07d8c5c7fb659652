/*
 * Runs the video tool: it shows the character through a chain of offscreen filters, lets a crop
 * and lighting maps be set, and records frames for an output helper to encode. Dialogs and the
 * host mostly leave values and flags on the module, and renderFrame picks them up at the start of
 * a frame before drawing the scene, the overlay and the widgets. While recording, each frame drawn
 * advances the animation by a fixed time step and hands its pixels, cropped if need be, to the
 * helper; the progress window then follows the encoding until the helper reports it done. The crop
 * is kept in view points and converted to output pixels through the rectangle in which the picture
 * is displayed.
 */
#include "tools/video_process/qv_video_process_module.h"

#include "document/engine_values.h"
#include "document/project_logger.h"
#include "foundation/single_bounce_value.h"
#include "render/basic_game.h"
#include "render/entity_lighting.h"
#include "render/gl_host.h"
#include "render/plain_texture.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "render/render_offscreen_filter.h"
#include "render/render_offscreen_object.h"
#include "render/render_pose_mesh_entity.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "tools/video_process/video_process_dialogs.h"
#include "widgets/button.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox.h"
#include "widgets/screenx.h"
#include "widgets/slider.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kVideoLabelFont = 20;
constexpr int kVideoButtonFont = 23;
constexpr int kLightIconTag = 2;

nanogui::Widget* videoToolRow(nanogui::Widget* parent)
{
    auto* row = new nanogui::Widget(parent);
    row->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 10, 15));
    return row;
}

nanogui::Button* videoToolButton(nanogui::Widget* parent, const std::string& caption, int icon,
                                 const std::string& tooltip, std::function<void()> action)
{
    auto* button = new nanogui::Button(parent, caption, icon);
    button->setFontSize(kVideoButtonFont);
    if (!tooltip.empty()) button->setTooltip(tooltip);
    button->setCallback(std::move(action));
    return button;
}

// Gives an empty pointer when the picture cannot be loaded, which leaves that map unset on the
// character. The path is kept as the texture's name.
std::shared_ptr<textureObject> loadLightingMap(const std::string& path)
{
    std::unique_ptr<textureObject> picture = AppSideUtil::loadPlainTexture(path);
    if (picture) picture->name = path;
    return std::shared_ptr<textureObject>(std::move(picture));
}

// 201 becomes 202, while 202 stays as it is.
int raisedToEven(int side)
{
    return side % 2 ? side + 1 : side;
}

} // namespace

QVVideoProcessModule::QVVideoProcessModule()
    : cropPulse(std::make_shared<singleBounceValue>(0.0f, 1.0f, 0.01f)),
      lightPulse(std::make_shared<singleBounceValue>(0.25f, 1.0f, 0.01f))
{
}

QVVideoProcessModule::~QVVideoProcessModule()
{
    // The image belongs to the NanoVG context, so it has to be deleted while that context still
    // exists.
    if (refImageHandle && nvgContext) nvgDeleteImage(nvgContext, refImageHandle);
    // The character refers to the maps; it goes with the render manager after them, unused.
    if (renderShaderLightingMat* lit = lighting()) {
        lit->normalTexture = lit->ambientTexture = lit->specularTexture = nullptr;
    }
}

// Null until the render manager exists, so callers must cope with a missing program.
shaderProgram* QVVideoProcessModule::findProgram(const char* name) const
{
    return renderMgr ? renderMgr->shaders->findProgram(name) : nullptr;
}

// Points into the current character entity, or is null without one. Fetch it again after
// rebuildCharacterEntity instead of holding on to it.
renderShaderLightingMat* QVVideoProcessModule::lighting() const
{
    return characterEntity ? characterEntity->getLightingSettings() : nullptr;
}

// The screen must be initialized before windows are put on it, and the layout is computed last,
// when all the widgets are there to be measured.
void QVVideoProcessModule::initUI()
{
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createFilterWindow();
    screen->performLayout();
}

// Widgets are created with their parent, which owns them; the members are plain pointers used
// later to read or change them. The group layout stacks its children in the order of creation, so
// moving a block here moves it on screen.
void QVVideoProcessModule::createFilterWindow()
{
    auto* window = new nanogui::Window(screen.get(), "Video Process");
    window->setPosition(nanogui::Vector2i(0, 0));
    window->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));

    new nanogui::Label(window, "Filter List", "sans-bold");
    filterList = new nanogui::ListBox(window, "Filter List", "sans");
    filterList->setFixedSize(nanogui::Vector2i(160, 125));
    // Smaller than the labels: "Brightness/Contrast" must fit the list's fixed width on one line.
    filterList->setFontSize(16);

    new nanogui::Label(window, "Actions:", "sans", kVideoLabelFont);
    nanogui::Widget* actions = videoToolRow(window);
    videoToolButton(actions, "", 0x2295, "Add", [this] { new VideoFilterPicker(screen.get(), this); });
    videoToolButton(actions, "", 0x2296, "Remove", [this] { removeSelectedFilter(); });
    videoToolButton(actions, "", 0x2692, "Configure", [this] {
        // Configuring needs a selected filter; without one the button does nothing.
        if (filterList->getSelectedIndex() >= 0) new VideoFilterConfig(screen.get(), this);
    });

    new nanogui::Label(window, "Options:", "sans", kVideoLabelFont);
    auto* kinds = new nanogui::ComboBox(window, {"Images", "Gif", "Movie"});
    kinds->setFontSize(kVideoLabelFont);
    // The index follows the order of the captions: 0 for images, 1 for a GIF, 2 for a movie.
    kinds->setCallback([this](int index) { outputKind = index; });
    nanogui::Widget* options = videoToolRow(window);
    lightingButton = videoToolButton(options, "", 0x1F4A1, "3D Lighting",
                                     [this] { new VideoLightingDialog(screen.get(), this); });
    // This dialog and the save dialog are remembered because the host later fills in their path
    // fields, through setReferenceImageField and setOutputPath.
    videoToolButton(options, "", 0x1F304, "Reference Image",
                    [this] { refImageDialog = new VideoRefImageDialog(screen.get(), this); });
    cropButton = videoToolButton(options, "", 0xE744, "Crop Image",
                                 [this] { new VideoSetCropDialog(screen.get(), this); });
    // drawOverlay turns the button on and off every frame, according to the size of the crop.
    cropButton->setEnabled(false);
    videoToolButton(options, "", 0x1F4BB, "Set Resolution",
                    [this] { new VideoResSet(screen.get(), this, resolutionScale); });
    exportButton = videoToolButton(window, "Export", 0xE715, "",
                                   [this] { saveDialog = new VideoSaveDialog(screen.get(), this); });

    nanogui::Widget* zoomRow = videoToolRow(window);
    new nanogui::Label(zoomRow, "Zoom Speed:", "sans", kVideoLabelFont);
    zoomSpeedSlider = new nanogui::Slider(zoomRow);
    zoomSpeedSlider->setValue(0.5f);
}

// Scales the step's distance from 1 by the slider: at 0 the step passes unchanged, and at the
// initial 0.5 it is multiplied by 6, so 1.1 becomes 1.6 and 0.9 becomes 0.4.
void QVVideoProcessModule::zoom(float x)
{
    const float s = zoomSpeedSlider ? zoomSpeedSlider->value() : 0.5f;
    const float f = 1.0f / ((x - 1.0f) * (s * 10.0f + 1.0f) + 1.0f);
    // The base divides its zoom by the factor it is given.
    QVBaseProcessModule::zoom(1.0f / f);
}

void QVVideoProcessModule::rebuildCharacterEntity()
{
    // The settings are copied before the base class rebuilds the entity, because they live in the
    // old one. If there is no entity now, the copy from an earlier rebuild is used, and the
    // defaults if there was none.
    if (renderShaderLightingMat* before = lighting()) keptLighting = std::make_unique<renderShaderLightingMat>(*before);
    QVBaseProcessModule::rebuildCharacterEntity();
    *lighting() = keptLighting ? *keptLighting : defaultEntityLighting();
}

// ---- Frames ----

void QVVideoProcessModule::renderFrame(int width, int height, float time)
{
    // The module lock is held for the whole frame and the render lock is taken inside it for short
    // stretches. Code that needs both must take them in this order to avoid a deadlock.
    std::lock_guard<std::mutex> hold(moduleLock);
    // Applied before anything is drawn, so a recording that has just started gets its first frame
    // at the requested resolution.
    if (resolutionDirty) {
        std::lock_guard<std::mutex> base(renderLock);
        setResolutionScale(resolutionScale);
        resolutionDirty = false;
    }
    // Must come before updateLightIcon, which shows the icon only if a normal map is loaded. The
    // flag is cleared first, so a map that fails to load is not tried again each frame.
    if (lightingMapsChanged) {
        lightingMapsChanged = false;
        loadLightingMaps(normalMapPath, ambientMapPath, specularMapPath);
    }
    updateLightIcon();
    if (recording)
        recordStep(width, height);
    else
        render(width, height, true, time);
    drawOverlay(width, height);
    updateProgressWindow();
    drawUI(width, height, time);
}

// Records one frame for each frame drawn. The animation time comes from recordTime, not from the
// clock, so a slow machine takes longer but records the same times.
void QVVideoProcessModule::recordStep(int width, int height)
{
    if (cancelRequested) {
        recording = false;
        if (outputHelper) outputHelper->done = true;
    }
    const std::shared_ptr<spdlog::logger> log = engine_state::createProjectLogger(engine_state::getProjectPath());
    log->info("Video Post Process Record: Starting update with ViewPort Width: {} and ViewPort Height: {}", width,
              height);
    log->info("Video Post Process Record: Time is: {}", recordTime);

    if (motionBlur) {
        // The render lock is held for the blur passes and the restoring of the view, and released
        // before the pixels are read.
        std::lock_guard<std::mutex> base(renderLock);
        renderMotionBlur(width, height, motionBlurSamples, motionBlurStrength, recordTime, timeDelta);
        // The pass draws nothing into the view; the overlay and the widgets need it whole.
        tvk::gl::bindHostFramebuffer();
        tvk::gl::setViewport(0, 0, width, height);
        const auto& [r, g, b, a] = clearColor;
        tvk::gl::clearColorAndDepth(r, g, b, a);
    } else {
        render(width, height, true, recordTime);
    }

    if (outputHelper && offscreen) {
        log->info("Video Post Process Record: Starting to Read Input Sample...");
        const std::vector<std::uint8_t>& frame = offscreen->readPixels(motionBlur);
        const int frameWidth = offscreen->getOutputWidth(), frameHeight = offscreen->getOutputHeight();
        log->info("Video Post Process Record: Done Reading Input Sample.");

        std::vector<std::uint8_t> cropped;
        int croppedWidth = 0, croppedHeight = 0;
        if (std::abs(cropWidth) >= kMinOutlinedCrop && std::abs(cropHeight) >= 1) {
            log->info("Video Post Process Record: Starting to crop: Width: {} Height: {}", 0, 0);
            cropped = cropFrame(frame.data(), frameWidth, frameHeight, croppedWidth, croppedHeight);
            log->info("Video Post Process Record: Finished to crop: Width: {} Height: {}", croppedWidth,
                      croppedHeight);
        }
        log->info("Video Post Process Record: Now Creating New Output Sample");
        // The buffer is empty when there is no crop or when cropFrame rejected it; the whole frame
        // is then recorded.
        if (!cropped.empty())
            outputHelper->addFrame(croppedWidth, croppedHeight, cropped.data());
        else
            outputHelper->addFrame(frameWidth, frameHeight, frame.data());
        ++recordedFrames;
        log->info("Video Post Process Record: Done Creating New Output Sample");
    }

    recordTime += timeDelta;
    // The end time itself is included: from 0 to 1 in steps of 0.25, frames are taken at 0, 0.25,
    // 0.5, 0.75 and 1, and the next time, 1.25, stops the recording. Encoding starts here, and
    // updateProgressWindow follows it from then on.
    if (recordTime > recordEnd) {
        if (outputHelper) outputHelper->startEncode();
        recording = false;
        encoding = true;
    }
    log->info("Video Post Process Record: Done update with ViewPort Width: {} and ViewPort Height: {}", width,
              height);
}

// Only prepares the state; the frames are taken by the renderFrame calls that follow. The sign of
// delta is dropped, but it must not be zero, since recordTime passes recordEnd only by adding it.
void QVVideoProcessModule::startRecording(float start, float end, float delta)
{
    {
        std::lock_guard<std::mutex> base(renderLock);
        // Makes the next frame apply the resolution scale again before it records.
        resolutionDirty = true;
    }
    timeDelta = std::fabs(delta);
    recordEnd = end;
    recordTime = start;
    recording = true;
    cancelRequested = false;
    recordedFrames = 0;
    if (outputHelper) {
        // The helper is reused between recordings, so the results of the last one are cleared; a
        // leftover done flag would end the new encoding at once.
        outputHelper->stopRequested = false;
        outputHelper->done = false;
        outputHelper->progress = 0;
        outputHelper->failure.clear();
        outputHelper->clearOutput();
        // Makes the next updateProgressWindow open the progress window, so that it is created
        // during a frame and not here.
        progressDelay = 1;
    }
}

// Runs once a frame and goes through three stages: opening the window when the countdown reaches
// zero, counting frames while recording, and showing the helper's progress while encoding.
void QVVideoProcessModule::updateProgressWindow()
{
    if (progressDelay > 0 && --progressDelay == 0) {
        progressDialog = new VideoEncodeProgress(screen.get(), this);
        progressPercent = 0;
    }
    if (encoding && outputHelper) {
        progressPercent = outputHelper->progress;
        if (progressDialog) progressDialog->showEncoding(progressPercent);
        if (outputHelper->done) {
            if (progressDialog) {
                // The member is cleared before the window is told to finish, so nothing reached
                // from finishDialog can find it through the module.
                VideoEncodeProgress* open = progressDialog;
                progressDialog = nullptr;
                open->finishDialog();
            }
            encoding = false;
            if (!outputHelper->failure.empty()) showMessage("Cannot Export", outputHelper->failure);
            // The frames are kept until the helper reports that it is done, because the encoding
            // works from them.
            outputHelper->freeFrames();
        }
    } else if (recording && progressDialog) {
        progressDialog->countFrame();
    }
}

// The comparison keeps a late notice from an earlier window from dropping the pointer to a newer
// one.
void QVVideoProcessModule::progressClosed(VideoEncodeProgress* window)
{
    if (progressDialog == window) progressDialog = nullptr;
}

// ---- Overlay ----

void QVVideoProcessModule::outlinedCrop(int& x, int& y, int& w, int& h) const
{
    x = cropWidth < 0 ? cropX + cropWidth : cropX;
    y = cropHeight < 0 ? cropY + cropHeight : cropY;
    w = std::abs(cropWidth);
    h = std::abs(cropHeight);
}

// Draws in view points on top of the finished scene. It also keeps the crop button and the stored
// output size up to date, so skipping it would leave both stale.
void QVVideoProcessModule::drawOverlay(int width, int height)
{
    if (!nvgContext) return;
    NVGcontext* vg = nvgContext;
    nvgBeginFrame(vg, float(width), float(height), float(width) / float(std::max(1, height)));
    nvgSave(vg);

    if (std::abs(cropWidth) >= kMinOutlinedCrop && std::abs(cropHeight) >= kMinOutlinedCrop) {
        if (cropButton) cropButton->setEnabled(true);
        cropPulse->step();
        const float v = cropPulse->getValue();
        int x, y, w, h;
        outlinedCrop(x, y, w, h);
        nvgBeginPath(vg);
        nvgRect(vg, float(x), float(y), float(w), float(h));
        // Blue goes only up to 155 while red and green reach 255, so the outline pulses towards a
        // pale yellow.
        nvgStrokeColor(vg, nvgRGBA((unsigned char)(v * 255.0f), (unsigned char)(v * 255.0f),
                                   (unsigned char)(v * 155.0f), 255));
        nvgStrokeWidth(vg, 3.0f);
        nvgStroke(vg);
    } else if (cropButton) {
        cropButton->setEnabled(false);
    }

    nvgFontFace(vg, "sans-bold");
    nvgFontSize(vg, 25.0f);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
    std::tie(outputWidth, outputHeight) = computeOutputSize(offscreenWidth, offscreenHeight);
    std::string text = "Resolution: " + std::to_string(outputWidth) + " X " + std::to_string(outputHeight);
    if (lightIcon && lightIcon->visible) text += " (ALT+ RIGHT DRAG to move Light)";
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    nvgText(vg, float(width) * 0.5f, float(height) - 40.0f, text.c_str(), nullptr);

    drawReferenceImage(width, height);
    nvgRestore(vg);
    nvgEndFrame(vg);
}

// Draws the picture centred in the view, at the scale at which the scene is displayed: an image
// 960 wide over a 1920 wide offscreen shown 800 wide is drawn 400 wide.
void QVVideoProcessModule::drawReferenceImage(int width, int height)
{
    NVGcontext* vg = nvgContext;
    // The image is created here, where the NanoVG context is at hand, after the old one is
    // deleted. An empty path just removes it.
    if (refImageChanged) {
        if (refImageHandle) nvgDeleteImage(vg, refImageHandle);
        refImageHandle = refImagePath.empty() ? 0 : nvgCreateImage(vg, refImagePath.c_str(), 0);
        refImageChanged = false;
    }
    if (!refImageHandle || offscreenWidth <= 0 || offscreenHeight <= 0) return;
    int iw = 0, ih = 0;
    nvgImageSize(vg, refImageHandle, &iw, &ih);
    const float pw = displayRect.second.x, ph = displayRect.second.y;
    const int dw = int(float(iw) / float(offscreenWidth) * pw), dh = int(float(ih) / float(offscreenHeight) * ph);
    const float x = (float(width) - float(dw)) * 0.5f, y = (float(height) - float(dh)) * 0.5f;
    // Swings between 0.3 and 0.5, so the scene stays visible through the picture.
    const float alpha = std::fabs(std::sin(frameCounter * 0.025f)) * 0.2f + 0.3f;
    nvgBeginPath(vg);
    nvgRect(vg, x, y, float(dw), float(dh));
    nvgFillPaint(vg, nvgImagePattern(vg, x, y, float(dw), float(dh), 0.0f, refImageHandle, alpha));
    nvgFill(vg);
}

// ---- Crop ----

std::pair<int, int> QVVideoProcessModule::computeOutputSize(int width, int height) const
{
    const float pw = displayRect.second.x, ph = displayRect.second.y;
    if (cropWidth <= 0 || cropHeight <= 0 || pw <= 0.0f || ph <= 0.0f) return {width, height};
    return {raisedToEven(int(float(width) * float(cropWidth) / pw)),
            raisedToEven(int(float(height) * float(cropHeight) / ph))};
}

// Searches for a crop that gives the target size, moving each side by one view point a round. At
// two output pixels per view point, a width of 100 gives 200 and reaches a target of 210 after
// five rounds. Rounding means some targets, such as odd ones, cannot be hit; the limit of 100
// rounds ends the search there.
void QVVideoProcessModule::fitCropToOutputSize()
{
    std::tie(outputWidth, outputHeight) = computeOutputSize(offscreenWidth, offscreenHeight);
    for (int round = 0; round < 100; ++round) {
        if (outputWidth == cropTargetWidth && outputHeight == cropTargetHeight) break;
        if (outputWidth != cropTargetWidth) cropWidth += outputWidth < cropTargetWidth ? 1 : -1;
        if (outputHeight != cropTargetHeight) cropHeight += outputHeight < cropTargetHeight ? 1 : -1;
        std::tie(outputWidth, outputHeight) = computeOutputSize(offscreenWidth, offscreenHeight);
    }
}

// Cuts the crop out of a four-byte-per-pixel frame. Returns an empty buffer and zero sizes when
// the crop is larger than the frame, or starts left of it or above it.
std::vector<std::uint8_t> QVVideoProcessModule::cropFrame(const std::uint8_t* pixels, int width, int height,
                                                          int& cropWidthOut, int& cropHeightOut) const
{
    cropWidthOut = cropHeightOut = 0;
    const float px = displayRect.first.x, py = displayRect.first.y;
    const float pw = displayRect.second.x, ph = displayRect.second.y;
    if (pw <= 0.0f || ph <= 0.0f || width <= 0 || height <= 0) return {};
    int x, y, w, h;
    outlinedCrop(x, y, w, h);
    // Computed as computeOutputSize does, so the label and the frames agree to the pixel.
    int ch = int(float(height) * float(h) / ph), cw = int(float(width) * float(w) / pw);
    // Tested before rounding to even, so a crop of the whole of an odd-sized frame is accepted:
    // 101 rows become 102, the extra one staying transparent.
    if (ch > height || cw > width) return {};
    // The crop is relative to the view, so the corner of the displayed picture is subtracted
    // before scaling.
    const int ox = int((float(x) - px) / pw * float(width)), oy = int((float(y) - py) / ph * float(height));
    if (ox < 0 || oy < 0) return {};
    cw = raisedToEven(cw);
    ch = raisedToEven(ch);
    if (cw <= 0 || ch <= 0) return {};
    // What reaches past the frame's right or bottom edge stays transparent.
    std::vector<std::uint8_t> out(std::size_t(cw) * std::size_t(ch) * 4, 0);
    for (int j = 0; j < ch; ++j) {
        // The crop counts rows from the top, but the frame stores its bottom row first, and the
        // result keeps that order. With a height of 100, oy of 10 and ch of 20, the first pass
        // copies row 89 to row 19 and the last copies row 70 to row 0.
        const int sy = height - 1 - oy - j;
        if (sy < 0) break;
        for (int i = 0; i < cw; ++i) {
            const int sx = ox + i;
            if (sx >= width) break;
            const std::uint8_t* from = pixels + (std::size_t(sy) * width + sx) * 4;
            std::uint8_t* to = out.data() + (std::size_t(ch - 1 - j) * cw + i) * 4;
            std::copy(from, from + 4, to);
        }
    }
    cropWidthOut = cw;
    cropHeightOut = ch;
    return out;
}

// A press inside the present crop, edges included, grabs it for moving; one elsewhere drops it and
// starts a new one at the pointer.
void QVVideoProcessModule::cropMouseDown(int x, int y)
{
    int left, top, w, h;
    outlinedCrop(left, top, w, h);
    if (x >= left && x <= left + w && y >= top && y <= top + h) {
        movingCrop = true;
        grabX = x;
        grabY = y;
        return;
    }
    cropX = x;
    cropY = y;
    cropWidth = cropHeight = 0;
    drawingCrop = true;
}

// Called with dragging true while the button is held and false on release. With square set, the
// height follows the horizontal distance, its sign included.
void QVVideoProcessModule::cropMouseDrag(int x, int y, bool dragging, bool square)
{
    const int dx = x - cropX;
    const int dy = square ? dx : y - cropY;
    if (!dragging && !movingCrop) {
        // On release, a new crop must measure more than 100 view points both ways or it is
        // discarded, so a plain click clears the crop. Moving an existing crop skips this test.
        if (std::abs(dx) <= 100 || std::abs(dy) <= 100) {
            cropWidth = cropHeight = 0;
            drawingCrop = false;
            return;
        }
    }
    if (movingCrop) {
        // Moves by the distance since the last event, so the grab point has to follow the pointer.
        cropX += x - grabX;
        cropY += y - grabY;
        grabX = x;
        grabY = y;
        if (!dragging) drawingCrop = movingCrop = false;
    } else if (drawingCrop) {
        cropWidth = dx;
        cropHeight = dy;
        if (!dragging) {
            drawingCrop = false;
            // On release the corner is moved so that the stored size is positive, as
            // computeOutputSize requires. The top is worked out from the height, not from y,
            // because a square's height does not follow the pointer: pressed at (400, 300) and
            // released at x = 250, it ends up at (250, 150), 150 on each side.
            if (cropWidth < 0) {
                cropX = x;
                cropWidth = -cropWidth;
            }
            if (cropHeight < 0) {
                cropY += cropHeight;
                cropHeight = -cropHeight;
            }
        }
    }
}

// ---- Paths set by the host ----

void QVVideoProcessModule::setOutputPath(const std::string& path)
{
    std::lock_guard<std::mutex> base(renderLock);
    if (!saveDialog || !outputHelper) return;
    saveDialog->pathField->setValue(path);
    outputHelper->outputPath = path;
}

void QVVideoProcessModule::setReferenceImageField(const std::string& path)
{
    std::lock_guard<std::mutex> base(renderLock);
    if (!refImageDialog || !outputHelper) return;
    refImageDialog->pathField->setValue(path);
}

// Stores the paths and leaves the loading to the next renderFrame. An empty path removes that map.
void QVVideoProcessModule::setLightingMapPaths(const std::string& normal, const std::string& ambient,
                                               const std::string& specular)
{
    normalMapPath = normal;
    ambientMapPath = ambient;
    specularMapPath = specular;
    lightingMapsChanged = true;
}

// ---- Filter chain ----

void QVVideoProcessModule::addPixelArtFilter()
{
    std::lock_guard<std::mutex> base(renderLock);
    if (!offscreen) return;
    offscreen->addFilter(std::make_shared<renderOffScreenFilter::pixelArtFilter>(
        findProgram("PixelArt Texture Program"), "Pixel Art"));
    refreshFilterList();
}

void QVVideoProcessModule::addBrightnessContrastFilter()
{
    std::lock_guard<std::mutex> base(renderLock);
    if (!offscreen) return;
    offscreen->addFilter(std::make_shared<renderOffScreenFilter::brightnessContrastFilter>(
        findProgram("Brightness Texture Program"), "Brightness/Contrast"));
    refreshFilterList();
}

void QVVideoProcessModule::addShimmerFilter()
{
    std::lock_guard<std::mutex> base(renderLock);
    if (!offscreen) return;
    // Unlike the other filters, this one also needs the distortion texture.
    offscreen->addFilter(std::make_shared<renderOffScreenFilter::heathazeFilter>(
        findProgram("Heathaze Texture Program"), "Shimmer", distortionTexture));
    refreshFilterList();
}

void QVVideoProcessModule::addOutlineFilter()
{
    std::lock_guard<std::mutex> base(renderLock);
    if (!offscreen) return;
    // The size now; a later change of resolution leaves it.
    offscreen->addFilter(std::make_shared<renderOffScreenFilter::outlineFilter>(
        findProgram("Outline Texture Program"), "Outline", float(offscreen->getWidth()),
        float(offscreen->getHeight())));
    refreshFilterList();
}

void QVVideoProcessModule::removeSelectedFilter()
{
    // The list row serves as the filter's index, which holds because refreshFilterList adds the
    // names in chain order. Any change to the chain must therefore refresh the list.
    const int row = filterList ? filterList->getSelectedIndex() : -1;
    if (row < 0) return;
    std::lock_guard<std::mutex> base(renderLock);
    if (!offscreen) return;
    offscreen->removeFilter(row);
    refreshFilterList();
}

void QVVideoProcessModule::refreshFilterList()
{
    if (!filterList) return;
    filterList->clearItems();
    if (!offscreen) return;
    for (const auto& filter : offscreen->getFilters()) filterList->addItem(filter->name);
}

// ---- Lighting ----

void QVVideoProcessModule::loadLightingMaps(const std::string& normal, const std::string& ambient,
                                            const std::string& specular)
{
    renderShaderLightingMat* lit = lighting();
    if (lit) lit->normalTexture = lit->ambientTexture = lit->specularTexture = nullptr;
    normalMap.reset();
    ambientMap.reset();
    specularMap.reset();
    if (!normal.empty()) normalMap = loadLightingMap(normal);
    if (!ambient.empty()) ambientMap = loadLightingMap(ambient);
    if (!specular.empty()) specularMap = loadLightingMap(specular);
    if (!lit) return;
    lit->normalTexture = normalMap.get();
    lit->ambientTexture = ambientMap.get();
    lit->specularTexture = specularMap.get();
    // Set after every load: the lit draws take the ambient and specular maps only when both
    // are there, and the normal-mapped draw otherwise.
    lit->fullMapsEnabled = true;
    lit->normalProgram = findProgram("Standard Program");
    lit->fullProgram = findProgram("Standard Ambient Program");
}

// The icon is created on the first frame that has both the game and the render manager, and tried
// again later if that fails. The render manager takes it over; the module keeps a plain pointer to
// update it.
void QVVideoProcessModule::updateLightIcon()
{
    if (!lightIcon && game && renderMgr) {
        std::unique_ptr<renderBasicTextureEntity> icon = renderBasicTextureEntity::create(
            nullptr, findProgram("Base Texture Program"), game->getGameTexture("lightbulb.png"));
        if (!icon) return;
        icon->tag = kLightIconTag;
        lightIcon = icon.release();
        renderMgr->addEntity(lightIcon, false);
    }
    if (!lightIcon) return;
    lightPulse->step();
    // A thirtieth of the width the camera sees, so the icon keeps its size on screen at any zoom:
    // a view 60 units wide gives an icon of 2 units.
    const float side = (renderMgr->cameraView[2] - renderMgr->cameraView[0]) / 30.0f;
    lightIcon->size = b2Vec2(side, side);
    const renderShaderLightingMat* lit = lighting();
    // Hidden while recording, as it is an entity of the scene and would otherwise appear in the
    // recorded frames.
    lightIcon->visible = lit && lit->lightingEnabled && lit->normalProgram && lit->normalTexture && !recording;
    if (lit) lightIcon->position = b2Vec2(lit->lightPos[0], lit->lightPos[1]);
    lightIcon->opacity = std::clamp(lightPulse->getValue(), 0.0f, 1.0f);
}
