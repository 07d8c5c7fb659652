#include "app/canvas/rig_render_view.h"

#include "app/canvas/panels/canvas_widget_layer.h"
#include "app/canvas/panels/shortcut_tips.h"
#include "document/engine_values.h"
#include "motors/scene/gl/mesh_guide_render_host.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/canvas_camera.h"
#include "render/gl_host.h"
#include "render/imgui_manager.h"
#include "render/preview_draw.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"
#include "scene/body_manager.h"
#include "state/engine_state.h"
#include "state/guide_canvas.h"
#include "state/posed_character_mesh.h"
#include "state/rig_renames.h"
#include "widgets/nano_component.h"

#include <QOpenGLContext>

namespace {

constexpr float kStartCameraSize = 30.0f;
constexpr float kPoseFrameMargin = 1.35f;

} // namespace

RigRenderView::RigRenderView(QWidget* parent) : EditingCanvasView(parent)
{
    // The deform editors follow the pointer without a button too.
    setMouseTracking(true);
    // Skipped ticks must keep showing the last drawn frame.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Keys reach the canvas once it is clicked.
    setFocusPolicy(Qt::StrongFocus);
    drawOnRequest();
    run_tasks.setOnAppend([this] { requestFrame(); });

    // The handlers only raise flags and ask for the frame that does the work.
    auto& centre = tvk::NotificationCenter::defaultCenter();
    const auto raise = [this](bool RigRenderView::*flag) {
        return [this, flag](const tvk::Notification&) {
            this->*flag = true;
            requestFrame();
        };
    };
    centre.addObserver(this, raise(&RigRenderView::bone_selection_change), MAIN_NOTIFY_BONE_SELECTION_CHANGE);
    centre.addObserver(this, raise(&RigRenderView::motor_selection_change),
                       MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    centre.addObserver(this, raise(&RigRenderView::should_show_selected_regions),
                       MAIN_NOTIFY_REGION_SELECTION_CHANGE);
    centre.addObserver(this, raise(&RigRenderView::refresh_visible), MAIN_NOTIFY_ANIM_VIS_CHANGE);
}

RigRenderView::~RigRenderView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    stopDrawing();
    if (!render_manager) return;
    removePoseAnimRender();
    // The engine set's GL objects go with the context they were made in.
    makeCurrent();
    shutDownCore();
    doneCurrent();
}

void RigRenderView::shutDownCore()
{
    recorder.releaseGL();
    if (tvk::engine_state::getGuideCanvas() == guide_canvas.get()) tvk::engine_state::setGuideCanvas(nullptr);
    guide_canvas.reset();
    // The project's guides outlive the canvas: they stop drawing through it.
    if (meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager())
        for (meshGuideMotor* guide : guides->getMotors())
            guide->setDrawingHost(nullptr);
    guide_host.reset();
    preview_render.reset();
    im_manager.reset();
    nano_manager.reset();
    widget_layer.reset();
    if (nvg_context) {
        nvgDeleteGL3(nvg_context);
        nvg_context = nullptr;
    }
    bone_renders.clear();
    bones_select_bounds_controller.reset();
    bones_cage_controller.reset();
    releaseEngineSet();
}

void RigRenderView::initializeGL()
{
    EditingCanvasView::initializeGL();
    std::lock_guard<std::mutex> lock(draw_lock);
    initCore(kWorldScale, kWorldScale);
    createScene(programs);
    initPickerComponents();
    createGuideCanvas();
    createAnchorPointDraw();
    info_overlays.create(*basic_game);
    guide_host = std::make_unique<meshGuideRenderHost>(render_manager.get(), programs.plain);
    // A video guide's frames are decoded after the draw that asks for them.
    guide_host->setPictureChanged([this] { requestFrame(); });

    draw_active = true;
    rig_mode = rigModes::kBones;
    playback.setPlaying(false);

    if (!im_manager) im_manager = std::make_unique<IMGuiManager::manager>(1.0f);
    createWidgetUI();
    createNanoComponents();
    requestFrame();
    init_ready = true;
}

void RigRenderView::initCore(float worldXScaling, float worldYScaling)
{
    createEngineSet(worldXScaling, worldYScaling, programRowRig);
    camera->setCameraDimensions(kStartCameraSize, kStartCameraSize);
    camera->setCameraPos(b2Vec2(0.0f, 0.0f));
    updateCameraWithFrameSize(float(width()), float(height()));

    if (std::unique_ptr<textureObject> dotted =
            loadTextureFromBundleImage("dotted-line.png", false, false, 0.0f, 1.0f, 0.0f, 1.0f)) {
        dotted->name = "dotted-line.png";
        dotted_line_texture = dotted.release();
        texture_manager->addTexture(dotted_line_texture);
    }
    nvg_context = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (nvg_context) registerInterfaceFonts(nvg_context);
}

void RigRenderView::paintTick()
{
    // Skipped ticks keep showing the last drawn frame.
    if (playback.isPlaying() && !hasSettleFramesOwed() && !playback.isDue(tvk::engine_state::getPlaybackSpeed()))
        return;
    drawView();
}

bool RigRenderView::keepsDrawing() const
{
    return playback.isPlaying() || bake.isPending() || bake.singleFrameRequested() ||
           recorder.isRecording() || !run_tasks.empty() || info_overlays.isLogFading() ||
           EditingCanvasView::keepsDrawing();
}

void RigRenderView::drawView()
{
    // The canvas never sits in a scrolled view, so its visible rectangle starts at the origin.
    render_manager->setViewportOffset(b2Vec2(0.0f, 0.0f));
    const glm::vec4 clear = tvk::engine_state::getGLClearColor();
    render_manager->applyViewport();
    // The canvas is opaque: an alpha below 1 would let the window show through.
    tvk::gl::clearColorAndDepth(clear.r, clear.g, clear.b, 1.0f);
    if (!refresh_pose) {
        body_manager->update();
        basic_game->update();
        render_manager->drawFrame(body_manager.get(), 0);
        render_manager->removeMarkedEntities();
        body_manager->cleanupBodies();
        processRecomputeCache();
    }
    updateState();
    updateGuideCanvas();
    updatePreviewRender();
    updateImManager();
    processParticlesCacheLoad();
    if (widget_layer) widget_layer->draw(width(), height());
    // Over everything else the canvas draws, the view thumbnail and captions included.
    if (!playback.isPlaying() && rig_mode == rigModes::kBones)
        AppSideUtil::drawShortcutTips(nvg_context, float(width()), float(height()));
    // Over full bakes only: the quick rebake after each handle drag would flash it. Recorded
    // frames show the character alone.
    const bool bannerShown = bake.isFullPassRunning() && !recorder.isRecording();
    drawBusyBannerOver(nvg_context, bannerShown ? "Baking Animation..." : "", getRecomputeProgress());
}

void RigRenderView::updateState()
{
    if (should_refresh_texture) {
        refreshPackageTexture();
        should_refresh_texture = false;
    }
    if (refresh_atlas_texture) {
        refresh_atlas_texture = false;
        refreshAtlasTexture();
        createPreviewRender();
    }
    if (refresh_pose) {
        refresh_pose = false;
        instantRefreshPose(false);
        post(MAIN_NOTIFY_REGION_NEW_CHANGE);
    }
    if (refresh_guide_renders) {
        createGuideRenders();
        refresh_guide_renders = false;
    }
    updatePlayback();
    updateBoneSelectionChange();
    updateMotorSelectionChange();
    updatePickerComponent();
    updateDeformEditRender();
    recorder.update();
    updateForceFieldRenders();
    if (should_show_selected_regions) {
        should_show_selected_regions = false;
        showSelectedRegions();
    }
    updateVis();
    updateGuides();
    updateBoneRenders();
    updatePoseCurve();
    updateFrameInfoRender();
    updateNanoComponents();
    if (bones_cage_controller && render_anim_pose && render_anim_pose->getBonesMotorManager())
        bones_cage_controller->refresh(*render_anim_pose->getBonesMotorManager(),
                                       float(tvk::engine_state::getCurrentTime()));
    runTasks();
}

void RigRenderView::post(const char* name) const
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(name, this);
}

void RigRenderView::runTasks()
{
    if (run_tasks.empty()) return;
    // Tasks change the rig (a composed clip's motors, say), which a running bake reads on
    // its own thread: it is stopped first and bakes again in the next frame.
    bake.interrupt();
    run_tasks.runAll();
}

void RigRenderView::updateImManager()
{
    if (!im_manager || !im_manager->hasClients()) return;
    im_manager->setDisplaySize(float(width()), float(height()));
    const QPointF pointer = input.toolWindowPointer();
    im_manager->setMouse(float(pointer.x()), float(pointer.y()), input.takeToolWindowButton());
    im_manager->render();
    if (win_analysis && win_analysis->getIsDismissed()) removeAnimationAnalysisUI();
}

void RigRenderView::setImManager(std::unique_ptr<canvasImGuiLayer> manager)
{
    runHoldingDrawLock([&] {
        // The layer replaced takes its GL objects with it, which live in this canvas's context.
        const glContextScope glContext(*this);
        im_manager = std::move(manager);
    });
}

RigRenderView::glContextScope::glContextScope(RigRenderView& view)
    : view(view), madeCurrent(QOpenGLContext::currentContext() != view.context())
{
    if (madeCurrent) view.makeCurrent();
}

RigRenderView::glContextScope::~glContextScope()
{
    if (madeCurrent) view.doneCurrent();
}

bool RigRenderView::runUnderDrawLock(const std::function<void()>& work)
{
    return withDrawLock([&] {
        bake.interrupt();
        work();
    });
}

void RigRenderView::runHoldingDrawLock(const std::function<void()>& work)
{
    // Inside a frame this thread holds the lock already; a bake may run all the same.
    if (runUnderDrawLock(work)) return;
    bake.interrupt();
    work();
}

void RigRenderView::renameBone(meshBone* bone, const std::string& name)
{
    runHoldingDrawLock([&] { AppSideUtil::renameBone(bone, name); });
}

void RigRenderView::renameMeshRegion(meshRenderRegion* region, const std::string& name)
{
    runHoldingDrawLock([&] { AppSideUtil::renameRegion(region, name); });
}

void RigRenderView::centerCameraOnPose()
{
    const posedCharacterMesh* posed = tvk::engine_state::getRenderPoseEntity();
    if (!posed) return;
    const auto [low, high] = posed->getPointsBounds();
    frameCameraOn(b2Vec2(low.x, low.y), b2Vec2(high.x, high.y));
}

void RigRenderView::centerCameraOnPoseWhenBaked()
{
    center_on_pose = true;
    requestFrame();
}

void RigRenderView::frameCameraOn(const b2Vec2& low, const b2Vec2& high)
{
    if (!camera) return;
    const AppSideUtil::poseCameraFrame frame = AppSideUtil::computePoseCameraFrame(
        low, high, camera->getCameraWidth(), camera->getCameraHeight(), kPoseFrameMargin);
    if (frame.size.x > 0.0f && frame.size.y > 0.0f) {
        camera->setCameraDimensions(frame.size.x, frame.size.y);
        camera->setCameraPos(frame.centre);
    }
}

