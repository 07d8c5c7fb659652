// The animating canvas's Qt input events, handed to its routing (rig_canvas_input.h), and the
// rig modes' gestures as the routing hands them back under the draw lock: the bones mode's
// picks, pose strokes, cage and box selection, the recorded handle drag, region picks, guide
// drags and the path bar's steps.

#include "app/canvas/rig_render_view.h"

#include "document/item_visibility.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/notification_names.h"
#include "render/components/bone_render_component.h"
#include "render/render_curve_entity.h"
#include "render/render_pose_mesh_entity.h"
#include "state/bone_chain_curve_pose.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <map>

namespace {

// Measured between the last kept point and the pointer, and strictly greater: with the last point
// at (3, 0), a drag to (3.5, 0) adds nothing and one to (5, 0) adds a point.
constexpr float kPoseStrokeSpacing = 1.0f;
// Opacity kept from frame to frame once the stroke is done.
constexpr float kPoseStrokeFade = 0.8f;

b2Vec2 toB2(const QPointF& p)
{
    return b2Vec2(float(p.x()), float(p.y()));
}

} // namespace

// ---- Qt events, to the routing ----

void RigRenderView::mousePressEvent(QMouseEvent* event)
{
    input.mousePress(*event, toB2(getScreenPos(event)));
}

void RigRenderView::mouseMoveEvent(QMouseEvent* event)
{
    input.mouseMove(*event, toB2(getScreenPos(event)));
}

void RigRenderView::mouseReleaseEvent(QMouseEvent* event)
{
    input.mouseRelease(*event, toB2(getScreenPos(event)));
}

void RigRenderView::enterEvent(QEnterEvent* event)
{
    input.hover(hoverPhase::enter, toB2(event->position()));
    EditingCanvasView::enterEvent(event);
}

void RigRenderView::leaveEvent(QEvent* event)
{
    // A leave event carries no position, so the origin stands in for one.
    input.hover(hoverPhase::leave, b2Vec2(0.0f, 0.0f));
    EditingCanvasView::leaveEvent(event);
}

void RigRenderView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch of an ordinary wheel, so a notch becomes 1.0 and a finer step
    // of 30 becomes 0.25. The zoom uses only the sign, but the panels are handed the amount.
    input.scrollWheel(float(event->angleDelta().y()) / 120.0f);
}

void RigRenderView::keyPressEvent(QKeyEvent* event)
{
    // True comes back only when a panel took the key. A hot key that ran still answers false, so
    // the base class sees that key as well.
    if (!input.keyPress(*event)) EditingCanvasView::keyPressEvent(event);
}

// ---- The modes' gestures ----

void RigRenderView::beginModeGesture(const b2Vec2& world)
{
    // rigCanvasInput::mouseDown calls this before the tools and the mode see the press. Clearing
    // undo_saved here is what gives each gesture at most one undo state: the first drag step that
    // changes something pushes it and sets the flag, and later steps skip the push.
    undo_saved = false;
    pose_curve_drawing = false;
    mouse_down_global_pt = world;
    mouse_down_global_offset = b2Vec2(0.0f, 0.0f);
}

// ---- Bones ----

void RigRenderView::bonesGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers)
{
    // The press decides between stroke, cage, handle and bone pick, and the later phases follow
    // the state it left: pose_curve_drawing, the box, the cage's drag and bone_just_selected. The
    // drag tests them in that order, so a stroke wins over a box and a box over the cage.
    switch (phase) {
    case gesturePhase::press:
        if (modifiers & rigCanvasInput::kShiftKeyMask) {
            // The stroke begins with the first drag.
            pose_curve_drawing = true;
            return;
        }
        if (bones_cage_controller && bones_cage_controller->isActive()) {
            // A press beside every handle drops the cage and selects as usual.
            bone_just_selected = false;
            // On a handle hit bone_just_selected stays false, so the release neither treats the
            // press as a pick nor fits the cage anew.
            if (bones_cage_controller->mouseDown(world)) return;
            hidePickerComponents();
            mouseDownSelectBone(world, modifiers);
            bone_just_selected = true;
            return;
        }
        pressNodeOrBone(world, modifiers);
        return;
    case gesturePhase::drag:
        // Either condition is enough: letting go of Shift does not end a stroke under way, and
        // pressing Shift in the middle of another drag turns it into a stroke.
        if ((modifiers & rigCanvasInput::kShiftKeyMask) || pose_curve_drawing) {
            pose_curve_drawing = true;
            mouseDraggedPoseCurve(world);
        } else if (isBoxSelecting()) {
            // The box controller gets the bones by name, gathered anew on each step from the first
            // composition; without a pose the map is simply empty.
            std::map<std::string, meshBone*> bones;
            if (render_anim_pose && !render_anim_pose->getRenderCompositions().empty())
                for (const auto& [name, bone] :
                     render_anim_pose->getRenderCompositions().front()->getBonesMap())
                    bones.emplace(name, bone);
            bones_select_bounds_controller->mouseDragged(world, bone_renders, bones);
        } else if (bones_cage_controller && bones_cage_controller->isDragging()) {
            mouseDraggedBonesCage(world);
        } else {
            mouseDraggedRigMotorNodeMode(world);
        }
        return;
    case gesturePhase::release:
        mouseUpBonesMode();
        return;
    }
}

void RigRenderView::boneRecordGesture(gesturePhase phase, const b2Vec2& world, uint32_t modifiers)
{
    // Presses pick as in the bones mode, but each drag step goes to processTransformRecord instead
    // of the handle drag, and no cage is fitted on release.
    if (phase == gesturePhase::press) pressNodeOrBone(world, modifiers);
    if (phase == gesturePhase::drag) processTransformRecord(world);
    if (phase == gesturePhase::release) setExecTransformRecord(true);
}

void RigRenderView::pressNodeOrBone(const b2Vec2& world, uint32_t modifiers)
{
    // A motor handle under the pointer wins over the bones beneath it. The flag tells
    // mouseUpBonesMode which of the two happened: false means a handle took the press, true means
    // the bone pick ran, even if it hit no bone.
    bone_just_selected = false;
    if (mouseDownRigMotorNodeMode(world)) return;
    hidePickerComponents();
    mouseDownSelectBone(world, modifiers);
    bone_just_selected = true;
}

void RigRenderView::mouseUpBonesMode()
{
    // A stroke's release is handled alone. The cage is reset because the stroke may have moved the
    // bones it was fitted to.
    if (pose_curve_drawing) {
        mouseUpPoseCurve();
        pose_curve_drawing = false;
        if (bones_cage_controller) bones_cage_controller->reset();
        return;
    }
    if (!bone_just_selected) mouseUpBoneRigMotorNodeMode();
    // Read before mouseUp() can change the answer, since the cage step below still needs to know
    // that a box ended here.
    const bool boxEnded = isBoxSelecting();
    if (boxEnded) {
        bones_select_bounds_controller->mouseUp();
        userBoneSelectionChanged();
    }
    if (!bones_cage_controller) return;
    if (bones_cage_controller->isActive()) {
        // Also read before mouseUp(). undo_saved tells a real drag from a mere click on a handle:
        // without a step that moved something it is still false, and no recompute is asked for.
        const bool dragged = bones_cage_controller->isDragging() && undo_saved;
        bones_cage_controller->mouseUp();
        if (dragged) setRunBlockRecomputeCache(true);
    } else if ((bone_just_selected || boxEnded) && render_anim_pose &&
               render_anim_pose->getBonesMotorManager()) {
        // After a pick or a box, the cage is fitted to the new selection at the current time. A
        // plain handle drag does not get here, because bone_just_selected is false and no box
        // ended.
        bones_cage_controller->setBones(tvk::engine_state::getSelectedBones(),
                                        *render_anim_pose->getBonesMotorManager(),
                                        float(tvk::engine_state::getCurrentTime()));
    }
}

void RigRenderView::mouseDraggedBonesCage(const b2Vec2& world)
{
    // Steps are ignored while a bake runs. If that covers the whole drag, undo_saved stays false
    // and the release asks for no recompute.
    if (bake.isRunning() || !render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
    if (!undo_saved) {
        // Pushed before the first change, so that one undo returns to the pose from before the
        // whole drag.
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        undo_saved = true;
    }
    bones_cage_controller->mouseDragged(world,
                                        render_anim_pose->getRenderCompositions().front()->getRootBone(),
                                        float(tvk::engine_state::getCurrentTime()));
}

// ---- Picking ----

void RigRenderView::mouseDownSelectBone(const b2Vec2& point, uint32_t modifiers)
{
    // This is a reference to the engine state's own list, so clearing and adding here changes the
    // shared selection at once.
    std::vector<meshBone*>& selected = tvk::engine_state::getSelectedBones();
    if (!(modifiers & rigCanvasInput::kCommandKeyMask)) selected.clear();
    for (boneRenderComponent* render : bone_renders)
        render->setSelected(false);
    for (boneRenderComponent* render : bone_renders) {
        meshBone* bone = render->getBone();
        // The first visible bone hit, in the order of bone_renders, ends the search, so one press
        // adds at most one bone even where several overlap.
        if (!render->hitTest(point) || !isBoneRenderVisible(render)) continue;
        render->setSelected(true);
        // A second Command-click on a bone keeps it once.
        if (std::find(selected.begin(), selected.end(), bone) == selected.end()) selected.push_back(bone);
        break;
    }
    // A box starts only when nothing is selected after the pick. A Command-press on empty space
    // with bones already selected keeps them and starts no box.
    if (selected.empty()) bones_select_bounds_controller->mouseDown(point);
    userBoneSelectionChanged();
}

void RigRenderView::regionsPress(const b2Vec2& point)
{
    // Without a pose the region is null, which clears the selection just as a press beside every
    // region does.
    selectRegionAsPicked(render_anim_pose ? render_anim_pose->pickRegion(glm::vec2(point.x, point.y)) : nullptr);
}

void RigRenderView::selectRegionAsPicked(meshRenderRegion* region)
{
    std::vector<meshRenderRegion*>& selected = tvk::engine_state::getSelectedRegions();
    selected.clear();
    if (region && tvk::engine_state::isItemVisible("animateRegions", region->getName())) selected.push_back(region);
    // The press runs under the draw lock, so the notification is queued and reaches its listeners
    // from the event loop, after this call has returned. Qt drops it if the view is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this] { post(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE); }, Qt::QueuedConnection);
}

// ---- Guides and paths ----

void RigRenderView::guidesGesture(gesturePhase phase, const b2Vec2& point)
{
    if (phase == gesturePhase::press) {
        // Cleared before the search, so a press that hits no visible guide deselects. The change
        // is posted in either case.
        tvk::engine_state::setSelectedGuideMotor(nullptr);
        if (meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager()) {
            const std::vector<meshGuideMotor*>& list = guides->getMotors();
            // The guide drawn last is on top.
            for (auto guide = list.rbegin(); guide != list.rend(); ++guide) {
                // A hidden guide does not block the press: the search goes on to the guides drawn
                // beneath it.
                if (!(*guide)->hitTest(point.x, point.y) ||
                    !tvk::engine_state::isItemVisible("animateGuide", (*guide)->getName()))
                    continue;
                tvk::engine_state::setSelectedGuideMotor(*guide);
                (*guide)->tap(0, point.x, point.y);
                break;
            }
        }
        post(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE);
        return;
    }
    // Drags and the release go to the guide chosen by the press without a new hit test, so the
    // pointer may leave its picture during the drag.
    meshGuideMotor* guide = tvk::engine_state::getSelectedGuideMotor();
    if (!guide) return;
    if (phase == gesturePhase::drag && !undo_saved) {
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        undo_saved = true;
    }
    // The first argument gives the phase: 0 for the press above, 1 for a drag, 2 for the release.
    guide->tap(phase == gesturePhase::drag ? 1 : 2, point.x, point.y);
}

void RigRenderView::pathGesture(gesturePhase phase, const b2Vec2& world)
{
    canvasEditBar* bar = editBar(path_edit_view);
    switch (phase) {
    case gesturePhase::press:
        path_drag_last_pt = world;
        if (bar) bar->mouseActionDown(world);
        break;
    // Only y is flipped: going from (10, 5) to (12, 8) in the world gives the step (2, -3). The
    // last point is stored even without a bar, so each step is counted from the previous event.
    case gesturePhase::drag: {
        // The bar takes steps whose y grows downward, as on screen.
        const b2Vec2 step(world.x - path_drag_last_pt.x, path_drag_last_pt.y - world.y);
        path_drag_last_pt = world;
        if (bar) bar->mouseActionDragged(step);
        break;
    }
    case gesturePhase::release:
        if (bar) bar->mouseActionUp(world);
        break;
    }
}

// ---- Pose strokes ----

void RigRenderView::mouseDraggedPoseCurve(const b2Vec2& point)
{
    // Works on a copy of the points and hands the whole list back on each step, since the render
    // takes its curve as one list.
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
    // The points were copied out above, so the drawn stroke is cleared even when this test or the
    // next one gives up.
    if (!can_pose_curve || points.size() < 3 || !render_anim_pose ||
        render_anim_pose->getRenderCompositions().empty())
        return;
    MeshBoneCurvePose::boneChainGroup group;
    std::string error;
    // The selection must form a usable chain before the bake is interrupted and an undo state is
    // pushed, so a refused stroke leaves both alone.
    if (!group.install(render_anim_pose->getRenderCompositions().front()->getRootBone(),
                       tvk::engine_state::getSelectedBones(), error))
        return;
    // The motors change: no bake may read them meanwhile.
    bake.interrupt();
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
    const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
    MeshBoneCurvePose::poseChainWithCurve(group, render_anim_pose, points, true, float(start), float(end),
                                          float(tvk::engine_state::getCurrentTime()));
    setRecomputeCache(true);
}

void RigRenderView::updatePoseCurve()
{
    if (!pose_curve_render) return;
    // After the stroke, the opacity shrinks by a fifth on each call: 1.0, 0.8, 0.64 and so on. The
    // fourteenth call gives about 0.044, below the 0.05 limit, and the curve is hidden.
    pose_curve_opacity = pose_curve_drawing ? 1.0f : std::max(0.0f, pose_curve_opacity * kPoseStrokeFade);
    pose_curve_render->colorValue = pose_curve_opacity;
    pose_curve_render->visible = pose_curve_opacity > 0.05f;
}

QString RigRenderView::fixBoneChainToCurve()
{
    // This answer stands for the early returns without a pose or with an empty chain. The other
    // paths replace it.
    QString said = "Select a chain of bones first.";
    runUnderDrawLock([&] {
        if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
        MeshBoneCurvePose::boneChainGroup group;
        std::string error;
        if (!group.install(render_anim_pose->getRenderCompositions().front()->getRootBone(),
                           tvk::engine_state::getSelectedBones(), error)) {
            said = "The chain was not keyed: " + QString::fromStdString(error);
            return;
        }
        if (group.bones.empty()) return;
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        MeshBoneCurvePose::keyChainToCurrentPose(group.bones, render_anim_pose,
                                                 float(tvk::engine_state::getGlobalTimeRange().first), 0.0f,
                                                 float(tvk::engine_state::getCurrentTime()));
        setRecomputeCache(true);
        // Three bones at frame 12 read "Keyed the chain of 3 bones as it is posed at frame 12"; a
        // single bone drops the "s".
        said = QString("Keyed the chain of %1 bone%2 as it is posed at frame %3")
                   .arg(group.bones.size())
                   .arg(group.bones.size() == 1 ? "" : "s")
                   .arg(tvk::engine_state::getCurrentTime());
    });
    return said;
}
