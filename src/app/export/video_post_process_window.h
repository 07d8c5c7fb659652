#pragma once

// The video post-process tool's floating window: an OpenGL view hosting the post-process
// module. Every frame holds the main canvas's draw lock and then the view's own; the view
// mirrors the main canvas's posed character into the module, runs the file panels the module
// asks for, keeps the recorded frames as temporary PNG files and encodes them on a thread of
// its own, which reports back through the module helper's flags. Main thread, but for the
// encode thread's progress reports.

#include "app/canvas/frame_recording.h"
#include "tools/video_process/qv_video_process_module.h"
#include "video/frame_writers.h"
#include "widgets/ui/module_host_view.h"

#include <QWidget>

#include <memory>
#include <mutex>
#include <thread>

class RigRenderView;
class renderPoseMeshEntity;
class VideoPostProcessRenderView;
class VideoPostProcessWindowController;

class AppleVideoRecordHelper : public QVVideoOutputHelper {
public:
    explicit AppleVideoRecordHelper(VideoPostProcessRenderView* view) : view(view) {}

    void clearOutput() override;
    void startEncode() override;
    void freeFrames() override;
    void addFrame(int width, int height, const std::uint8_t* pixels) override;
    void showFileDialog(const std::string& text, int outputKind) override;
    void showRefFileDialog() override;

private:
    VideoPostProcessRenderView* view;
};

class AppleVideoLightingHelper : public QVVideoLightingHelper {
public:
    explicit AppleVideoLightingHelper(VideoPostProcessRenderView* view) : view(view) {}
    void showLightingFileDialog(nanogui::TextBox* field) override;

private:
    VideoPostProcessRenderView* view;
};

class VideoPostProcessRenderView : public moduleHostView, public appleVideoRecordProtocol {
    Q_OBJECT
public:
    explicit VideoPostProcessRenderView(QWidget* parent = nullptr);
    // Waits for a running encode, then releases the module with the context current.
    ~VideoPostProcessRenderView() override;

    QVVideoProcessModule* getProcessModule() const { return static_cast<QVVideoProcessModule*>(getStartModule()); }
    void setUpdateLock(std::mutex* lock) { update_lock = lock; }
    void setAnimData(renderPoseMeshEntity* entity) { mirror_entity = entity; }
    void setCreateAnimPose(bool flag) { create_anim_pose = flag; }
    void setDrawActive(bool flag);
    void setParentWindow(VideoPostProcessWindowController* window) { parent_window = window; }
    VideoPostProcessWindowController* getParentWindow() const { return parent_window; }

    // The recorded frames: temporary PNG files, all of the last stored frame's size.
    void addRecordBitmap(const std::uint8_t* pixels, int width, int height);
    // Waits for a running encode, then deletes the frames.
    void freeRecordBitmaps();
    const AppSideUtil::tempRecordBitmaps& getRecordBitmaps() const { return record_bitmaps; }
    // Encodes the recorded frames with the writer of the module's output kind on a thread.
    void startEncodeThread();
    bool isEncoding() const { return encode_thread.joinable(); }

    // The panels, run from the main queue; a choice reaches the module under the draw lock.
    void showFileDialog(int kind);
    void showRefFileDialog();
    void showLightingFileDialog(nanogui::TextBox* field);

    void drawView() override;

    // appleVideoRecordProtocol, called on the encode thread.
    bool shouldStopRecord() override;
    void recordProgress(int percent, bool done) override;
    void recordFailed(const std::string& message) override;

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    bool hasUndo() const override { return false; }
    float initialAspect() const override { return 1.5333334f; }

private:
    void loadCharacter();
    void joinEncodeThread();
    // The world point under a view point given with its origin at the top left.
    b2Vec2 worldAt(const QPointF& point) const;

    VideoPostProcessWindowController* parent_window = nullptr;
    std::unique_ptr<AppleVideoRecordHelper> record_helper;
    std::unique_ptr<AppleVideoLightingHelper> lighting_helper;
    bool create_anim_pose = true;
    renderPoseMeshEntity* mirror_entity = nullptr;
    std::mutex* update_lock = nullptr;
    bool right_drag = false;
    b2Vec2 right_drag_world{0.0f, 0.0f};
    AppSideUtil::tempRecordBitmaps record_bitmaps;
    int record_width = 0, record_height = 0;
    std::thread encode_thread;
};

class VideoPostProcessWindowController : public QWidget {
    Q_OBJECT
public:
    explicit VideoPostProcessWindowController(QWidget* parent = nullptr);

    // The view takes the canvas's lock and character (none without a canvas), the video
    // supersampling goes off and the window comes forward.
    void showOverCanvas(RigRenderView* canvas);
    // Its frames stopped, the window hidden.
    void hideTool();

    VideoPostProcessRenderView* renderView = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
