#pragma once

// The main editing canvas of the rig and animate modes. It owns one engine set (body, render
// and texture managers, the scene's object groups, the twelve shader programs, the vector
// context, the widget screen), the draw lock held for the whole of each drawn frame, and the
// deferred tasks run at the end of the next drawn frame.
//
// Frames: drawn when something changed (base_opengl_render_view.h), and paced by a 0.01 s
// timer while the canvas plays, bakes, records or has deferred tasks; while playing, a frame
// is drawn when the clip's time reaches a new frame. Notifications posted during a frame
// reach their observers right after it, once the draw lock is free.
// Code running inside a frame (deferred tasks, the frame's own steps) must not take the draw
// lock: isInsideDrawnFrame tells it. Main thread only, except getRunTasks()->append and the
// recompute requests.
//
// The character: one posed render entity over the engine state's rig, carrying the active
// clip's motor managers, posed from the baked caches. Motors never run per drawn frame: an
// edit asks for a recompute, the next frame starts a bake of the clip's range in the
// background, and the frames go on drawing the last pose until it has ended. Playback shows
// the frame the clip's time has reached (rig_playback.h).

#include "app/canvas/bone_select_controllers.h"
#include "app/canvas/editing_canvas_view.h"
#include "app/canvas/frame_recording.h"
#include "app/canvas/rig_bake_service.h"
#include "app/canvas/rig_canvas_host.h"
#include "app/canvas/rig_canvas_input.h"
#include "app/canvas/rig_frame_recorder.h"
#include "app/canvas/rig_info_overlays.h"
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_playback.h"
#include "platform/deferred_task_list.h"
#include "render/gesture_phase.h"

#include <box2d/b2_math.h>
#include <QPointer>
#include <glm/vec3.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class axisHandleComponent;
class bodyManager;
class boneBoundsDraw;
class boneRenderComponent;
class canvasCamera;
class anchorPointDraw;
class GuideCanvas;
class baryCentricTriDraw;
class vertAttachDraw;
class forceFieldDraw;
class forceFieldMotor;
class meshGuideMotor;
class meshGuideRenderHost;
class pathRenderComponent;
class deformRenderComponent;
class editBarHost;
class meshWarpMotor;
class warpRenderComponent;
class renderCurveEntity;
class canvasImGuiLayer;
class localGame;
class meshBone;
class meshBonesMotor;
class meshDeformMotor;
class meshRenderRegion;
namespace WarpNodeEditSpace {
class WarpNodeEditModule;
}
class PreviewDraw;
class renderManager;
class renderPoseMeshEntity;
class renderOffScreenObject;
class shaderProgram;
class textureManager;
class textureObject;
struct NVGcontext;
class NanoAnimUI;
class canvasWidgetLayer;
namespace NanoComponent {
class Manager;
}
namespace NanoWidgets {
class widgetController;
}

class RigRenderView : public EditingCanvasView,
                      private rigPlaybackHost,
                      private rigFrameRecorderHost,
                      private rigBakeHost,
                      private rigInputHost {
    Q_OBJECT
public:
    // The world is 512·scale units wide and high, centred on the origin.
    static constexpr float kWorldScale = 2.0f;

    explicit RigRenderView(QWidget* parent = nullptr);
    ~RigRenderView() override;

    // Deferred tasks: appended from anywhere, run once at the end of the next drawn frame.
    tvk::deferredTaskList* getRunTasks() { return &run_tasks; }
    void runTasks();

    // Runs the work holding the draw lock, with notifications posted meanwhile delivered
    // after it is released; false, without running it, inside a drawn frame. A bake running in
    // the background is stopped first (the work may change what it reads) and baked again.
    bool runUnderDrawLock(const std::function<void()>& work);
    // The same around the lock that guards the recompute requests.
    void runUnderRecomputeCacheLock(const std::function<void()>& work);
    localGame* getGame() const { return basic_game.get(); }
    renderManager* getRenderManager() const { return render_manager.get(); }
    textureManager* getTextureManager() const { return texture_manager.get(); }
    // Null before set-up.
    NanoWidgets::widgetController* getWidgetController() const;
    // What the canvas asks of the window around it; set by that window. Without one no
    // panel or bar is made and nothing is locked.
    void setHost(rigCanvasHost* value) { host = value; }
    // The canvas takes the ImGui layer over, in place of the manager it made at set-up; it
    // draws over every frame while it has clients.
    void setImManager(std::unique_ptr<canvasImGuiLayer> manager);
    // True once the engine set exists.
    bool getInitReady() const { return init_ready; }

    // ---- Rig modes (rig_modes.h) ----
    int32_t getRigMode() const { return rig_mode; }
    // A plain mode change with its show/hide steps and caption, ignored without a posed
    // character. The edit modes are entered through their switches: 104 and 107 run them,
    // 101 (which needs a motor type) is refused with a message; false when refused or ignored.
    bool setRigMode(int32_t mode);
    // Deform-motor edit: on enters 101 (the character and bones hidden, the animation controls
    // disabled), off lands in 102. Each posts its notification after the lock.
    void switchToDeformEditRender(bool on, const std::string& motorType);
    // Path edit: on enters 104 (bones hidden), off lands in 103.
    void switchToPathEditRender(bool on);
    // Warp edit of the selected warp (none: nothing happens): on takes one undo step and
    // enters 107 (warps stop updating, the current frame goes to the range's start), off
    // lands in 106 and asks for a recompute.
    void switchToWarpEditRender(bool on);
    // The mode overlay's text; a mode without a caption leaves the one before.
    const std::string& getModeCaption() const { return info_overlays.getModeCaption(); }
    // Which kinds of part renders the mode shows (each item still at its outline visibility).
    void showBoneRenders(bool show);
    void showPathRenders(bool show);
    void showForceFieldRenders(bool show);
    bool getBoneRendersShown() const { return bone_renders_shown; }
    bool getPathRendersShown() const { return path_renders_shown; }
    bool getForceFieldRendersShown() const { return force_field_renders_shown; }
    bool getGuideLinesVisible() const { return guide_lines_visible; }
    // While set, bone renders keep the pose they show: a bake is posing the rig's bones.
    bool getBoneRendersFrozen() const { return bake.isRunning(); }

    // ---- Recompute and playback ----
    // Requests served by the next drawn frame; any thread. A full bake of the clip's range
    // (also refreshing the layer order, the motor handles and the sound motors at its end),
    // the same with the bones frozen, and a bake of the current frame for the dragged motor.
    void setRecomputeCache(bool on);
    // A full bake after what the user just did (a typed key, say): its status line says that
    // first. Main thread.
    void bakeAfter(const QString& done);
    void setRunBlockRecomputeCache(bool on);
    void setRunSingleNonHistoryCompute(bool on);
    bool getRecomputeCache();
    // True from the frame a bake starts until the frame that sees it end.
    bool isRecomputing() const { return bake.isRunning(); }
    // The running bake's share of frames stored, 0 to 1; 1 when none runs.
    float getRecomputeProgress() const { return bake.progress(); }

    bool getShouldPlayback() const { return playback.isPlaying(); }
    // The clock playback reads its time from (seconds).
    void setPlaybackClock(rigPlayback::clock clock) { playback.setClock(std::move(clock)); }
    void setShouldPlayback(bool on);
    void setShouldRepeatPlayback(bool on) { playback.setRepeating(on); }
    bool getShouldRepeatPlayback() const { return playback.isRepeating(); }
    // The character's render time; nothing without a character.
    void updateToTime(float frame);
    // The sound motors step at the current frame.
    void updateSoundPlayback();
    // Poses the character once and refreshes its layer state, holding the draw lock.
    void safeUpdateRenderPose();
    // Whether the character is drawn with back faces culled (flap and transform deformers can
    // mirror triangles); decided at each frame.
    bool getCullBackFaces() const { return cull_back_faces; }

    // ---- Motor transform recording (rig_canvas_recording.cpp) ----
    // A handle drag in mode 110 is recorded point by point; its release sets the replay,
    // which the next drawn frame runs: point i keyed at the current frame + i · speed.
    // Recording needs an FK or IK motor selected.
    bool canTransformRecord() const;
    // One undo step, the menus and editing controls locked, mode 110, no points yet.
    void startTransformRecord();
    void setExecTransformRecord(bool on)
    {
        exec_transform_record = on;
        requestFrame();
    }
    void setTransformRecordSpeed(float speed) { record_transform_speed = speed; }
    float getTransformRecordSpeed() const { return record_transform_speed; }
    // Replays the recorded points as keys, unlocks the window and returns to mode 100 with a
    // blocked recompute. Runs inside a drawn frame.
    void endTransformRecord(float speed);
    const std::vector<b2Vec2>& getRecordedTransformPoints() const { return record_mouse_pos; }

    // ---- Recording frames for the export windows (rig_frame_recorder.h) ----
    // Holding the draw lock, with the context current. The editing decoration is hidden
    // meanwhile. After the last image "MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED" is posted.
    void startRecord(int32_t size, int32_t startFrame, int32_t endFrame, float frameStep, bool focus, bool mirror,
                     bool fixedBox);
    void stopRecord() { recorder.stop(); }
    bool isRecording() const { return recorder.isRecording(); }
    int32_t getRecordWidth() const { return recorder.getWidth(); }
    int32_t getRecordHeight() const { return recorder.getHeight(); }
    std::pair<b2Vec2, b2Vec2> getRecordBox() const { return recorder.getBox(); }
    bool addRecordBitmap(const uint8_t* rgba, int32_t width, int32_t height)
    {
        return recorder.addBitmap(rgba, width, height);
    }
    // The images written since the last start, in order, and their removal.
    const std::vector<std::filesystem::path>& getRecordBitmaps() const { return recorder.getBitmaps(); }
    void freeRecordBitmaps() { recorder.freeBitmaps(); }
    const std::string& getRecordError() const { return recorder.getError(); }

    // The mode overlay's text.
    void setFrameInfoMessage(const std::string& message) { info_overlays.setModeCaption(message); }

    // ---- Deform-motor and warp overlays (rig_canvas_overlays.cpp) ----
    // The editor of the motor type over the first selected region, in place of any earlier
    // one, with the camera centred on the region and the motor's edit panel in the window's
    // motor-edit holder; nothing without a selected region or for a type with no editor.
    // Holding the draw lock.
    void createDeformEditRender(const std::string& motorType);
    void removeDeformEditRender();
    deformRenderComponent* getDeformEditRender() const { return deform_edit_render; }
    // What the editing bars this canvas makes are handed; set by the window around it. Without
    // one no bar is made.
    void setEditBarHost(editBarHost* value) { edit_bar_host = value; }
    editBarHost* getEditBarHost() const { return edit_bar_host; }
    // Whether a release in the editor asks for a recompute (a descriptor's
    // "MOTOR_EDIT_COMPUTE" = "NO" says not).
    bool getShouldComputeDeformMotorMode() const { return should_compute_deform_motor_mode; }
    // One undo step; the motor leaves its region and the clip, and the clip is baked again.
    void removeDeformMotor(meshDeformMotor* motor);
    // A sphere warp keyed at the current frame, one undo step.
    void addWarp();
    // One undo step; the warp leaves the clip, the warp selection is cleared, a bake follows.
    void removeWarp(meshWarpMotor* motor);
    // The selected warp's overlay while it is edited (mode 107).
    void addWarpRender();
    void removeWarpRender();
    void removeWarpEditRender() { removeWarpRender(); }
    warpRenderComponent* getWarpRender() const { return warp_render; }

    // ---- Warp editing (rig_canvas_warp_edit.cpp) ----
    // The overlay and the mesh warp window, then, on the main thread after the call, the
    // warp editing bar as the motor-edit holder's top page; the bar takes the mouse in mode 107.
    void createWarpEditRender();
    // The mesh warp window while a warp is edited (registered as "warp_node_edit_display").
    WarpNodeEditSpace::WarpNodeEditModule* getWarpEditModule() const { return warp_node_edit_module.get(); }
    // The warp editing bar while it shows; null otherwise.
    QWidget* getWarpEditView() const { return warp_edit_view; }

    // ---- The loop analysis window (rig_canvas_analysis.cpp) ----
    // Holding the draw lock: the analysis of the posed character, registered with the ImGui
    // manager as "animation_analysis" in place of any earlier one. While it is open the canvas
    // drops presses, drags and releases (the window still sees the pointer). Nothing without a
    // character.
    void createAnimationAnalysisUI();
    // The window goes, its loop preview ended; nothing when none is open. The caller holds
    // the draw lock (a drawn frame does).
    void removeAnimationAnalysisUI();
    bool getAnimationAnalysisOn() const { return im_analysis_on; }
    canvasAnalysisWindow* getAnimationAnalysis() const { return win_analysis.get(); }

    // ---- Guides and force fields (rig_canvas_guides.cpp) ----
    static constexpr const char* kImageGuide = "Image Guide";
    static constexpr const char* kVideoGuide = "Video Guide";
    // A guide of that kind showing the file, one undo step; another kind is refused with a
    // message (false). Holding the draw lock.
    bool addGuide(const std::string& kind, const std::string& assetFile);
    // One undo step, also for a name no guide has; removing the file as well asks first, as
    // undo cannot bring it back (false when the user declines). Holding the draw lock.
    bool removeGuide(const std::string& name, bool removeAsset);
    // The next frame hosts the project's guides not shown yet (after a load or an outside change).
    void setShouldRefreshGuides(bool on)
    {
        refresh_guide_renders = on;
        requestFrame();
    }
    void createGuideRenders();
    // The guides hosted by the last refresh or addition.
    const std::vector<meshGuideMotor*>& getGuideRenders() const { return guide_objs; }
    // Outline visibility and the selected guide's handles, holding the draw lock.
    void updateGuideRendersVis();
    void updateGuideSelectionChange();
    // One draw per force field of the clip, in the "ui" group; rebuilt with the character.
    void createForceFieldRenders(bool lock);
    void removeForceFieldRenders();
    const std::vector<forceFieldDraw*>& getForceFieldRenders() const { return force_field_renders; }
    // One undo step; the field and its draw go.
    void removeForceField(forceFieldMotor* motor);

    // ---- Text overlays (rig_info_overlays.h) ----
    // The curve-posing hint shows in the bones mode with curve posing allowed, not recording.
    const frameAnimInfoRenders& getInfoRenders() const { return info_overlays.getRenders(); }
    // The frame, mode and curve-posing overlays shown or hidden.
    void showFrameInfoRender(bool show) { info_overlays.show(show); }
    // Holding the draw lock: the log line shows the text at full opacity.
    void showLogMessage(const std::string& message);

    // ---- Widget panels (rig_canvas_widgets.cpp) ----
    // The skin-swap and vertex-attachment panels on the widget screen; null before set-up.
    std::shared_ptr<NanoAnimUI> getSkinSwapUI() const;
    // While a panel shows, the widget screen draws over the frame, takes typed characters
    // instead of the hot keys, and the preview inset is hidden.
    bool widgetPanelsShown() const;
    // The vector components drawn over the scene in their rig mode (the force-field dial in
    // mode 108); they get the presses, drags and releases after the mode's own handling.
    NanoComponent::Manager* getNanoManager() const { return nano_manager.get(); }

    // ---- Attachment tools and particle caches (rig_canvas_tools.cpp) ----
    // While a tool is active it takes the canvas's presses before the rig mode does.
    // The guide canvas, sized to the screen and registered in the engine state at set-up:
    // while active, its strokes of the current frame show over the canvas and presses and
    // drags paint into them. Holding the draw lock.
    void setGuideCanvasActive(bool on);
    bool getGuideCanvasActive() const { return guide_canvas_active; }
    GuideCanvas* getGuideCanvas() const { return guide_canvas.get(); }
    // The anchor point: presses and drags place the active clip's anchor.
    void setAnchorPointActive(bool on);
    bool getAnchorPointActive() const { return anchor_point_active; }
    // Vertex attachments: a press picks the posed point under it (Option removes).
    void showVertAttachDraw(bool on);
    // A press embeds its point in the posed triangle under it and tells the callback the
    // triangle and the three weights; the data is the embedding shown at first.
    void showBaryCentricDraw(bool on, const std::function<void(int, const glm::vec3&)>& callback,
                             const std::pair<int, glm::vec3>& embedData);
    baryCentricTriDraw* getBaryCentricDraw() const { return bary_centric_draw; }
    // The particle caches load in the next drawn frame, with the context current.
    void delayParticlesCacheLoad(bool on)
    {
        load_particles_cache = on;
        requestFrame();
    }

    // ---- Path renders, path editing and transfer (rig_canvas_paths.cpp) ----
    // One render per path motor of the project, in the "ui" group, rebuilt with the character.
    void clearPathRenders();
    void createPathRenders();
    const std::vector<pathRenderComponent*>& getPathRenders() const { return path_renders; }
    // Shows exactly the path of that name (none for a name no path has), holding the draw lock.
    void showPathRenderByName(const std::string& name);
    // Every path shown (at its outline visibility) when none is selected, else the selected one.
    void showPathRenderSelected();
    pathRenderComponent* getSelectedPathRender() const;
    // New paths, each one undo step for the caller; the renders are rebuilt. Holding the draw lock.
    void addPathRender(const b2Vec2& point, int32_t frame);
    void addPathRenderWithPoints(const std::pair<std::vector<b2Vec2>, std::vector<int32_t>>& points);
    void removePathRender(const std::string& name);
    void duplicatePathRender(const std::string& name);
    // Point edits of the selected path, called by the path editing bar from inside the
    // canvas's locked mouse handlers: a knot added at the frame, a key moved where one is.
    void addPathRenderPt(const b2Vec2& point, int32_t frame);
    void setPathRenderPt(const b2Vec2& point, int32_t frame);
    void updateSelectedPathRender();
    // Holding the draw lock: the knot at the frame removed, or moved to another frame.
    void removePathRenderPt(int32_t frame);
    void shiftPathRenderPt(int32_t frame, int32_t newFrame);
    // The selected path's knots replaced by a curve file over the animation's range: axis
    // mapX and mapY (0 x, 1 y, 2 z) become its x and y, scaled by scale percent. False, the
    // path unchanged, without a selected path or for a file that holds no readable curve.
    bool importPathRender(const std::string& file, int32_t mapX, int32_t mapY, float scale);
    // The path editing bar, made on the main thread after the call and shown as the
    // motor-edit holder's top page; it takes the mouse in mode 104.
    void createPathEditRender();
    // The path editing bar while it shows; null otherwise.
    QWidget* getPathEditView() const { return path_edit_view; }
    void setPathTransformSubmode(int32_t mode) { select_path_transform_submode = mode; }
    int32_t getPathTransformSubmode() const { return select_path_transform_submode; }
    // Keys the selected bone motor from the named path, time offset rounded and negated:
    // kind 0 fits an FK chain along it (turning with it and moving along it as asked), kind 1
    // makes an FK motor turn towards it, an IK motor's target or a pin rope's pin follow it.
    // A blocked bake follows. Holding the draw lock.
    void doPathTransfer(int32_t kind, bool angle, bool position, float timeOffset, const b2Vec2& distanceOffset,
                        float angleOffset, const std::string& pathName);

    // ---- The posed character ----
    // Built afresh over the engine state's rig and the active clip's managers (made when the
    // clip has none), or rebuilt keeping the managers, in a drawn frame with the context
    // current. Each build asks for a full recompute and centres the camera after it.
    void createPoseAnimRender();
    void updatePoseAnimRender();
    // Drops the character at once (its rig and managers are about to go), stopping its bake.
    void removePoseAnimRender();
    // Null before the first build.
    renderPoseMeshEntity* getPoseAnimRender() const { return render_anim_pose; }
    // Rebuilds now (fresh when there is none), then the camera frames it.
    void instantRefreshPose(bool clearScene);
    // Rebuilds in the next drawn frame.
    void refreshPose();
    // Rebuilds now when a character exists, else in the next frame; then a blocked recompute.
    void tryInstantRefreshPose();
    // Builds afresh against the engine state's current managers; clears the selections.
    void tryInstantCreatePose();
    // The next character posed with no region weighted is reported: another project is open.
    void warnOfWeightingAgain() { weighting_warned = false; }
    // Default FK motors for bones without a motor, keyed at the current frame.
    void installDefaultMotors();

    // The character picture, loaded on first use; null without a mesh grid or picture.
    textureObject* getPackageTexture();
    // Reloads the picture into the same texture object, so whatever shows it follows.
    void refreshPackageTexture();
    void setShouldRefreshTexture(bool on)
    {
        should_refresh_texture = on;
        requestFrame();
    }
    // One UV image per grid region, unless the clip's UV motors have images already.
    void createUVPortions();
    // The project's sprite atlas ("atlas.json" beside "atlas.png") as the UV motors' atlas
    // images; the atlas picture is reloaded in the next frame.
    void createUVAtlasPortions();
    void refreshAtlasTexture();
    textureObject* getAtlasTexture() const { return atlas_texture.get(); }
    // Lighting maps by file name: reloaded when a name changes or when forced; nothing
    // (and no lock) otherwise.
    void refreshNormalTexture(const std::string& normal, const std::string& ambient, const std::string& specular,
                              bool forceLoad);
    textureObject* getNormalTexture() const { return normal_texture.get(); }

    // Regions at full colour when visible in the outline, else transparent.
    void showAllRegions();
    // With a region selection: the selected regions full, the rest dimmed, hidden ones
    // transparent; without one, showAllRegions.
    void showSelectedRegions();
    void updateInvisedRegions();
    void setShouldShowSelectedRegions(bool on)
    {
        should_show_selected_regions = on;
        requestFrame();
    }

    // Onion skins: back earlier and front later frames, step frames apart.
    void enableGhostingRender(int back, int front, int step);
    void clearGhostingRender();
    bool getGhostingEnable() const { return ghosting_enable; }
    int getGhostingBackTimes() const { return ghosting_back_frames; }
    int getGhostingFrontTimes() const { return ghosting_next_frames; }
    int getGhostingStepTimes() const { return ghosting_step; }

    // The animation preview inset over the character, remade with each build of it; shown in
    // the bones mode while playback is stopped (see updatePreviewRender).
    void createPreviewRender();
    PreviewDraw* getPreviewRender() const { return preview_render.get(); }

    // Renames the bone in the rig and in the posed character, holding the draw lock.
    void renameBone(meshBone* bone, const std::string& name);
    // Renames the posed region and every map and baked frame that finds it by name, holding
    // the draw lock.
    void renameMeshRegion(meshRenderRegion* region, const std::string& name);

    // ---- Camera (the commands are the base's) ----
    // Frames the posed character's bounds with a margin; nothing without a character.
    void centerCameraOnPose();
    // Frames it so once the bake running or asked for has posed it at the current frame.
    void centerCameraOnPoseWhenBaked();
    // Frames the rectangle with the same margin.
    void frameCameraOn(const b2Vec2& low, const b2Vec2& high);

    // ---- Bones, selection and motor handles (rig_canvas_bones.cpp) ----
    // One bone render per bone of the rig, posed; rebuilt with the character.
    void createBoneRenders();
    void removeBoneRenders();
    const std::vector<boneRenderComponent*>& getBoneRenders() const { return bone_renders; }
    // Bones off the selected bone motor draw dark; without one, every bone is lit.
    void setBoneMotorHighlights();
    // Adds the parents of the topmost selected bones, then their children: each holding the
    // draw lock, so not from inside a frame.
    void selectBoneNextParent();
    void selectBoneAndChildren();
    // No motor, bones or regions selected; nothing is announced.
    void clearAllSelection();
    // Which bones the motor classes shown let the canvas show and pick.
    AppSideUtil::boneMotorClassController* getBoneMotorClassController() { return &bone_motor_class_controller; }
    // The move handles on the selected motor's node; the safe form holds the draw lock.
    void doMotorSelectionChange();
    void doSafeMotorSelectionChange();
    void showDirectUIControls(bool show);
    void safeShowDirectUIControls(bool show);
    void hidePickerComponents();
    // The handle of that name in the "ui" group; null when there is none.
    axisHandleComponent* getPickerComponent(const std::string& name) const;
    meshBonesMotor* getSelectedMotor() const { return selected_motor; }
    int32_t getSelectedMotorNodeIndex() const { return selected_motor_node_index; }
    int32_t getTransformSubmode() const { return select_motor_transform_submode; }
    // 2 for a move-and-target node, 1 for a scaled target, 0 otherwise or without a node.
    int32_t getGuiSelectType() const;
    // The handle under the world point chooses what a drag moves.
    void determineTransformSubmode(const b2Vec2& point);
    // Moves the selected node as the sub-mode says and keys it at the frame.
    void processTransformSubmodePosAndTime(const b2Vec2& point, float frame);
    bool isBoxSelecting() const { return bones_select_bounds_controller && bones_select_bounds_controller->isActive(); }
    // The bone cage around the selected FK bones of the bones mode; null before set-up.
    AppSideUtil::bonesCageBoundsController* getBonesCageController() const { return bones_cage_controller.get(); }

    // ---- Input (rig_canvas_input.h) ----
    // The gestures behind the Qt events, as the routing takes them (see there).
    void mouseDown(const b2Vec2& viewPoint, uint32_t modifiers) { input.mouseDown(viewPoint, modifiers); }
    void mouseDragged(const b2Vec2& viewPoint, uint32_t modifiers)
    {
        input.mouseDragged(viewPoint, modifiers);
    }
    void mouseUp(const b2Vec2& viewPoint, uint32_t modifiers) { input.mouseUp(viewPoint, modifiers); }
    void rightMouseDown(const b2Vec2& viewPoint) { input.rightMouseDown(viewPoint); }
    void rightMouseDragged(const b2Vec2& viewPoint) { input.rightMouseDragged(viewPoint); }
    void scrollWheel(float deltaY) { input.scrollWheel(deltaY); }
    bool keyDown(char32_t character, uint32_t modifiers) { return input.keyDown(character, modifiers); }

    // ---- Pose strokes (rig_canvas_gestures.cpp) ----
    void setCanPoseCurve(bool on)
    {
        can_pose_curve = on;
        requestFrame();
    }
    bool getCanPoseCurve() const { return can_pose_curve; }
    bool isPoseCurveDrawing() const { return pose_curve_drawing; }
    renderCurveEntity* getPoseCurveRender() const { return pose_curve_render; }
    // Keys the selected chain of bones where it is posed now, at the current frame; answers
    // what it did, or why it did nothing, for the status bar.
    QString fixBoneChainToCurve();

    // The flags set by the canvas's notification observers, served by later frames.
    bool getBoneSelectionChange() const { return bone_selection_change; }
    bool getMotorSelectionChange() const { return motor_selection_change; }
    bool getShouldShowSelectedRegions() const { return should_show_selected_regions; }
    bool getRefreshVisible() const { return refresh_visible; }
    void setRefreshVisible(bool on)
    {
        refresh_visible = on;
        requestFrame();
    }

signals:
    // Around each bake: shown when it starts, hidden when it ends; the progress between. They
    // reach the window after the frame that emits them.
    void progressIndicatorShown(bool shown);
    void progressValueChanged(float fraction);
    // A recorded frame could not be written; the recording has ended.
    void recordFailed(const QString& message);
    // Off while a deform motor is edited: the clip menu and the controls that would change
    // the animation are disabled.
    void animationControlsEnabled(bool enabled);
    // The playback view's back-skip: the current frame to the start of the range.
    void playbackSkipToStart();

protected:
    // The engine set, then the display timer.
    void initializeGL() override;
    // One display tick: while playing, a frame once the clip's time reaches a new one or when
    // asked for; otherwise a frame.
    void paintTick() override;
    // While playing, baking, recording, holding deferred tasks or fading the log line out, and
    // as every editing canvas.
    bool keepsDrawing() const override;
    // One drawn frame, with the draw lock held.
    void drawView() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While a widget panel shows, the keys it takes are not menu shortcuts (rig_canvas_widgets.cpp).
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // This canvas's GL context current for a scope; when it was current already (inside a
    // frame, or in an enclosing scope) it stays current after.
    class glContextScope {
    public:
        explicit glContextScope(RigRenderView& view);
        ~glContextScope();
        glContextScope(const glContextScope&) = delete;
        glContextScope& operator=(const glContextScope&) = delete;

    private:
        RigRenderView& view;
        bool madeCurrent;
    };

    // Posts the notification from this canvas.
    void post(const char* name) const;
    // The work under the draw lock, taken unless this thread draws a frame and holds it; a
    // running bake is stopped first either way.
    void runHoldingDrawLock(const std::function<void()>& work);
    void initCore(float worldXScaling, float worldYScaling);
    void createWidgetUI();
    void updateState();
    void updateImManager();
    void updatePreviewRender();
    // What the frame recorder asks of the canvas.
    renderPoseMeshEntity* recordedCharacter() const override { return render_anim_pose; }
    bool recordWaitsForBake() override;
    std::pair<int32_t, int32_t> recordViewSize() const override { return {width(), height()}; }
    renderManager& recordRenderer() override { return *render_manager; }
    bodyManager& recordBodies() override { return *body_manager; }
    void hideDecorationForRecord() override;
    void restoreDecorationAfterRecord() override;
    void recordRendered() override;
    void recordingFailed(const std::string& message) override;
    // The handle drag in mode 110.
    void processTransformRecord(const b2Vec2& point);
    // The window's menus and editing controls, locked while a drag is recorded; after the
    // current frame or event.
    void lockWindowForRecording(bool locked);
    // The deform editor follows the current frame; its preview shows what its motor alone
    // gives the region over the range, run again after every bake (at one frame after a
    // single-frame bake).
    void updateDeformEditRender();
    void previewDeformMotor(int32_t onlyFrame = -1);
    // The editors flagged for the scene to delete, with the draw lock held by the caller.
    void dropDeformEditRender();
    void dropWarpRender();
    // The mesh warp window registered with the ImGui manager, and dropped; draw lock held.
    void addWarpEditModule();
    void dropWarpEditModule();
    // What the input routing asks of the canvas (rig_canvas_gestures.cpp).
    bool inputPointerReaches() const override { return init_ready && !im_analysis_on; }
    bool inputPlaybackRuns() const override { return playback.isPlaying(); }
    bool inputWheelReaches() const override { return init_ready && draw_active; }
    int32_t inputRigMode() const override { return rig_mode; }
    bool inputUnderDrawLock(const std::function<void()>& work) override { return withDrawLock(work); }
    b2Vec2 inputWorldPoint(const b2Vec2& viewPoint) const override
    {
        return getWorldPosFromScreen(viewPoint);
    }
    bool panelsGesture(gesturePhase phase, const b2Vec2& viewPoint, uint32_t modifiers) override;
    bool panelsScroll(float deltaY) override;
    bool panelsKey(char32_t character) override;
    bool guideCanvasGesture(gesturePhase phase, const b2Vec2& viewPoint) override;
    bool toolGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) override;
    void beginModeGesture(const b2Vec2& world) override;
    void bonesGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) override;
    void boneRecordGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) override;
    void regionsPress(const b2Vec2& world) override;
    // The region (none for null or a hidden one) becomes the selection, as a user's pick does.
    void selectRegionAsPicked(meshRenderRegion* region);
    void guidesGesture(gesturePhase phase, const b2Vec2& world) override;
    void deformGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers) override;
    void deformHover(hoverPhase phase, const b2Vec2& viewPoint) override;
    void pathGesture(gesturePhase phase, const b2Vec2& world) override;
    void warpGesture(gesturePhase phase, const b2Vec2& viewPoint) override;
    void componentsGesture(gesturePhase phase, const b2Vec2& viewPoint) override;
    void inputPanStart(const b2Vec2& viewPoint) override { beginPan(viewPoint); }
    void inputPanStep(const b2Vec2& viewPoint) override { panTo(viewPoint); }
    void inputZoom(float factor) override { zoomCamera(factor); }
    // A press in the bones or recording mode: the motor node under it, else a bone pick.
    void pressNodeOrBone(const b2Vec2& world, uint32_t modifiers);
    // An editing bar's pointer handling; null once its holder has deleted it.
    static canvasEditBar* editBar(const QPointer<QWidget>& bar)
    {
        return dynamic_cast<canvasEditBar*>(bar.data());
    }
    void hostGuide(meshGuideMotor& guide);
    void createGuideCanvas();
    // Per frame while active: the current frame's strokes over the canvas.
    void updateGuideCanvas();
    void createAnchorPointDraw();
    // Per frame: texts, places and visibility for the view's size and the canvas's state.
    void updateFrameInfoRender();
    void processParticlesCacheLoad();
    void updateGuides();
    void updateForceFieldRenders();
    void shutDownCore();

    // Recompute steps of a drawn frame (rig_canvas_recompute.cpp).
    void processRecomputeCache();
    // What the bakes ask of the canvas.
    renderPoseMeshEntity* bakedCharacter() const override { return render_anim_pose; }
    void bakeBegan() override;
    void bakeProgressed(float fraction) override;
    void bakeEnded(bool fullPass, bool completed, int framesStored) override;
    void processSingleFrameCompute();
    void processCullBackface();
    // Playback's step of a drawn frame; the shortcut tips show in the bones mode while stopped.
    void updatePlayback();
    std::pair<int32_t, int32_t> playbackRange() const override;
    int32_t playbackFrame() const override;
    void playbackMoveTo(int32_t frame) override;

    // No bone motor or bone is selected; the change is announced after the current event.
    void clearBoneMotorSelection();
    // A pick or a box changed the selected bones: the renders' looks and the selected motor
    // follow, and the panels hear of it.
    void userBoneSelectionChanged();
    // Shown by the bones outline and the motor classes shown.
    bool isBoneRenderVisible(const boneRenderComponent* render) const;
    // Per-frame steps of the bones mode (rig_canvas_bones.cpp).
    void initPickerComponents();
    void updateBoneRenders();
    void updateVis();
    void updateBoneSelectionChange();
    void updateMotorSelectionChange();
    void updatePickerComponent();
    void updatePoseCurve();
    // Mode 100's gestures.
    bool mouseDownRigMotorNodeMode(const b2Vec2& point);
    void mouseDraggedRigMotorNodeMode(const b2Vec2& point);
    void mouseUpBoneRigMotorNodeMode();
    // Mode 100's release: the pose stroke ends, else the handle drag and the box selection.
    void mouseUpBonesMode();
    // The picked cage handle follows the point; the first drag of a press takes an undo step.
    void mouseDraggedBonesCage(const b2Vec2& world);
    void mouseDownSelectBone(const b2Vec2& point, uint32_t modifiers);
    void mouseDraggedPoseCurve(const b2Vec2& point);
    void mouseUpPoseCurve();
    // Every bone motor's handles at the current frame.
    void syncAllGuiNodes();
    // The character's pieces (rig_canvas_pose.cpp).
    renderPoseMeshEntity* buildPoseEntity();
    void attachMotorManagers(renderPoseMeshEntity& entity);
    // Tells the user once a character is posed with no region weighted: the same character
    // built again (a clip switched back, a tool window closed) is not reported again.
    void warnWhenUnweighted();
    textureObject* loadCharacterPicture();
    std::shared_ptr<textureObject> loadMap(const std::string& path);

    // Owned by the texture manager.
    textureObject* dotted_line_texture = nullptr;
    textureObject* package_texture = nullptr;
    std::shared_ptr<textureObject> atlas_texture;
    std::shared_ptr<textureObject> normal_texture;
    std::shared_ptr<textureObject> ambient_texture;
    std::shared_ptr<textureObject> specular_texture;
    // Owned by the render manager.
    renderPoseMeshEntity* render_anim_pose = nullptr;
    meshBonesMotor* selected_motor = nullptr;
    int32_t selected_motor_node_index = -1;

    tvk::deferredTaskList run_tasks;
    rigPlayback playback{*this};
    // A rebuild of the posed character is pending: the frame skips the scene and the draw.
    bool refresh_pose = false;
    int32_t rig_mode = 0;
    bool bone_renders_shown = true;
    bool path_renders_shown = false;
    bool force_field_renders_shown = false;
    bool guide_lines_visible = true;
    rigBakeService bake{*this};
    rigCanvasInput input{*this};

    bool cull_back_faces = true;
    bool center_on_pose = false;
    bool weighting_warned = false;
    bool exec_transform_record = false;
    float record_transform_speed = 1.0f;
    std::vector<b2Vec2> record_mouse_pos;
    // What the user did that asked for the next bake (a recording, a typed key), said with the
    // summary of that bake.
    QString bake_cause;

    rigFrameRecorder recorder{*this};
    // Off while frames are recorded.
    rigInfoOverlays info_overlays;
    int32_t select_motor_transform_submode = 0;

    bool init_ready = false;
    bool bone_selection_change = false;
    bool motor_selection_change = false;
    bool should_show_selected_regions = false;
    bool refresh_visible = false;
    bool should_refresh_texture = false;
    bool refresh_atlas_texture = false;

    bool ghosting_enable = false;
    int ghosting_back_frames = 3;
    int ghosting_next_frames = 3;
    int ghosting_step = 3;

    std::vector<boneRenderComponent*> bone_renders;
    std::unique_ptr<AppSideUtil::bonesSelectBoundsController> bones_select_bounds_controller;
    std::unique_ptr<AppSideUtil::bonesCageBoundsController> bones_cage_controller;
    AppSideUtil::boneMotorClassController bone_motor_class_controller;
    // Owned by the render manager.
    renderCurveEntity* pose_curve_render = nullptr;
    float pose_curve_opacity = 0.0f;
    bool pose_curve_drawing = false;
    bool can_pose_curve = true;
    bool undo_saved = false;
    bool bone_just_selected = false;
    b2Vec2 mouse_down_global_pt{0.0f, 0.0f};
    b2Vec2 mouse_down_global_offset{0.0f, 0.0f};

    // Deform and warp editors, in the "ui" group (the scene deletes them once flagged).
    deformRenderComponent* deform_edit_render = nullptr;
    // Set by the window around the canvas; handed to the editing bars it makes.
    editBarHost* edit_bar_host = nullptr;
    rigCanvasHost* host = nullptr;
    bool should_compute_deform_motor_mode = true;
    warpRenderComponent* warp_render = nullptr;
    // Warp editing: the mesh warp window, the bar, and the view point of the last drag event
    // (the bar takes the pointer's steps in view points).
    std::shared_ptr<WarpNodeEditSpace::WarpNodeEditModule> warp_node_edit_module;
    QPointer<QWidget> warp_edit_view;
    b2Vec2 warp_drag_last_pt = b2Vec2(0.0f, 0.0f);

    // Guides draw through the host; the project owns them.
    std::unique_ptr<meshGuideRenderHost> guide_host;
    std::vector<meshGuideMotor*> guide_objs;
    std::set<int32_t> hosted_guides;
    bool refresh_guide_renders = false;
    std::vector<forceFieldDraw*> force_field_renders;
    // The guide canvas; the engine state holds it too while this canvas lives.
    std::unique_ptr<GuideCanvas> guide_canvas;
    bool guide_canvas_active = false;
    bool guide_canvas_drawing = false;
    // Attachment tools; the draws live in the "ui" group.
    anchorPointDraw* anchor_point_draw = nullptr;
    vertAttachDraw* vert_attach_draw = nullptr;
    baryCentricTriDraw* bary_centric_draw = nullptr;
    bool anchor_point_active = false;
    bool vert_attach_active = false;
    bool bary_centric_active = false;
    bool load_particles_cache = false;
    std::vector<pathRenderComponent*> path_renders;
    int32_t select_path_transform_submode = 11;
    QPointer<QWidget> path_edit_view;
    // Mode 104's drags hand the bar the pointer's world step since the last event.
    b2Vec2 path_drag_last_pt = b2Vec2(0.0f, 0.0f);

    std::unique_ptr<PreviewDraw> preview_render;
    std::unique_ptr<canvasImGuiLayer> im_manager;
    std::shared_ptr<canvasAnalysisWindow> win_analysis;
    bool im_analysis_on = false;
    NVGcontext* nvg_context = nullptr;
    // Drawn last in each frame, over everything, while a panel shows.
    std::unique_ptr<canvasWidgetLayer> widget_layer;
    // The mode overlay's caption for the current mode, with the skin-swap suffix.
    void refreshModeCaption();
    std::unique_ptr<NanoComponent::Manager> nano_manager;
    void createNanoComponents();
    void updateNanoComponents();
};
