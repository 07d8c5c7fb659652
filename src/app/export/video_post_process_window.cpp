/*
 * Hosts a post-process module in a floating window: it hands the main canvas's character to the
 * module, stores the frames the module records and encodes them to images, a GIF or a movie on a
 * background thread. The module calls two helper objects, which pass the work on to the view; the
 * view answers through the record helper's progress, done, failure and stopRequested fields. A
 * frame runs under two locks, the canvas's and then draw_lock, while panel results and the active
 * flag take draw_lock alone. Nothing is drawn until showOverCanvas has supplied a canvas.
 */
#include "app/export/video_post_process_window.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "foundation/file_util.h"
#include "model/mesh_grid.h"
#include "platform/ui_bridge.h"
#include "platform/report.h"
#include "render/basic_game.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "state/engine_state.h"
#include "video/gif_writer.h"
#include "video/movie_writer.h"
#include "widgets/textbox.h"
#include "state/qt/picker_folders.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <cstdio>

namespace engine_state = tvk::engine_state;

namespace {

// The textures the view gives the module, by the names the module's manager knows them by.
constexpr const char* kVideoCharacterTexture = "video_post_character";
constexpr const char* kVideoAtlasTexture = "video_post_atlas";

// The caller takes over the raw pointer; loadCharacter passes it on to the module's texture
// manager. A picture that fails to load gives null, with nothing to free.
textureObject* loadVideoPicture(const std::string& path, const char* name)
{
    std::unique_ptr<textureObject> picture =
        loadTextureFromFile(path, "", true, false, true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
    if (!picture) return nullptr;
    picture->name = name;
    return picture.release();
}

// The path chosen in a panel of the kind the tool asks for; empty when cancelled.
std::string runVideoPanel(QWidget* parent, const QString& objectName, QFileDialog::FileMode mode, bool save,
                          const QString& filter, const QString& suffix, pickedFile kind)
{
    // exec() runs a nested event loop, so frames can still be drawn while the panel is open.
    // Callers must not hold draw_lock here: such a frame would lock it again on the same thread.
    QFileDialog panel(parent);
    panel.setObjectName(objectName);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    panel.setFileMode(mode);
    if (mode == QFileDialog::Directory) panel.setOption(QFileDialog::ShowDirsOnly);
    if (!filter.isEmpty()) panel.setNameFilter(filter);
    // Qt adds the suffix only to a name typed without one: with "gif", "clip" becomes "clip.gif".
    if (!suffix.isEmpty()) panel.setDefaultSuffix(suffix);
    panel.setDirectory(pickerStartFolder(kind));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    const QString chosen = panel.selectedFiles().front();
    // Reached only by an accepted choice, so a cancelled panel leaves what was remembered for this
    // kind as it was.
    rememberPickedPath(chosen, kind);
    return chosen.toStdString();
}

} // namespace

// ---- Helpers ----

void AppleVideoRecordHelper::clearOutput()
{
    view->freeRecordBitmaps();
}

void AppleVideoRecordHelper::startEncode()
{
    view->startEncodeThread();
}

// Does the same as clearOutput. Both wait for a running encode first, so the call can block until
// the writer has ended.
void AppleVideoRecordHelper::freeFrames()
{
    view->freeRecordBitmaps();
}

void AppleVideoRecordHelper::addFrame(int width, int height, const std::uint8_t* pixels)
{
    view->addRecordBitmap(pixels, width, height);
}

// Queued rather than called, so the panel opens from the event loop after the module's current
// call has returned. Opened directly from within a frame, it would run under draw_lock, which the
// view locks again to store the choice. The view is also the context object: if it is destroyed
// first, Qt drops the call.
void AppleVideoRecordHelper::showFileDialog(const std::string&, int outputKind)
{
    QMetaObject::invokeMethod(view, [v = view, outputKind] { v->showFileDialog(outputKind); }, Qt::QueuedConnection);
}

void AppleVideoRecordHelper::showRefFileDialog()
{
    QMetaObject::invokeMethod(view, [v = view] { v->showRefFileDialog(); }, Qt::QueuedConnection);
}

// The field travels as a plain pointer through the queue and the whole run of the panel, so the
// text box has to outlive both.
void AppleVideoLightingHelper::showLightingFileDialog(nanogui::TextBox* field)
{
    QMetaObject::invokeMethod(view, [v = view, field] { v->showLightingFileDialog(field); }, Qt::QueuedConnection);
}

// ---- View ----

VideoPostProcessRenderView::VideoPostProcessRenderView(QWidget* parent) : moduleHostView(parent)
{
    setObjectName("VideoPostProcessRenderView");
    setActive(false);
}

VideoPostProcessRenderView::~VideoPostProcessRenderView()
{
    // The request comes before the join, so the wait lasts only until the writer next asks
    // shouldStopRecord. The join has to happen here, while the members the thread uses still
    // exist. The helper is null if the module was never created.
    if (record_helper) record_helper->stopRequested = true;
    joinEncodeThread();
}

std::unique_ptr<QVBaseProcessModule> VideoPostProcessRenderView::createModule()
{
    auto module = std::make_unique<QVVideoProcessModule>();
    // The off-screen picture is sized from the screen, so a recording does not depend on how
    // large the tool's window happens to be.
    const QSize screenSize = QWidget::screen() ? QWidget::screen()->size() : QSize(0, 0);
    module->initGL(screenSize.width(), screenSize.height(), true);
    module->distortionTexture = module->game->getGameTexture("heatmap.png");
    // The module gets plain pointers; the view keeps ownership of both helpers, and each helper
    // points back to the view.
    record_helper = std::make_unique<AppleVideoRecordHelper>(this);
    lighting_helper = std::make_unique<AppleVideoLightingHelper>(this);
    module->outputHelper = record_helper.get();
    module->lightingHelper = lighting_helper.get();
    return module;
}

// Taking draw_lock lets a frame in progress finish before the flag changes. The caller must not
// already hold it.
void VideoPostProcessRenderView::setDrawActive(bool flag)
{
    std::lock_guard<std::mutex> hold(draw_lock);
    setActive(flag);
}

void VideoPostProcessRenderView::drawView()
{
    // Without a canvas there is no lock to take, so every frame ends here.
    if (!is_active || !update_lock) return;
    // A frame never waits for the main canvas: a lock held by it (in its own frame, or around
    // a dialog it runs) skips this frame instead of stalling the main thread.
    std::unique_lock<std::mutex> canvas(*update_lock, std::try_to_lock);
    if (!canvas.owns_lock()) return;
    // Both locks stay held to the end of the frame, because the module works from the canvas's own
    // entity, not from a copy made here.
    std::lock_guard<std::mutex> hold(draw_lock);
    prepareOpenGL();
    QVVideoProcessModule* module = getProcessModule();
    if (!module) return;
    // The flag drops even when loadCharacter gives up, so a missing character is not looked for
    // again on each frame but only after the next setCreateAnimPose(true).
    if (create_anim_pose) {
        loadCharacter();
        create_anim_pose = false;
    }
    const glm::vec4 background = engine_state::getGLClearColor();
    module->setBackgroundColor(background.r, background.g, background.b, background.a);
    drawModuleFrame(width(), height());
}

void VideoPostProcessRenderView::drawModuleFrame(int width, int height)
{
    getProcessModule()->renderFrame(width, height, float(engine_state::getCurrentTime()));
}

// Each early return comes before the module is touched, so a failed load leaves the previous
// character in place. The atlas is optional: without its file the module gets null and the
// character is still rebuilt.
void VideoPostProcessRenderView::loadCharacter()
{
    QVVideoProcessModule* module = getProcessModule();
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!grid || !mirror_entity) return;
    textureObject* character = loadVideoPicture(grid->getTextureFilename(true), kVideoCharacterTexture);
    if (!character) return;
    const auto [atlasJson, atlasPng] = tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath());
    textureObject* atlas = fileExists(atlasPng) ? loadVideoPicture(atlasPng, kVideoAtlasTexture) : nullptr;
    // The previous pictures go with the entity that drew them.
    module->characterTexture = character;
    module->atlasTexture = atlas;
    module->sourceEntity = mirror_entity;
    module->rebuildCharacterEntity();
    // Removal follows the rebuild, so the old textures go only once the old entity has been
    // replaced. It also precedes the adding, because old and new share the same names. Both names
    // are removed, so an earlier atlas does not linger when the new character has none.
    for (const char* name : {kVideoCharacterTexture, kVideoAtlasTexture}) module->textureMgr->removeTexture(name);
    module->textureMgr->addTexture(character);
    if (atlas) module->textureMgr->addTexture(atlas);
}

// Qt counts y downwards from the top, while screenToWorld is given y counted from the bottom: in a
// view 600 high, a point at y = 100 is passed as 500.
b2Vec2 VideoPostProcessRenderView::worldAt(const QPointF& point) const
{
    const glm::vec2 world = getProcessModule()->screenToWorld(
        glm::vec2(float(point.x()), float(height()) - float(point.y())), float(width()), float(height()));
    return b2Vec2(world.x, world.y);
}

void VideoPostProcessRenderView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    // Drag and release are not told which button is down, so it is kept here for them.
    right_drag = rightButton;
    if (rightButton) {
        right_drag_world = worldAt(point);
        return;
    }
    getProcessModule()->cropMouseDown(int(point.x()), int(point.y()));
}

void VideoPostProcessRenderView::moduleMouseDragged(const QPointF& point)
{
    QVVideoProcessModule* module = getProcessModule();
    if (right_drag) {
        const b2Vec2 here = worldAt(point);
        // The step runs from the last event's world point to this one and is passed on halved and
        // reversed: 4 units to the right become a pan of -2.
        module->panCamera(-0.5f * (here - right_drag_world));
        right_drag_world = here;
        return;
    }
    const bool square = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    module->cropMouseDrag(int(point.x()), int(point.y()), true, square);
}

void VideoPostProcessRenderView::moduleMouseUp(const QPointF& point)
{
    if (right_drag) {
        right_drag = false;
        return;
    }
    QVVideoProcessModule* module = getProcessModule();
    // Shift is read again at the release, so its state at that moment, not during the drag,
    // decides the final shape. The false below marks this as the closing call of the drag.
    const bool square = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    module->cropMouseDrag(int(point.x()), int(point.y()), false, square);
    module->drawingCrop = false;
}

void VideoPostProcessRenderView::moduleScroll(int amount)
{
    // Small steps zoom finely; a fast flick of more than ten zooms ten times as far.
    const int n = std::abs(amount) <= 10 ? amount : 10 * amount;
    // An amount of 10 gives 10/300 + 1 = 1.033, while 11 counts as 110 and gives 1.367. Zero
    // leaves the zoom alone, and small negative amounts give a factor just below 1.
    getProcessModule()->zoom(float(n) / 300.0f + 1.0f);
}

// ---- Recorded frames and the encode thread ----

void VideoPostProcessRenderView::addRecordBitmap(const std::uint8_t* pixels, int width, int height)
{
    const std::vector<std::uint8_t> upright = AppSideUtil::orientRecordedPixels(pixels, width, height, false);
    std::string error;
    if (!record_bitmaps.add(upright.data(), width, height, error)) {
        tvk::report() << "VideoPostProcessRenderView::addRecordBitmap() - " << error;
        return;
    }
    // Stored only after the frame was accepted, so a failed one does not change the size handed to
    // the writers.
    record_width = width;
    record_height = height;
}

// A thread that has finished its work stays joinable until it is joined here, so isEncoding()
// remains true until then.
void VideoPostProcessRenderView::joinEncodeThread()
{
    if (encode_thread.joinable()) encode_thread.join();
}

void VideoPostProcessRenderView::freeRecordBitmaps()
{
    // The writer reads the files until it ends; a cancelled one stops after its frame.
    joinEncodeThread();
    record_bitmaps.removeAll();
    record_width = record_height = 0;
}

void VideoPostProcessRenderView::startEncodeThread()
{
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first, even if its work is long done.
    joinEncodeThread();
    QVVideoProcessModule* module = getProcessModule();
    AppleVideoRecordHelper* helper = record_helper.get();
    const recordFrameList frames = record_bitmaps.getFiles();
    if (frames.empty()) {
        helper->stopRequested = true;
        // Said rather than left waiting: the progress window closes with the reason.
        recordFailed("Nothing was recorded.");
        return;
    }
    // The thread gets its own copies of the frame list, size, kind and path, so it does not read
    // these members while the main thread may change them. It still calls back into this view,
    // which therefore has to outlive it. Without a module the kind falls back to images.
    const int width = record_width, height = record_height;
    const int kind = module ? module->outputKind : QVVideoProcessModule::kImages;
    const std::string path = helper->outputPath;
    encode_thread = std::thread([this, frames, width, height, kind, path] {
        switch (kind) {
        case QVVideoProcessModule::kImages:
            appleVideoWriteImageFrames(frames, width, height, path, this);
            break;
        case QVVideoProcessModule::kGif:
            appleVideoWriteGif(frames, width, height, false, path, this);
            break;
        case QVVideoProcessModule::kMovie:
            appleVideoWriteMovie(frames, width, height, path, this);
            break;
        default:
            recordFailed("Unknown output kind.");
            break;
        }
    });
}

bool VideoPostProcessRenderView::shouldStopRecord()
{
    return record_helper->stopRequested;
}

// done is set here but never cleared, so a later report with done = false does not undo it. The
// percentage is written first, so it is in place when done appears.
void VideoPostProcessRenderView::recordProgress(int percent, bool done)
{
    record_helper->progress = percent;
    if (done) record_helper->done = true;
}

// The message is stored before done, so whoever waits for done finds the reason already there.
// Besides the encode thread, startEncodeThread calls this on the main thread when there are no
// frames.
void VideoPostProcessRenderView::recordFailed(const std::string& message)
{
    record_helper->failure = message;
    record_helper->done = true;
}

// ---- Panels ----

void VideoPostProcessRenderView::showFileDialog(int kind)
{
    // Images go into a folder that is picked, whereas a GIF or movie is one file whose name may be
    // new. An unknown kind opens no panel.
    std::string chosen;
    switch (kind) {
    case QVVideoProcessModule::kImages:
        std::puts("Pick Image Directory...");
        chosen = runVideoPanel(window(), "videoFolderPanel", QFileDialog::Directory, false, QString(), QString(),
                               pickedFile::exported);
        break;
    case QVVideoProcessModule::kGif:
        std::puts("Pick Gif ...");
        chosen = runVideoPanel(window(), "videoGifPanel", QFileDialog::AnyFile, true, "GIF Files (*.gif)", "gif",
                               pickedFile::exported);
        break;
    case QVVideoProcessModule::kMovie:
        std::puts("Pick Mov ...");
        chosen = runVideoPanel(window(), "videoMoviePanel", QFileDialog::AnyFile, true, "Movies (*.mov)", "mov",
                               pickedFile::exported);
        break;
    default:
        return;
    }
    if (chosen.empty()) return;
    // Locked only now that the panel has closed, so frames could go on while it was open.
    std::lock_guard<std::mutex> hold(draw_lock);
    if (QVVideoProcessModule* module = getProcessModule()) module->setOutputPath(chosen);
}

void VideoPostProcessRenderView::showRefFileDialog()
{
    const std::string chosen =
        runVideoPanel(window(), "videoReferencePanel", QFileDialog::ExistingFile, false, "PNG Images (*.png)", "",
                      pickedFile::picture);
    if (chosen.empty()) return;
    std::lock_guard<std::mutex> hold(draw_lock);
    if (QVVideoProcessModule* module = getProcessModule()) module->setReferenceImageField(chosen);
}

void VideoPostProcessRenderView::showLightingFileDialog(nanogui::TextBox* field)
{
    const std::string chosen =
        runVideoPanel(window(), "videoLightingPanel", QFileDialog::ExistingFile, false, "PNG Images (*.png)", "",
                      pickedFile::picture);
    if (chosen.empty()) return;
    std::lock_guard<std::mutex> hold(draw_lock);
    if (field) field->setValue(chosen);
}

// ---- Controller ----

VideoPostProcessWindowController::VideoPostProcessWindowController(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName("VideoPostProcessWindowController");
    setWindowTitle("Video Post Process");
    // The window is the view's Qt parent and deletes it with itself.
    renderView = new VideoPostProcessRenderView(this);
    renderView->setParentWindow(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(renderView);
    resize(1150, 750);
}

// Closing stops the frames but leaves the recorded files and a running encode alone.
void VideoPostProcessWindowController::closeEvent(QCloseEvent* event)
{
    renderView->setDrawActive(false);
    QWidget::closeEvent(event);
}

void VideoPostProcessWindowController::showOverCanvas(RigRenderView* canvas)
{
    engine_state::setVideoSuperSample(false);
    // The lock, the character and the reload request are all set before drawing is switched on, so
    // the first frame already loads the right character. Showing the tool again reloads it even if
    // the canvas is the same.
    renderView->setUpdateLock(canvas ? canvas->getDrawLock() : nullptr);
    renderView->setAnimData(canvas ? canvas->getPoseAnimRender() : nullptr);
    renderView->setCreateAnimPose(true);
    renderView->setDrawActive(true);
    show();
    raise();
    activateWindow();
}

void VideoPostProcessWindowController::hideTool()
{
    renderView->setDrawActive(false);
    if (isVisible()) hide();
}
