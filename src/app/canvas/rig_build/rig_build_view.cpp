/*
 * Runs the rig-building canvas: sets up its GL objects, draws its frames, hosts the overlay and
 * swap image windows and sends mouse input to the edit mode in force. Requests are left as flags
 * or plain values, and updateState serves them at the start of drawView, before anything is drawn,
 * so one request can raise another that is served in the same frame. Mouse handlers do their work
 * inside withDrawLock, which also makes the GL context current. File dialogs are started from
 * zero-delay timers, so they open after the frame that asked for them. Input is ignored until
 * initializeGL has finished, and presses, moves and releases also while a rig reload is pending.
 */
#include "app/canvas/rig_build/rig_build_view.h"

#include "app/canvas/panels/canvas_widget_layer.h"
#include "app/canvas/panels/shortcut_tips.h"
#include "app/canvas/rig_build/rig_regions_controller.h"
#include "app/controls/interface_helpers.h"
#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/canvas_camera.h"
#include "render/components/bone_render_component.h"
#include "render/components/bound_control_nodes.h"
#include "render/components/deform_render_component.h"
#include "render/components/group_box_render_component.h"
#include "render/gl_host.h"
#include "render/imgui_manager.h"
#include "render/program_set.h"
#include "render/render_curve_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/rig_overlay_image.h"
#include "render/shader_program.h"
#include "render/swap_image_widget.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"
#include "scene/body_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <imgui.h>

namespace engine_state = tvk::engine_state;

namespace {

// Width and height of the camera's view at set-up; the first drawView then passes the widget's
// real size and pixel scale to the camera.
constexpr float kStartCameraSize = 30.0f;
constexpr float kPoseFrameMargin = 1.35f;
constexpr float kUIScaleCap = 2.0f;

} // namespace

BoneRenderView::BoneRenderView(QWidget* parent) : EditingCanvasView(parent)
{
    // Frames come on request, which is why the handlers below end with requestFrame().
    drawOnRequest();
    setAcceptDrops(true);
    // Without tracking, Qt sends moves only while a button is held, and the hover work in
    // mouseMoveEvent would not run.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    auto& centre = tvk::NotificationCenter::defaultCenter();
    // Both callbacks capture this, so the destructor must remove the observer before the members
    // go.
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            withDrawLock([this] { updateBoneWeightVis(); });
            requestFrame();
        },
        MAIN_NOTIFY_REGION_WEIGHT_ASSOCIATION_CHANGE);
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            // Sets a flag and no more: updateVisible() applies the new visibility inside the next
            // frame.
            setRefreshVisible(true);
            requestFrame();
        },
        MAIN_NOTIFY_RIG_VIS_CHANGE);
}

// Observers go first and drawing stops next, so neither a notification nor a frame can reach
// half-destroyed members. A null render_manager means set-up never built the engine set, so there
// is nothing to release and no context to make current.
BoneRenderView::~BoneRenderView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    stopDrawing();
    if (!render_manager) return;
    makeCurrent();
    shutDownCore();
    doneCurrent();
}

// Releases what depends on the GL context, which the caller must have made current. The order
// matters: users of the render manager and its textures go before releaseEngineSet().
void BoneRenderView::shutDownCore()
{
    // The overlay's pictures are this context's textures.
    rig_overlay.reset();
    swap_image_widget.reset();
    // The render manager owns this entity and frees it with the engine set, so the pointer is just
    // dropped.
    swap_mesh_render = nullptr;
    im_manager.reset();
    widget_layer.reset();
    if (ctx) {
        nvgDeleteGL3(ctx);
        ctx = nullptr;
    }
    releaseEngineSet();
    // After the render manager, which may still have drawn the preview with it.
    swap_texture.reset();
}

// Builds the canvas once Qt has made the context current, which is why it takes the lock directly
// instead of through withDrawLock(). The engine set comes first because the scene, pickers, curve
// and windows are all built on its managers and programs.
void BoneRenderView::initializeGL()
{
    EditingCanvasView::initializeGL();
    std::lock_guard<std::mutex> lock(draw_lock);
    select_tri_data_index = -1;
    transform_mode = rigTransformHandles::kMoveTool;
    transform_submode = 0;
    bone_submode = kEditBones;
    bone_weight_style = kBrushWeight;
    draw_active = true;
    initCore(2.0f, 2.0f);
    createScene({.plain = programs.plain});
    AppSideUtil::createBoneFrameInfoRender(info_renders, *basic_game);
    // The page may open in any mode: its caption from the first frame.
    AppSideUtil::setRigModeCaption(info_renders);
    if (engine_state::getBoneEditMode() == kBoneRigMode) AppSideUtil::setBoneEditModeCaption(info_renders, bone_submode);
    initPickerComponents();
    initBoneWeightCircle();
    initBoneComposition();
    // Without the line texture no curve entity is made and bone_rig_curve_render stays null.
    if (textureObject* line = basic_game->getGameTexture("line-block.png")) {
        bone_rig_curve_render = new renderCurveEntity(programs.plain, line);
        bone_rig_curve_render->tag = 2;
        bone_rig_curve_render->visible = false;
        render_manager->addEntity(bone_rig_curve_render);
    }
    ctx = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (ctx) {
        registerInterfaceFonts(ctx);
        rig_display_module.loadFonts(ctx);
    }
    createWidgetUI();
    im_manager = std::make_unique<IMGuiManager::manager>(1.0f);
    requestFrame();
    // Set last: the input handlers test it and return while it is false, so none of them meets a
    // partly built canvas.
    init_ready = true;
}

void BoneRenderView::initCore(float worldXScaling, float worldYScaling)
{
    createEngineSet(worldXScaling, worldYScaling, programRowCanvas);
    camera->setCameraDimensions(kStartCameraSize, kStartCameraSize);
    camera->setCameraPos(b2Vec2(0.0f, 0.0f));
}

// Makes an empty composition only when the engine has none and no reload is pending. With a reload
// pending the pointer may stay null until updateWithNewData() runs, so users of bone_composition
// must allow for null.
void BoneRenderView::initBoneComposition()
{
    if (!should_update_with_new_data && !engine_state::getGlobalBoneComposition())
        engine_state::setGlobalBoneComposition(new meshBoneComposition());
    bone_composition = engine_state::getGlobalBoneComposition();
}

// Draws one frame in a fixed order: requests and state, then the scene, then vector overlays, tool
// windows and widget panels on top. Marked entities are removed after the scene is drawn, so an
// entity marked during updateState() still exists while this frame is drawn.
void BoneRenderView::drawView()
{
    if (!first_size_set) {
        camera->updateCameraWithFrameSize(float(width()), float(height()), float(pixelScale()));
        first_size_set = true;
    }
    render_manager->setViewportOffset(b2Vec2(0.0f, 0.0f));
    render_manager->applyViewport();
    const glm::vec4 clear = engine_state::getGLClearColor();
    tvk::gl::clearColorAndDepth(clear.r, clear.g, clear.b, 1.0f);
    updateState();
    // Follows updateState() so that the preview uses this frame's region points and the fade value
    // just stepped.
    updateSwapMeshRender();
    AppSideUtil::updateBoneFrameInfoRender(info_renders, bone_submode, can_bone_rig_curve, float(width()),
                                           float(height()));
    body_manager->update();
    basic_game->update();
    render_manager->drawFrame(body_manager.get(), 0);
    const float w = float(width()), h = float(height());
    transform_handles.draw(ctx, w, h, *render_manager);
    drawBrushEdge(w, h);
    if (engine_state::getBoneEditMode() == kRegionRigMode && rig_regions_controller) {
        // This is Qt's widget position with y down, unlike pointerEvent::view, whose y runs up.
        const QPointF mouse = mapFromGlobal(QCursor::pos());
        rig_regions_controller->drawRulers(ctx, w, h, *render_manager,
                                           b2Vec2(float(mouse.x()), float(mouse.y())),
                                           engine_state::getUIScale(kUIScaleCap));
    }
    if (group_select_bones.empty())
        rig_display_module.draw(ctx, engine_state::getBoneEditMode(), bone_submode, int(w), int(h));
    AppSideUtil::drawShortcutTips(ctx, w, h);
    updateImManager();
    render_manager->removeMarkedEntities();
    body_manager->cleanupBodies();
    if (widget_layer) widget_layer->draw(width(), height());
    drawBusyBannerOver(ctx, "", 0.0f);
    ++drawn_frames;
}

// Does nothing when the window already exists or the manager is not built yet, so repeated calls
// keep the first window and its picture.
void BoneRenderView::createRigOverlayWidget()
{
    withDrawLock([this] {
        if (rig_overlay || !im_manager) return;
        rig_overlay = std::make_shared<RigOverlayImage>(render_manager.get(), programs.plain);
        im_manager->addClient("rig overlay", rig_overlay);
    });
}

void BoneRenderView::showRigOverlayWidget(bool show)
{
    withDrawLock([&] {
        if (rig_overlay) rig_overlay->setVisible(show);
    });
}

void BoneRenderView::createSwapImageWidget()
{
    withDrawLock([this] {
        if (swap_image_widget || !im_manager) return;
        swap_image_widget = std::make_shared<SwapImageWidget>();
        im_manager->addClient("swap image", swap_image_widget);
    });
}

void BoneRenderView::showSwapImageWidget(bool show)
{
    withDrawLock([&] {
        if (swap_image_widget) swap_image_widget->setVisible(show);
    });
}

void BoneRenderView::updateImManager()
{
    if (!im_manager || !im_manager->hasClients()) return;
    // The dialog runs its own event loop, so it is put off until this frame has ended and let go
    // of the draw lock.
    if (rig_overlay && rig_overlay->takeSetImageRequest())
        QTimer::singleShot(0, this, &BoneRenderView::askForOverlayImage);
    // Both windows are served every frame, whichever of them exists.
    serveSwapImageWidget();
    const QPointF pointer = mapFromGlobal(QCursor::pos());
    im_manager->setDisplaySize(float(width()), float(height()));
    // Compares for equality: left together with another button counts as not pressed for the tool
    // windows.
    im_manager->setMouse(float(pointer.x()), float(pointer.y()),
                         QGuiApplication::mouseButtons() == Qt::LeftButton);
    im_manager->render();
}

void BoneRenderView::askForOverlayImage()
{
    QFileDialog panel(this, "Pick Overlay Image");
    panel.setObjectName("overlayImagePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("Images (*.png *.jpg *.jpeg)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    const std::string path = panel.selectedFiles().front().toStdString();
    // The window is looked up again under the lock, because events were handled while the dialog
    // was open.
    withDrawLock([&] {
        if (rig_overlay) rig_overlay->setImagePath(path);
    });
}

// ImGui's capture flag dates from its last frame, so it counts only while one of the windows is
// visible; a hidden window does not block the canvas.
bool BoneRenderView::toolWindowHasMouse() const
{
    const bool shown = (rig_overlay && rig_overlay->isVisible()) || (swap_image_widget && swap_image_widget->isVisible());
    return shown && im_manager && im_manager->getIO()->WantCaptureMouse;
}

// Serves at most one request a frame, load before apply before close; one that is passed over is
// not taken and waits for a later frame.
void BoneRenderView::serveSwapImageWidget()
{
    if (!swap_image_widget) return;
    if (swap_image_widget->takeLoadRequest())
        QTimer::singleShot(0, this, &BoneRenderView::askForSwapImage);
    else if (swap_image_widget->takeApplyRequest())
        createSwapMeshRender(swap_image_widget->getImagePath(), false);
    else if (swap_image_widget->takeCloseRequest())
        removeSwapMeshRender();
    // Passed on after the requests, so an apply builds for the target set by the frame before; -1
    // means no region is selected.
    swap_image_widget->setTargetRegion(select_tri_data_index);
}

void BoneRenderView::askForSwapImage()
{
    QFileDialog panel(this, "Pick Swap Image");
    panel.setObjectName("swapImagePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("PNG Images (*.png)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    const std::string path = panel.selectedFiles().front().toStdString();
    if (!swap_image_widget) return;
    swap_image_widget->setImagePath(path);
    // Called from a timer, outside any frame, so the build has to take the draw lock itself.
    createSwapMeshRender(path, true);
}

// Builds the preview mesh for the window's target region, with the picture stretched over the
// region's UV box. Pass lock as false only where the draw lock is already held.
void BoneRenderView::createSwapMeshRender(const std::string& path, bool lock)
{
    if (!swap_image_widget) return;
    const auto build = [&] {
        const int index = swap_image_widget->getTargetRegion();
        swap_image_widget->setShownRegion(index);
        if (index < 0 || index >= int(tri_packages.size())) return;
        // The path without the lock does not go through withDrawLock(), so the context is made
        // current here.
        makeCurrent();
        // The old mesh points at the old swap_texture, which the load below replaces. Marking
        // alone would leave the mesh alive with a dangling texture, so it is marked and removed at
        // once.
        removeSwapMeshRender();
        render_manager->removeMarkedEntities();
        const SwapImageWidget& w = *swap_image_widget;
        swap_texture = loadTextureFromFile(path, "", true, false, true, w.crop_left, w.crop_right, w.crop_top,
                                           w.crop_bottom, 0.0f, 1.0f, 0.0f, 1.0f);
        // The old preview is already gone, so an unreadable picture leaves the region with none.
        if (!swap_texture) return;
        swap_mesh_render = new renderGeneralTrianglesEntity(programs.plain, swap_texture.get());
        swap_mesh_render->tag = 2;
        render_manager->addEntity(swap_mesh_render);
        const meshTriPackage& package = *tri_packages[std::size_t(index)].package;
        cache_swap_uvs = package.getTriUvs();
        // Starting from the opposite corners lets the first UV within 0 to 1 replace both. For u
        // values 0.25, 0.5 and 0.75, low is 0.25 and the extent 0.5, so they become 0, 0.5 and 1.
        glm::vec2 low(1.0f, 1.0f), high(0.0f, 0.0f);
        for (const glm::vec2& uv : cache_swap_uvs) {
            low = glm::min(low, uv);
            high = glm::max(high, uv);
        }
        // A flat box has no extent to stretch: that axis maps to the picture's middle.
        const glm::vec2 extent = high - low;
        for (glm::vec2& uv : cache_swap_uvs)
            uv = glm::vec2(extent.x > 0.0f ? (uv.x - low.x) / extent.x : 0.5f,
                           extent.y > 0.0f ? (uv.y - low.y) / extent.y : 0.5f);
        updateSwapMeshRender();
        swap_mesh_render->setAllColors(1.0f, 1.0f, 1.0f, 1.0f);
    };
    if (lock)
        withDrawLock(build);
    else
        build();
}

// Refills the preview from the region's current points each frame, so it follows the region as it
// moves, and pulses its alpha with fade_value.
void BoneRenderView::updateSwapMeshRender()
{
    if (!swap_mesh_render || !swap_image_widget) return;
    const int index = swap_image_widget->getShownRegion();
    if (index < 0 || index >= int(tri_packages.size())) return;
    const meshTriPackage& package = *tri_packages[std::size_t(index)].package;
    // The cached UVs pair with the points by position. If the region's point count has changed
    // since the build, the mesh keeps its last geometry instead of mixing the two.
    if (cache_swap_uvs.size() != package.getFinalTriPts().size()) return;
    swap_mesh_render->resize(int(cache_swap_uvs.size()), int(package.getTriIndices().size() / 3));
    swap_mesh_render->fillData(package.getFinalTriPts(), package.getTriIndices(), cache_swap_uvs, true);
    const float f = fade_value.getValue();
    swap_mesh_render->setAllColors(1.0f, 1.0f, 1.0f, f);
}

// Marks the mesh and forgets it; the render manager, its owner, removes it at the next
// removeMarkedEntities(). swap_texture is kept, since the marked mesh may still be drawn with it
// until then.
void BoneRenderView::removeSwapMeshRender()
{
    if (swap_mesh_render) swap_mesh_render->removeMark = true;
    swap_mesh_render = nullptr;
}

// Serves the queued requests and then brings the scene up to date. The order carries meaning:
// additions come before selection and a reload before the camera fit, so each later step sees the
// result of the earlier ones.
void BoneRenderView::updateState()
{
    if (should_add_tri_data) {
        should_add_tri_data = false;
        if (addTriPackagesByName({add_tri_data_name}, {add_tri_data_pos})) {
            // Raises the selection request served further down, so the new region, last in the
            // list, is picked in this same frame.
            should_select_tri_data = true;
            select_tri_data_index = int(tri_packages.size()) - 1;
        }
    }
    if (!delay_add_mesh_strings.empty()) {
        // Positions only when there is one for every name.
        if (delay_add_mesh_strings.size() != delay_add_mesh_positions.size()) delay_add_mesh_positions.clear();
        // Regions that spill out of the view are all brought into it.
        if (addTriPackagesByName(delay_add_mesh_strings, delay_add_mesh_positions, delay_add_undo_step_taken) &&
            !viewHoldsAllRegions())
            center_on_pose = true;
        delay_add_mesh_strings.clear();
        delay_add_mesh_positions.clear();
        delay_add_undo_step_taken = false;
    }
    if (should_select_tri_data) {
        should_select_tri_data = false;
        initSelectMeshRender(select_tri_data_index);
        if (select_tri_data_index == -1)
            hidePickerComponent();
        else
            showPickerComponent();
    }
    if (should_add_bone) {
        should_add_bone = false;
        // The result becomes the selection and so the base of the next bone: three clicks in a row
        // make a chain, not three siblings.
        selected_bone = addBone(delay_tap_pos, selected_bone);
    }
    // Null stands for no request, so a deselection cannot be asked for through this pointer.
    if (delay_select_bone) {
        doSelectBone(delay_select_bone);
        delay_select_bone = nullptr;
        delay_select_refresh = false;
    }
    if (delay_group_select_refresh) {
        refreshGroupBones();
        delay_group_select_refresh = false;
    }
    if (should_refresh_texture) {
        refreshPackageTexture();
        should_refresh_texture = false;
    }
    if (should_update_with_new_data) {
        should_update_with_new_data = false;
        updateWithNewData();
    }
    // Comes after the additions and the reload, so the fit measures the regions as they are now.
    if (center_on_pose) {
        center_on_pose = false;
        centerCameraOnPose();
    }
    // Skipped while test posing, so the rest transforms stay as last computed in the other modes
    // while bones are being posed.
    if (bone_composition && bone_composition->getRootBone() && engine_state::getBoneEditMode() != kTestRigMode)
        bone_composition->getRootBone()->computeRestParentTransforms();
    updatePickerComponent();
    fade_value.step();
    if (select_mesh_render) {
        const float f = fade_value.getValue();
        // Colour and alpha pulse together here, while the swap preview pulses its alpha alone.
        select_mesh_render->setAllColors(f, f, f, f);
    }
    updateVisible();
    updateBoneRenders();
    updateBoneRigCurve();
    if (rig_regions_controller) rig_regions_controller->updateBoxes();
}

// Leaving the weight submode hides the brush circle at once, under the lock; entering it does not
// show the circle here, as enterEvent() does that when the pointer comes in.
void BoneRenderView::setBoneSubmode(int submode)
{
    bone_submode = submode;
    if (submode != kWeightBones && bone_weight_circle_render)
        withDrawLock([&] { bone_weight_circle_render->setVisible(false); });
    requestFrame();
}

// Works only when refresh_visible was raised, so code that changes visibility must call
// setRefreshVisible(true). A bone shows when both the switch for all bones and its own entry in
// the engine state allow it.
void BoneRenderView::updateVisible()
{
    if (!refresh_visible) return;
    refresh_visible = false;
    for (boneRenderComponent* render : bone_renders)
        render->setVisible(show_bone_renders && engine_state::isItemVisible("rigBones", render->getBone()->getName()));
    for (AppSideUtil::triPacketData& packet : tri_packages)
        packet.render->visible = isRegionShown(*packet.package);
}

// Keeps a gesture to one undo step: the press clears undo_saved, the first call pushes the state
// and later calls return. A drag whose 40 moves each call this still records one step.
void BoneRenderView::tryUndoSave()
{
    if (undo_saved) return;
    undo_saved = true;
    pushRigUndo();
}

void BoneRenderView::pushRigUndo()
{
    engine_state::pushUndoState(engine_state::UNDO_RIG, false, true);
}

bool BoneRenderView::withDrawLock(const std::function<void()>& work)
{
    return EditingCanvasView::withDrawLock([&] {
        // Before set-up there is no engine set, so the context is left alone and the work runs
        // without it.
        if (render_manager) makeCurrent();
        work();
    });
}

void BoneRenderView::post(const char* name)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(name, this);
}

// ---- Camera ----

void BoneRenderView::centerCameraOnPose()
{
    // With no camera, or no regions to measure, the view stays as it is.
    if (!camera) return;
    if (const std::optional<AppSideUtil::worldBox> box = AppSideUtil::triRendersBounds(tri_packages))
        camera->frameBox(box->low, box->high, kPoseFrameMargin);
}

// Compares the regions' common box with the camera view, stored as low x, low y, high x, high y.
// Touching an edge counts as inside, and a rig with no regions counts as held.
bool BoneRenderView::viewHoldsAllRegions() const
{
    const std::optional<AppSideUtil::worldBox> box = AppSideUtil::triRendersBounds(tri_packages);
    const float* view = render_manager->cameraView;
    return !box || (box->low.x >= view[0] && box->low.y >= view[1] && box->high.x <= view[2] && box->high.y <= view[3]);
}

// ---- Input ----

BoneRenderView::pointerEvent BoneRenderView::makePointerEvent(const QMouseEvent* event)
{
    pointerEvent pointer;
    const QPointF at = getScreenPos(event);
    pointer.view = b2Vec2(float(at.x()), float(at.y()));
    pointer.world = getWorldPosFromScreen(pointer.view);
    // Measured from last_left_pos, which a press updates only after this call; on a press the
    // delta is therefore the jump from the previous gesture, not a drag.
    pointer.delta = pointer.view - last_left_pos;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    pointer.shift = modifiers & Qt::ShiftModifier;
    // On macOS, Qt reports the Command key as ControlModifier.
    pointer.command = modifiers & Qt::ControlModifier;
    pointer.option = modifiers & Qt::AltModifier;
    return pointer;
}

// Offers a left press to the widget panels first, then to panning, and last to the edit mode. The
// undo flag is cleared only once the press is known to be for the rig.
void BoneRenderView::mousePressEvent(QMouseEvent* event)
{
    // Until the next frame reloads it, the canvas still shows a rig that was replaced.
    AppSideUtil::setShortcutTipsMode(false, "", "", "");
    if (!init_ready || should_update_with_new_data || toolWindowHasMouse()) return;
    const pointerEvent pointer = makePointerEvent(event);
    withDrawLock([&] {
        if (event->button() == Qt::RightButton) {
            beginPan(pointer.view);
            return;
        }
        if (event->button() != Qt::LeftButton) return;
        last_left_pos = pointer.view;
        // The panels count y from the top: in a view 600 high, a view y of 450 is passed as 150.
        if (widget_layer && widget_layer->pointerDown(int(pointer.view.x), int(float(height()) - pointer.view.y),
                                                      pointer.shift, pointer.command))
            return;
        if (isPanKeyDown()) {
            beginPan(pointer.view);
            return;
        }
        prepUndoSave();
        switch (engine_state::getBoneEditMode()) {
        case kRegionRigMode:
            mouseDownBoneRegionMode(pointer);
            break;
        case kBoneRigMode:
            // Shift starts a bone curve with no points yet; in the weight submode Shift goes on to
            // the normal handler instead.
            if (pointer.shift && bone_submode != kWeightBones) {
                bone_rig_curve_drawing = true;
                bone_rig_curve_points.clear();
            } else
                mouseDownBoneEditMode(pointer);
            break;
        case kTestRigMode:
            mouseDownBoneTestMode(pointer);
            break;
        default:
            break;
        }
    });
}

// Order decides who gets the move: panels, then reparenting (right button with Shift) or panning,
// then hover without the left button, then the mode's drag.
void BoneRenderView::mouseMoveEvent(QMouseEvent* event)
{
    // Until the next frame reloads it, the canvas still shows a rig that was replaced.
    if (!init_ready || should_update_with_new_data) return;
    const pointerEvent pointer = makePointerEvent(event);
    const Qt::MouseButtons buttons = event->buttons();
    withDrawLock([&] {
        if (widget_layer && widget_layer->pointerMoved(int(pointer.view.x), int(float(height()) - pointer.view.y)))
            return;
        const bool leftDrag = buttons & Qt::LeftButton;
        if (buttons & Qt::RightButton || (leftDrag && isPanKeyDown())) {
            if (buttons & Qt::RightButton && pointer.shift) {
                mouseMovedReparentMode(pointer);
                return;
            }
            panTo(pointer.view);
            return;
        }
        if (!leftDrag) {
            if (engine_state::getBoneEditMode() == kBoneRigMode) mouseMovedBoneEditMode(pointer);
            // The region under the pointer, the topmost shown, is named in the corner.
            if (engine_state::getBoneEditMode() == kRegionRigMode) {
                // Later packets lie on top, so the search runs backwards and stops at the first
                // shown region holding the point. Finding none passes an empty name, which
                // replaces the last one.
                std::string hovered;
                for (auto packet = tri_packages.rbegin(); packet != tri_packages.rend(); ++packet)
                    if (packet->package->containsPoint(glm::vec2(pointer.world.x, pointer.world.y)) &&
                        isRegionShown(*packet->package)) {
                        hovered = packet->package->getName();
                        break;
                    }
                rig_display_module.setRegionName(hovered);
            }
            return;
        }
        switch (engine_state::getBoneEditMode()) {
        case kRegionRigMode:
            mouseDraggedBoneRegionMode(pointer);
            break;
        case kBoneRigMode:
            // Shift pressed in mid-drag also switches to the curve. Once begun, letting go of
            // Shift does not end it; only the release of the button does.
            if (pointer.shift && bone_submode != kWeightBones) bone_rig_curve_drawing = true;
            if (bone_rig_curve_drawing)
                mouseDraggedBoneRigCurve(pointer);
            else
                mouseDraggedBoneEditMode(pointer);
            break;
        case kTestRigMode:
            mouseDraggedBoneTestMode(pointer);
            break;
        default:
            break;
        }
        // Updated after the handler, so the next move's delta covers just the step since this one.
        // Moves taken by panels or panning return earlier and leave it alone.
        last_left_pos = pointer.view;
    });
}

// Ends the gesture. Work that opens a dialog is only noted under the lock and started after it is
// released, since the dialog's event loop may need to draw frames.
void BoneRenderView::mouseReleaseEvent(QMouseEvent* event)
{
    // Until the next frame reloads it, the canvas still shows a rig that was replaced.
    if (!init_ready || should_update_with_new_data) return;
    const pointerEvent pointer = makePointerEvent(event);
    if (event->button() == Qt::RightButton) {
        meshBone* candidate = nullptr;
        withDrawLock([&] {
            // Taken and cleared in one step, so the same candidate cannot be offered again by a
            // later right-button release.
            candidate = try_parent_bone;
            try_parent_bone = nullptr;
        });
        if (candidate) QTimer::singleShot(0, this, [this, candidate] { runReparentBone(candidate); });
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    bool chainCurve = false;
    withDrawLock([&] {
        if ((widget_layer && widget_layer->pointerUp()) || isPanKeyDown()) return;
        switch (engine_state::getBoneEditMode()) {
        case kRegionRigMode:
            mouseUpBoneRegionMode(pointer);
            break;
        case kBoneRigMode:
            if (bone_rig_curve_drawing) {
                bone_rig_curve_drawing = false;
                // A curve drawn while chains are not allowed ends here without making bones.
                chainCurve = can_bone_rig_curve;
            } else
                mouseUpBoneEditMode(pointer);
            break;
        case kTestRigMode:
            releaseBoneHandle();
            break;
        default:
            break;
        }
    });
    if (chainCurve) mouseUpBoneRigCurve();
}

void BoneRenderView::wheelEvent(QWheelEvent* event)
{
    if (!init_ready || !draw_active) return;
    // Qt gives 120 units for one notch of a common mouse wheel, so the panels are passed notches:
    // 240 becomes 2.
    const float delta = float(event->angleDelta().y());
    withDrawLock([&] {
        if ((widget_layer && widget_layer->scroll(delta / 120.0f)) || delta == 0.0f) return;
        // Only the sign counts: a small trackpad step of 15 zooms by the same factor as a full
        // notch of 120.
        zoomCamera(delta > 0.0f ? 1.1f : 0.9f);
    });
}

bool BoneRenderView::keepsDrawing() const
{
    // A bone group hides the corner text, whose frames then do not count.
    return EditingCanvasView::keepsDrawing() ||
           (group_select_bones.empty() && rig_display_module.waitsToShow());
}

bool BoneRenderView::event(QEvent* event)
{
    // A pinch that is handled stops here; other events go on to the base class.
    return zoomOnPinch(event) || EditingCanvasView::event(event);
}

// Brings the brush circle back when the pointer returns, but only for the brush style in the
// weight submode.
void BoneRenderView::enterEvent(QEnterEvent* event)
{
    EditingCanvasView::enterEvent(event);
    if (engine_state::getBoneEditMode() == kBoneRigMode && bone_submode == kWeightBones &&
        bone_weight_style == kBrushWeight && bone_weight_circle_render)
        withDrawLock([&] { bone_weight_circle_render->setVisible(true); });
}

// Hides the circle whatever the submode or style, so none is left on the canvas once the pointer
// is outside.
void BoneRenderView::leaveEvent(QEvent* event)
{
    EditingCanvasView::leaveEvent(event);
    if (engine_state::getBoneEditMode() == kBoneRigMode && bone_weight_circle_render)
        withDrawLock([&] { bone_weight_circle_render->setVisible(false); });
}
