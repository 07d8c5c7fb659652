// The rig canvas's mouse, wheel and keys: the widget panels first, then the rig mode's
// gestures; right-drag pans, the wheel zooms, single characters run hot keys. Pose strokes.

#include "app/canvas/rig_render_view.h"

#include "document/item_visibility.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/bone_render_component.h"
#include "render/render_curve_entity.h"
#include "render/render_pose_mesh_entity.h"
#include "state/bone_chain_curve_pose.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "state/hot_keys.h"
#include "widgets/drovane_mac_layer_keys.h"
#include "widgets/ui/module_host_view.h"
#include "widgets/canvas_widget_layer.h"
#include "widgets/shortcut_tips.h"
#include "widgets/widget_controller.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <map>

namespace {

constexpr float kPoseStrokeSpacing = 1.0f;
// Opacity kept from frame to frame once the stroke is done.
constexpr float kPoseStrokeFade = 0.8f;

b2Vec2 toB2(const QPointF& p)
{
    return b2Vec2(float(p.x()), float(p.y()));
}

} // namespace

uint32_t RigRenderView::modifierFlags(Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= kShiftKeyMask;
    if (modifiers & Qt::MetaModifier) flags |= kControlKeyMask;
    if (modifiers & Qt::AltModifier) flags |= kOptionKeyMask;
    if (modifiers & Qt::ControlModifier) flags |= kCommandKeyMask;
    return flags;
}

// ---- Qt events ----

void RigRenderView::mousePressEvent(QMouseEvent* event)
{
    const b2Vec2 point = toB2(getScreenPos(event));
    im_pointer = event->position();
    AppSideUtil::setShortcutTipsMode(false, "", "", "");
    if (event->button() == Qt::LeftButton) {
        im_left_down = im_press_pending = true;
        mouseDown(point, modifierFlags(event->modifiers()));
    }
    else if (event->button() == Qt::RightButton)
        rightMouseDown(point);
}

void RigRenderView::mouseMoveEvent(QMouseEvent* event)
{
    const b2Vec2 point = toB2(getScreenPos(event));
    im_pointer = event->position();
    if (event->buttons() == Qt::NoButton) trackDeformEditMode(hoverPhase::move, point);
    if (event->buttons() & Qt::LeftButton) mouseDragged(point, modifierFlags(event->modifiers()));
    if (event->buttons() & Qt::RightButton) rightMouseDragged(point);
}

void RigRenderView::mouseReleaseEvent(QMouseEvent* event)
{
    im_pointer = event->position();
    if (event->button() != Qt::LeftButton) return;
    im_left_down = false;
    mouseUp(toB2(getScreenPos(event)), modifierFlags(event->modifiers()));
}

void RigRenderView::enterEvent(QEnterEvent* event)
{
    trackDeformEditMode(hoverPhase::enter, toB2(event->position()));
    EditingCanvasView::enterEvent(event);
}

void RigRenderView::leaveEvent(QEvent* event)
{
    trackDeformEditMode(hoverPhase::leave, b2Vec2(0.0f, 0.0f));
    EditingCanvasView::leaveEvent(event);
}

void RigRenderView::wheelEvent(QWheelEvent* event)
{
    scrollWheel(float(event->angleDelta().y()) / 120.0f);
}

void RigRenderView::keyPressEvent(QKeyEvent* event)
{
    if (!keyDown(moduleHostView::hostCharacter(*event), modifierFlags(event->modifiers() & ~Qt::KeypadModifier)))
        EditingCanvasView::keyPressEvent(event);
}

// ---- Handlers ----

void RigRenderView::mouseDown(const b2Vec2& viewPoint, uint32_t modifiers)
{
    // The analysis window takes the pointer through the ImGui layer alone.
    if (!init_ready || im_analysis_on || playback.isPlaying()) return;
    withDrawLock([&] {
        if (widget_layer && widget_layer->pointerDown(int(viewPoint.x), int(float(height()) - viewPoint.y),
                                                      modifiers & kShiftKeyMask, modifiers & kCommandKeyMask))
            return;
        if (mouseDownGuideCanvas(viewPoint)) return;
        undo_saved = false;
        pose_curve_drawing = false;
        const b2Vec2 world = getWorldPosFromScreen(viewPoint);
        if (mouseDownActiveTool(world, modifiers)) return;
        mouse_down_global_pt = world;
        mouse_down_global_offset = b2Vec2(0.0f, 0.0f);
        switch (rig_mode) {
        case rigModes::kBones:
            if (modifiers & kShiftKeyMask) {
                // The stroke begins with the first drag.
                pose_curve_drawing = true;
                break;
            }
            if (bones_cage_controller && bones_cage_controller->isActive()) {
                // A press beside every handle drops the cage and selects as usual.
                bone_just_selected = false;
                if (bones_cage_controller->mouseDown(world)) break;
                hidePickerComponents();
                mouseDownSelectBone(world, modifiers);
                bone_just_selected = true;
                break;
            }
            [[fallthrough]];
        case rigModes::kBoneRecord:
            bone_just_selected = false;
            if (!mouseDownRigMotorNodeMode(world)) {
                hidePickerComponents();
                mouseDownSelectBone(world, modifiers);
                bone_just_selected = true;
            }
            break;
        case rigModes::kRegions:
            mouseDownSelectRegion(world);
            break;
        case rigModes::kGuides:
            mouseDownGuideMotorMode(world);
            break;
        case rigModes::kDeformEdit:
            mouseDeformEditMode(gesturePhase::press, world, modifiers);
            break;
        case rigModes::kPathEdit:
            path_drag_last_pt = world;
            if (canvasEditBar* bar = editBar(path_edit_view)) bar->mouseActionDown(world);
            break;
        case rigModes::kWarpEdit:
            mouseWarpEditMode(gesturePhase::press, viewPoint);
            break;
        default:
            break;
        }
        nanoComponentsPress(viewPoint, true);
    });
}

void RigRenderView::mouseDragged(const b2Vec2& viewPoint, uint32_t modifiers)
{
    if (!init_ready || im_analysis_on || playback.isPlaying()) return;
    withDrawLock([&] {
        if (widget_layer && widget_layer->pointerMoved(int(viewPoint.x), int(float(height()) - viewPoint.y)))
            return;
        if (mouseDraggedGuideCanvas(viewPoint)) return;
        const b2Vec2 world = getWorldPosFromScreen(viewPoint);
        if (mouseDraggedActiveTool(world)) return;
        if (rig_mode == rigModes::kGuides) mouseDraggedGuideMotorMode(world);
        if (rig_mode == rigModes::kBoneRecord) processTransformRecord(world);
        if (rig_mode == rigModes::kDeformEdit) mouseDeformEditMode(gesturePhase::drag, world, modifiers);
        if (rig_mode == rigModes::kWarpEdit) mouseWarpEditMode(gesturePhase::drag, viewPoint);
        if (rig_mode == rigModes::kPathEdit) {
            // The bar takes steps whose y grows downward, as on screen.
            const b2Vec2 step(world.x - path_drag_last_pt.x, path_drag_last_pt.y - world.y);
            path_drag_last_pt = world;
            if (canvasEditBar* bar = editBar(path_edit_view)) bar->mouseActionDragged(step);
        }
        if (rig_mode == rigModes::kBones) {
            if ((modifiers & kShiftKeyMask) || pose_curve_drawing) {
                pose_curve_drawing = true;
                mouseDraggedPoseCurve(world);
            } else if (isBoxSelecting()) {
                std::map<std::string, meshBone*> bones;
                if (render_anim_pose && !render_anim_pose->getRenderCompositions().empty())
                    for (const auto& [name, bone] : render_anim_pose->getRenderCompositions().front()->getBonesMap())
                        bones.emplace(name, bone);
                bones_select_bounds_controller->mouseDragged(world, bone_renders, bones);
            } else if (bones_cage_controller && bones_cage_controller->isDragging()) {
                mouseDraggedBonesCage(world);
            } else {
                mouseDraggedRigMotorNodeMode(world);
            }
        }
        nanoComponentsDrag(viewPoint);
    });
}

void RigRenderView::mouseUp(const b2Vec2& viewPoint, uint32_t modifiers)
{
    if (!init_ready || im_analysis_on) return;
    withDrawLock([&] {
        if (widget_layer && widget_layer->pointerUp()) return;
        // The stroke ends even when playback started meanwhile.
        guide_canvas_drawing = false;
        if (playback.isPlaying() || guide_canvas_active || anchor_point_active || vert_attach_active ||
            bary_centric_active)
            return;
        if (rig_mode == rigModes::kBoneRecord) setExecTransformRecord(true);
        if (rig_mode == rigModes::kGuides) mouseUpGuideMotorMode(getWorldPosFromScreen(viewPoint));
        if (rig_mode == rigModes::kDeformEdit)
            mouseDeformEditMode(gesturePhase::release, getWorldPosFromScreen(viewPoint), modifiers);
        if (canvasEditBar* bar = editBar(path_edit_view); bar && rig_mode == rigModes::kPathEdit)
            bar->mouseActionUp(getWorldPosFromScreen(viewPoint));
        if (rig_mode == rigModes::kWarpEdit) mouseWarpEditMode(gesturePhase::release, viewPoint);
        if (rig_mode == rigModes::kBones) mouseUpBonesMode();
        nanoComponentsPress(viewPoint, false);
    });
}

void RigRenderView::mouseUpBonesMode()
{
    if (pose_curve_drawing) {
        mouseUpPoseCurve();
        pose_curve_drawing = false;
        if (bones_cage_controller) bones_cage_controller->reset();
        return;
    }
    if (!bone_just_selected) mouseUpBoneRigMotorNodeMode();
    const bool boxEnded = isBoxSelecting();
    if (boxEnded) {
        bones_select_bounds_controller->mouseUp();
        userBoneSelectionChanged();
    }
    if (!bones_cage_controller) return;
    if (bones_cage_controller->isActive()) {
        const bool dragged = bones_cage_controller->isDragging() && undo_saved;
        bones_cage_controller->mouseUp();
        if (dragged) setRunBlockRecomputeCache(true);
    } else if ((bone_just_selected || boxEnded) && render_anim_pose && render_anim_pose->getBonesMotorManager()) {
        bones_cage_controller->setBones(DrovaneUtilities::getSelectedBones(), *render_anim_pose->getBonesMotorManager(),
                                        float(DrovaneUtilities::getCurrentTime()));
    }
}

void RigRenderView::mouseDraggedBonesCage(const b2Vec2& world)
{
    if (bake.isRunning() || !render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
    if (!undo_saved) {
        DrovaneUtilities::pushUndoState(DrovaneUtilities::UNDO_ANIMATION, true, true);
        undo_saved = true;
    }
    bones_cage_controller->mouseDragged(world, render_anim_pose->getRenderCompositions().front()->getRootBone(),
                                        float(DrovaneUtilities::getCurrentTime()));
}

void RigRenderView::rightMouseDown(const b2Vec2& viewPoint)
{
    withDrawLock([&] { beginPan(viewPoint); });
}

void RigRenderView::rightMouseDragged(const b2Vec2& viewPoint)
{
    withDrawLock([&] { panTo(viewPoint); });
}

void RigRenderView::scrollWheel(float deltaY)
{
    if (!init_ready || !draw_active) return;
    withDrawLock([&] {
        if (widget_layer && widget_layer->scroll(deltaY)) return;
        if (deltaY != 0.0f) zoomCamera(deltaY > 0.0f ? 1.1f : 0.9f);
    });
}

bool RigRenderView::keyDown(char32_t character, uint32_t modifiers)
{
    if (modifiers & (kShiftKeyMask | kControlKeyMask | kOptionKeyMask | kCommandKeyMask)) return false;
    if (character == 0 || isInsideDrawnFrame()) return false;
    if (widgetPanelsShown()) {
        withDrawLock(
            [&] { DrovaneMacLayer::forwardKeyToWidgets(character, *widget_layer->getController()->screen); });
        return true;
    }
    // The action may take the draw lock itself: it runs without it.
    const char32_t lower = character < 128 ? char32_t(std::tolower(int(character))) : character;
    AppSideUtil::runHotKeyAction(int32_t(lower));
    return false;
}

// ---- Picking ----

void RigRenderView::mouseDownSelectBone(const b2Vec2& point, uint32_t modifiers)
{
    std::vector<meshBone*>& selected = DrovaneUtilities::getSelectedBones();
    if (!(modifiers & kCommandKeyMask)) selected.clear();
    for (boneRenderComponent* render : bone_renders)
        render->setSelected(false);
    for (boneRenderComponent* render : bone_renders) {
        meshBone* bone = render->getBone();
        if (!render->hitTest(point) || !isBoneRenderVisible(render)) continue;
        render->setSelected(true);
        // A second Command-click on a bone keeps it once.
        if (std::find(selected.begin(), selected.end(), bone) == selected.end()) selected.push_back(bone);
        break;
    }
    if (selected.empty()) bones_select_bounds_controller->mouseDown(point);
    userBoneSelectionChanged();
}

void RigRenderView::mouseDownSelectRegion(const b2Vec2& point)
{
    std::vector<meshRenderRegion*>& selected = DrovaneUtilities::getSelectedRegions();
    selected.clear();
    if (render_anim_pose)
        if (meshRenderRegion* region = render_anim_pose->pickRegion(glm::vec2(point.x, point.y)))
            if (DrovaneUtilities::isItemVisible("animateRegions", region->getName())) selected.push_back(region);
    QMetaObject::invokeMethod(
        this,
        [this] { post(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE); },
        Qt::QueuedConnection);
}

// ---- Guides ----

void RigRenderView::mouseDownGuideMotorMode(const b2Vec2& point)
{
    DrovaneUtilities::setSelectedGuideMotor(nullptr);
    if (meshGuideMotorManager* guides = DrovaneUtilities::getGuideMotorManager()) {
        const std::vector<meshGuideMotor*>& list = guides->getMotors();
        // The guide drawn last is on top.
        for (auto guide = list.rbegin(); guide != list.rend(); ++guide) {
            if (!(*guide)->hitTest(point.x, point.y) ||
                !DrovaneUtilities::isItemVisible("animateGuide", (*guide)->getName()))
                continue;
            DrovaneUtilities::setSelectedGuideMotor(*guide);
            (*guide)->tap(0, point.x, point.y);
            break;
        }
    }
    post(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE);
}

void RigRenderView::mouseDraggedGuideMotorMode(const b2Vec2& point)
{
    meshGuideMotor* guide = DrovaneUtilities::getSelectedGuideMotor();
    if (!guide) return;
    if (!undo_saved) {
        DrovaneUtilities::pushUndoState(DrovaneUtilities::UNDO_ANIMATION, true, true);
        undo_saved = true;
    }
    guide->tap(1, point.x, point.y);
}

void RigRenderView::mouseUpGuideMotorMode(const b2Vec2& point)
{
    if (meshGuideMotor* guide = DrovaneUtilities::getSelectedGuideMotor()) guide->tap(2, point.x, point.y);
}

// ---- Pose strokes ----

void RigRenderView::mouseDraggedPoseCurve(const b2Vec2& point)
{
    if (!can_pose_curve || !pose_curve_render) return;
    std::vector<b2Vec2> points = pose_curve_render->getPoints();
    if (points.empty() || (points.back() - point).Length() > kPoseStrokeSpacing) points.push_back(point);
    pose_curve_render->setPoints(points, 2.0f);
}

void RigRenderView::mouseUpPoseCurve()
{
    if (!pose_curve_render) return;
    std::vector<glm::vec2> points;
    for (const b2Vec2& p : pose_curve_render->getPoints())
        points.emplace_back(p.x, p.y);
    // A stroke too short to lay bones along is dropped.
    pose_curve_render->clearPoints();
    if (!can_pose_curve || points.size() < 3 || !render_anim_pose || render_anim_pose->getRenderCompositions().empty())
        return;
    MeshBoneCurvePose::boneChainGroup group;
    std::string error;
    if (!group.install(render_anim_pose->getRenderCompositions().front()->getRootBone(),
                       DrovaneUtilities::getSelectedBones(), error))
        return;
    // The motors change: no bake may read them meanwhile.
    bake.interrupt();
    DrovaneUtilities::pushUndoState(DrovaneUtilities::UNDO_ANIMATION, true, true);
    const auto [start, end] = DrovaneUtilities::getGlobalTimeRange();
    MeshBoneCurvePose::poseChainWithCurve(group, render_anim_pose, points, true, float(start), float(end),
                                          float(DrovaneUtilities::getCurrentTime()));
    setRecomputeCache(true);
}

void RigRenderView::updatePoseCurve()
{
    if (!pose_curve_render) return;
    pose_curve_opacity = pose_curve_drawing ? 1.0f : std::max(0.0f, pose_curve_opacity * kPoseStrokeFade);
    pose_curve_render->colorValue = pose_curve_opacity;
    pose_curve_render->visible = pose_curve_opacity > 0.05f;
}

void RigRenderView::fixBoneChainToCurve()
{
    runUnderDrawLock([&] {
        if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
        MeshBoneCurvePose::boneChainGroup group;
        std::string error;
        if (!group.install(render_anim_pose->getRenderCompositions().front()->getRootBone(),
                           DrovaneUtilities::getSelectedBones(), error))
            return;
        DrovaneUtilities::pushUndoState(DrovaneUtilities::UNDO_ANIMATION, true, true);
        MeshBoneCurvePose::keyChainToCurrentPose(group.bones, render_anim_pose,
                                                 float(DrovaneUtilities::getGlobalTimeRange().first), 0.0f,
                                                 float(DrovaneUtilities::getCurrentTime()));
        setRecomputeCache(true);
    });
}
