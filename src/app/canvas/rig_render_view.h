#pragma once

// The main editing canvas of the rig and animate modes. It owns one engine set (body, render
// and texture managers, the scene's object groups, the twelve shader programs, the vector
// context, the widget screen), the draw lock held for the whole of each drawn frame, and the
// deferred tasks run at the end of the next drawn frame.
//
// Frames: a 0.01 s timer marks the view for redisplay while drawing is active; each display
// tick counts, and a frame is drawn on every (playback speed + 1)-th tick. Notifications
// posted during a frame reach their observers right after it, once the draw lock is free.
// Code running inside a frame (deferred tasks, the frame's own steps) must not take the draw
// lock: isInsideDrawnFrame tells it. Main thread only, except getRunTasks()->append.

#include "platform/deferred_task_list.h"
#include "render/ui/base_opengl_render_view.h"

#include <box2d/b2_math.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class bodyManager;
class canvasCamera;
class canvasImGuiLayer;
class canvasSceneGroups;
class meshBone;
class renderManager;
class renderPoseMeshEntity;
class shaderProgram;
class textureManager;
class textureObject;
struct NVGcontext;
namespace NanoWidgets {
class widgetController;
}

class RigRenderView : public BaseOpenGLRenderView {
    Q_OBJECT
public:
    // The display timer's interval.
    static constexpr int kDisplayTimerMs = 10;
    // The world is 512·scale units wide and high, centred on the origin.
    static constexpr float kWorldScale = 2.0f;

    explicit RigRenderView(QWidget* parent = nullptr);
    ~RigRenderView() override;

    // Deferred tasks: appended from anywhere, run once at the end of the next drawn frame.
    tvk::deferredTaskList* getRunTasks() { return &run_tasks; }
    void runTasks();

    // While off, timer ticks and repaints draw nothing and nothing advances.
    void setDrawActive(bool active);
    bool getDrawActive() const { return draw_active; }
    std::mutex* getDrawLock() { return &draw_lock; }
    // True on the thread that is drawing a frame of this canvas, while it does.
    bool isInsideDrawnFrame() const { return frame_thread.load() == std::this_thread::get_id(); }
    // Runs the work holding the draw lock, with notifications posted meanwhile delivered
    // after it is released; false, without running it, inside a drawn frame.
    bool runUnderDrawLock(const std::function<void()>& work);
    // The same around recompute_cache_lock, which guards the recompute requests.
    void runUnderRecomputeCacheLock(const std::function<void()>& work);
    canvasSceneGroups* getGame() const { return basic_game.get(); }
    renderManager* getRenderManager() const { return render_manager.get(); }
    textureManager* getTextureManager() const { return texture_manager.get(); }
    NanoWidgets::widgetController* getWidgetController() const { return widget_controller.get(); }
    // The canvas takes the ImGui layer over, in place of the manager it made at set-up; it
    // draws over every frame while it has clients.
    void setImManager(std::unique_ptr<canvasImGuiLayer> manager);
    // True once the engine set exists.
    bool getInitReady() const { return init_ready; }
    int32_t getRigMode() const { return rig_mode; }
    // Display ticks counted so far (it wraps).
    uint32_t getDisplayTickCount() const { return global_playback_speed_cnter; }

    // The playback switch the frame reads; what a playing frame does comes with playback.
    bool getShouldPlayback() const { return should_playback; }
    void setShouldPlayback(bool on);

    // The posed character: the engine state's rig and picture with the active clip's managers,
    // baked in the background and shown at the first frame of the clip's range, the camera
    // framing it. tryInstantCreatePose drops the present one and builds afresh in the next
    // frame; removePoseAnimRender drops it at once (its rig and managers are about to go).
    void tryInstantCreatePose();
    void removePoseAnimRender();
    // Null before the first build.
    renderPoseMeshEntity* getPoseAnimRender() const { return render_anim_pose; }

    // Renames the bone in the rig and in the posed character, holding the draw lock.
    void renameBone(meshBone* bone, const std::string& name);

    // Camera: centre and size of the shown world rectangle (see render/canvas_camera.h).
    void setCameraDimensions(float width, float height);
    void setCameraPos(const b2Vec2& position);
    void moveCamera(const b2Vec2& delta);
    void zoomCamera(float factor);
    void updateCameraWithFrameSize(float width, float height);
    // Frames the posed character's bounds with a margin; nothing without a character.
    void centerCameraOnPose();
    // A view point (points, y up) in world units.
    b2Vec2 getWorldPosFromScreen(const b2Vec2& point) const;
    b2Vec2 getCameraPos() const;
    float getCameraWidth() const;
    float getCameraHeight() const;

    // The flags set by the canvas's notification observers, served by later frames.
    bool getBoneSelectionChange() const { return bone_selection_change; }
    bool getMotorSelectionChange() const { return motor_selection_change; }
    bool getShouldShowSelectedRegions() const { return should_show_selected_regions; }
    bool getRefreshVisible() const { return refresh_visible; }

protected:
    // The engine set, then the display timer.
    void initializeGL() override;
    // Resizes under the draw lock and keeps the camera's height.
    void resizeGL(int w, int h) override;
    // One display tick.
    void paintGL() override;
    // One drawn frame, with the draw lock held.
    void drawView() override;

private:
    void displayTimerFired();
    // The work under the draw lock, taken unless this thread draws a frame and holds it.
    void runHoldingDrawLock(const std::function<void()>& work);
    void initCore(float worldXScaling, float worldYScaling);
    void createCoreShaders();
    void createWidgetUI();
    void updateState();
    // In a drawn frame, with the context current.
    void createPoseAnimRender();
    void updateImManager();
    void shutDownCore();

    std::unique_ptr<bodyManager> body_manager;
    std::unique_ptr<renderManager> render_manager;
    std::unique_ptr<textureManager> texture_manager;
    std::unique_ptr<canvasSceneGroups> basic_game;
    std::unique_ptr<canvasCamera> camera;

    // Owned by the render manager's shader manager; null where a shader file was missing.
    shaderProgram* standard_shader_program = nullptr;
    shaderProgram* plain_shader_program = nullptr;
    shaderProgram* add_normal_shader_program = nullptr;
    shaderProgram* vis_shader_program = nullptr;
    shaderProgram* particle_shader_program = nullptr;
    shaderProgram* particle_distort_shader_program = nullptr;
    shaderProgram* advanced_distort_shader_program = nullptr;
    shaderProgram* standard_blend_shader_program = nullptr;
    shaderProgram* plain_ambient_shader_program = nullptr;
    shaderProgram* luminance_shader_program = nullptr;
    shaderProgram* swizzle_plain_shader_program = nullptr;
    shaderProgram* standard_ambient_shader_program = nullptr;

    // Owned by the texture manager.
    textureObject* dotted_line_texture = nullptr;
    textureObject* plain_texture = nullptr;
    textureObject* package_texture = nullptr;
    // Owned by the render manager.
    renderPoseMeshEntity* render_anim_pose = nullptr;

    std::mutex recompute_cache_lock;
    // The thread drawing a frame, while it does.
    std::atomic<std::thread::id> frame_thread{};

    tvk::deferredTaskList run_tasks;
    uint32_t global_playback_speed_cnter = 0;
    bool draw_active = false;
    // A rebuild of the posed character is pending: the frame skips the scene and the draw.
    bool refresh_pose = false;
    int32_t rig_mode = 0;
    bool should_playback = false;
    bool init_ready = false;
    bool bone_selection_change = false;
    bool motor_selection_change = false;
    bool should_show_selected_regions = false;
    bool refresh_visible = false;

    std::unique_ptr<canvasImGuiLayer> im_manager;
    NVGcontext* nvg_context = nullptr;
    std::unique_ptr<NanoWidgets::widgetController> widget_controller;
};
