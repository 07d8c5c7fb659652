// Bone mode of the rig-building canvas: one bone component per bone, bones added by a click
// and shaped by their end handles, selection and the weighting group, the sizer, removal,
// re-parenting by a right drag, chains laid along a drawn curve, and test posing.

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/controls/interface_helpers.h"
#include "document/item_visibility.h"
#include "model/bone_tree_editing.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_bone_util.h"
#include "motors/rig_editing.h"
#include "platform/ui_bridge.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "render/basic_game.h"
#include "render/components/bone_render_component.h"
#include "render/components/bound_control_nodes.h"
#include "render/components/deform_render_component.h"
#include "render/render_curve_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace engine_state = tvk::engine_state;

namespace {

// Curve points closer than this to the last one are not kept.
constexpr float kCurvePointSpacing = 1.0f;
// The share of its opacity that the drawn curve keeps at each update once drawing has stopped.
constexpr float kCurveFade = 0.8f;

// The main canvas's posed rig, which shares the rig's bones.
meshRenderBoneComposition* firstPosedRig()
{
    // Null when there is no posed character or it has no composition; the callers hand that null
    // on to the bone functions.
    posedCharacterMesh* posed = engine_state::getRenderPoseEntity();
    if (!posed || posed->getRenderCompositions().empty()) return nullptr;
    return posed->getRenderCompositions().front();
}

// The w of 1 makes the bones' 4x4 matrices shift the point as well as turn it.
glm::vec4 restPoint(const b2Vec2& p)
{
    return glm::vec4(p.x, p.y, 0.0f, 1.0f);
}

// The point at the share t (0 to 1) of the polyline's length.
b2Vec2 pointAlong(const std::vector<b2Vec2>& curve, float t)
{
    float total = 0.0f;
    for (std::size_t i = 1; i < curve.size(); ++i)
        total += (curve[i] - curve[i - 1]).Length();
    // Walks the segments, using up the distance. On (0,0), (10,0), (10,10) the total is 20; t =
    // 0.75 leaves 15, the first segment takes 10, and the remaining 5 of 10 gives (10,5).
    float left = t * total;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const float length = (curve[i] - curve[i - 1]).Length();
        // Repeated points make a segment of length 0, which must not be divided by.
        if (left <= length && length > 0.0f)
            return curve[i - 1] + (left / length) * (curve[i] - curve[i - 1]);
        left -= length;
    }
    // Reached when rounding leaves a trace of distance at t = 1, or when the curve has no length
    // at all. The curve must hold at least one point.
    return curve.back();
}

// Bone i of the chain rests along the i-th equal share of the curve's length.
void layoutBonesAlongCurve(const std::vector<meshBone*>& chain, const std::vector<b2Vec2>& curve,
                           meshBone* root)
{
    // Two bones on a curve of length 20 get 0 to 10 and 10 to 20, so each bone begins where the
    // one before it ends.
    const float count = float(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // The bone before this one has just moved, so the transforms are brought up to date before
        // this bone's ends are set; the last call after the loop covers the final bone.
        root->computeRestParentTransforms();
        chain[i]->setRestStartPt(restPoint(pointAlong(curve, float(i) / count)));
        chain[i]->setRestEndPt(restPoint(pointAlong(curve, float(i + 1) / count)));
    }
    root->computeRestParentTransforms();
}

} // namespace

// Appends to the list without emptying it, so a rebuild must call clearBoneRenders() first.
void BoneRenderView::createBoneRenders()
{
    if (!bone_composition) return;
    for (meshBone* bone : bone_composition->getAllBonesList()) {
        auto* render = new boneRenderComponent(basic_game.get(), bone);
        // Two switches must agree: the view's own flag for bones and the visibility of this bone's
        // item.
        render->setVisible(show_bone_renders && engine_state::isItemVisible("rigBones", bone->getName()));
        bone_renders.push_back(render);
    }
}

void BoneRenderView::clearBoneRenders()
{
    // The components are only marked here and go when the game removes its marked objects. The
    // list is emptied at once, so no later loop in this view meets a marked one.
    for (boneRenderComponent* render : bone_renders)
        render->markedForRemoval = true;
    bone_renders.clear();
}

void BoneRenderView::updateBoneRenders()
{
    // Stepped once per update, not once per bone, so the pulse keeps its pace whatever the size of
    // the rig.
    try_parent_bounce.step();
    const float size = engine_state::getBoneDrawSize();
    const float viewScale = kBonePointsPerDisplayScale * getWorldUnitsPerPoint();
    for (boneRenderComponent* render : bone_renders) {
        render->setDisplayScale(size);
        render->setViewScale(viewScale);
        // Only the bone under the pointer in a re-parent drag pulses; the others are put back to
        // full opacity each time, which also ends an old pulse.
        render->arrowOpacity = render->getBone() == try_parent_bone ? try_parent_bounce.getValue() : 1.0f;
    }
    // A true flag puts the sizer away, as setShowBoneSizer() passes the opposite of show. While
    // bones are edited, the sizer is therefore out only when no bone is selected.
    if (bone_sizer && engine_state::getBoneEditMode() == kBoneRigMode && bone_submode == kEditBones)
        bone_sizer->setModeFlag(selected_bone != nullptr);
}

void BoneRenderView::showBoneRenders(bool show)
{
    show_bone_renders = show;
    for (boneRenderComponent* render : bone_renders)
        render->setVisible(show && engine_state::isItemVisible("rigBones", render->getBone()->getName()));
}

// The second test keeps a null selection from matching a component.
boneRenderComponent* BoneRenderView::getSelectedBoneRender() const
{
    for (boneRenderComponent* render : bone_renders)
        if (render->getBone() == selected_bone && selected_bone) return render;
    return nullptr;
}

// Only records the request. While should_add_bone is set, further presses and drags in the adding
// mode are ignored.
void BoneRenderView::delayAddBone(const b2Vec2& position)
{
    should_add_bone = true;
    delay_tap_pos = position;
}

// With a base bone the new one becomes its child; without one it becomes the root, which is
// refused with null if a root exists. The bone is registered and linked before its component is
// made, and the selection is only queued.
meshBone* BoneRenderView::addBone(const b2Vec2& position, meshBone* baseBone)
{
    if (!bone_composition) return nullptr;
    meshBone* root = bone_composition->getRootBone();
    glm::mat4 parentMat(1.0f);
    glm::vec4 direction(1.0f, 0.0f, 0.0f, 0.0f);
    if (baseBone) {
        parentMat = baseBone->getRestEndMat();
        // The difference of two points has a w of 0, so the matrix turns it without shifting it.
        // It is brought to length 1, and a base bone of no length falls back to the x axis, as
        // normalising zero would give NaN.
        direction = parentMat * (baseBone->getLocalRestEndPt() - baseBone->getLocalRestStartPt());
        direction =
            glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    } else if (root) {
        tvk::report() << "BoneRenderView::addBone() - Root Bone ALREADY EXISTS! Skipping add root bone.";
        return nullptr;
    }
    const std::string name = meshBoneUtil::makeUniqueBoneName(bone_composition);
    const glm::vec4 start = restPoint(position);
    // The bone starts one unit long: a root clicked at (6,3) runs from (6,3) to (7,3), until a
    // drag moves its end.
    auto* bone = new meshBone(name, start, start + direction, parentMat);
    bone->setTagId(bone_composition->nextBoneTagId());
    // The regions learn the bone's name before any weights are given to it below.
    bone_composition->addBoneToTriPackages(name);
    if (baseBone) {
        baseBone->addChild(bone);
        // Recomputed from the root, now that the new bone hangs in the tree.
        root->computeRestParentTransforms();
    } else {
        bone_composition->setRootBone(bone);
        bone->computeRestParentTransforms();
    }
    auto* render = new boneRenderComponent(basic_game.get(), bone);
    render->setVisible(show_bone_renders);
    bone_renders.push_back(render);
    post(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    if (!tri_packages.empty()) post(MAIN_NOTIFY_TEST_AVAILABLE);
    // The true makes doSelectBone() announce a new bone instead of a mere change of selection.
    delaySelectBone(bone, true);
    emit boneWeightModeEnabled(true);
    emit bonesAdded({QString::fromStdString(name)},
                    baseBone ? QString::fromStdString(baseBone->getName()) : QString());
    // With a region name set, the new bone is given that region's weights at once; a name that
    // matches no region is passed over.
    if (!create_bone_region_name.empty())
        if (meshTriPackage* region = bone_composition->getTriPackageByName(create_bone_region_name))
            bone_composition->setBoneWeightPackages(bone, {region});
    return bone;
}

// Keeps the bone and the kind of notice together until the selection is carried out by
// doSelectBone(), which reads the refresh flag itself.
void BoneRenderView::delaySelectBone(meshBone* bone, bool refresh)
{
    delay_select_bone = bone;
    delay_select_refresh = refresh;
}

// The pointer is only compared with the bones of the current components, never followed, so a null
// or a bone without a component simply leaves nothing selected.
void BoneRenderView::doSelectBone(meshBone* bone)
{
    bone_handle_select = -1;
    selected_bone = nullptr;
    for (boneRenderComponent* render : bone_renders) {
        render->setSelected(false);
        render->setSelectedHandle(-1);
    }
    for (boneRenderComponent* render : bone_renders)
        if (render->getBone() == bone) {
            render->setSelected(true);
            selected_bone = bone;
            break;
        }
    post(delay_select_refresh ? MAIN_NOTIFY_USER_RIG_NEW_BONE_CHANGE
                              : MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE);
    emit boneWeightModeEnabled(selected_bone != nullptr);
}

// Finds the bone without changing the selection, so a caller can ignore a miss. Where bones
// overlap, the one earliest in the list wins.
meshBone* BoneRenderView::canTapNewBone(const b2Vec2& point) const
{
    for (boneRenderComponent* render : bone_renders)
        if (render->hitTest(point) && engine_state::isItemVisible("rigBones", render->getBone()->getName()))
            return render->getBone();
    return nullptr;
}

// A miss leaves nothing selected, and the notification and signal go out either way.
void BoneRenderView::trySelectNewBone(const b2Vec2& point)
{
    selected_bone = nullptr;
    for (boneRenderComponent* render : bone_renders)
        render->setSelected(false);
    for (boneRenderComponent* render : bone_renders)
        if (render->hitTest(point) && engine_state::isItemVisible("rigBones", render->getBone()->getName())) {
            render->setSelected(true);
            selected_bone = render->getBone();
            break;
        }
    post(MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE);
    emit boneWeightModeEnabled(selected_bone != nullptr);
}

void BoneRenderView::clearBoneSelection()
{
    bone_handle_select = -1;
    // Without a selection there is nothing to announce, so repeated calls post no notifications.
    if (!selected_bone) return;
    for (boneRenderComponent* render : bone_renders)
        render->setSelected(false);
    selected_bone = nullptr;
    post(MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE);
}

// Toggles the bone. From {A, B}, B gives {A}; A again is then ignored and no refresh is asked for.
void BoneRenderView::addGroupBone(meshBone* bone)
{
    const auto found = std::find(group_select_bones.begin(), group_select_bones.end(), bone);
    if (found != group_select_bones.end()) {
        // The last grouped bone stays: a group is never emptied by a click.
        if (group_select_bones.size() < 2) return;
        group_select_bones.erase(found);
    } else {
        group_select_bones.push_back(bone);
    }
    delay_group_select_refresh = true;
}

void BoneRenderView::clearGroupBones()
{
    group_select_bones.clear();
    delay_group_select_refresh = true;
}

// An empty group falls back to the single selected bone. Highlighting is all that changes here:
// selected_bone stays as it was.
void BoneRenderView::refreshGroupBones()
{
    for (boneRenderComponent* render : bone_renders)
        render->setSelected(false);
    for (boneRenderComponent* render : bone_renders) {
        const bool grouped = std::find(group_select_bones.begin(), group_select_bones.end(),
                                       render->getBone()) != group_select_bones.end();
        if (group_select_bones.empty() ? render->getBone() == selected_bone : grouped)
            render->setSelected(true);
    }
}

void BoneRenderView::setShowBoneSizer(bool show)
{
    withDrawLock([&] {
        if (bone_sizer) bone_sizer->setModeFlag(!show);
    });
}

// The name is looked up under the draw lock, since drawing uses the same bones and components.
// Returns 0 when there is no such bone.
int BoneRenderView::removeBone(const std::string& name)
{
    int removed = 0;
    withDrawLock([&] {
        // Dropped before the removal, because either pointer may lead to the bone or one of its
        // descendants.
        selected_bone = nullptr;
        delay_select_bone = nullptr;
        meshBone* root = bone_composition ? bone_composition->getRootBone() : nullptr;
        meshBone* bone = root ? root->findBoneByName(name) : nullptr;
        if (!bone) return;
        // Counted now, as the bone cannot be asked after its removal.
        removed = int(bone->getAllChildren().size());
        pushRigUndo();
        // The components point at the bones, so they are marked and really removed before any bone
        // goes; createBoneRenders() then makes new ones for what is left.
        clearBoneRenders();
        basic_game->removeMarkedProcessObjects();
        meshBoneUtil::removeBone(float(engine_state::getCurrentTime()), bone_composition, firstPosedRig(),
                                 engine_state::getGlobalBonesMotorManager(), bone);
        // The animate page's picks may be among the bones and motors that went; its motor panel
        // then shows the pick as it is.
        if (engine_state::deselectPartsGoneFromRig()) post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
        group_select_bones.clear();
        createBoneRenders();
    });
    // Posted after the draw lock is released, so receivers do not run under it.
    post(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    if (bone_renders.empty() || tri_packages.empty()) post(MAIN_NOTIFY_TEST_EMPTY);
    return removed;
}

bool BoneRenderView::runReparentBone(meshBone* newParent)
{
    if (!newParent || !selected_bone) return false;
    tvk::ui_bridge::alertRequest request;
    request.message = "Re-parent Bones?";
    request.informativeText =
        "Are you sure you want to re-parent to the new bone? This will remove all motors "
        "associated with the current bone.";
    request.buttons = {"OK", "Cancel"};
    // The answer is the button's position: 0 is "OK", and anything else leaves the rig untouched.
    // The question runs before the lock is taken, so drawing is not held up while the user
    // decides.
    if (tvk::ui_bridge::runAlert(request) != 0) return false;
    bool moved = false;
    withDrawLock([&] {
        meshBone* root = bone_composition->getRootBone();
        pushRigUndo();
        moved = meshBoneUtil::reparentBone(selected_bone, newParent, root, bone_composition,
                                           engine_state::getGlobalBonesMotorManager(), firstPosedRig(),
                                           engine_state::getGlobalTimeRange().first);
        // The moved bone's motors gave way to new ones.
        if (engine_state::deselectPartsGoneFromRig()) post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
        // The root may have changed places with its child.
        clearBoneRenders();
        createBoneRenders();
        // clearBoneRenders() leaves selected_bone alone, but the new components know nothing of
        // it, so the same bone is queued for selection again.
        delaySelectBone(selected_bone, false);
        post(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    });
    return moved;
}

// Returns the number of bones made, and 0 if the user cancels, the count is out of range or no
// bone is selected to hang the chain from.
int BoneRenderView::runBoneChainDialog(const std::vector<b2Vec2>& curve)
{
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::informational;
    request.message = "Create Chain of Bones";
    request.informativeText = "How many bones to create:";
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = "2";
    if (tvk::ui_bridge::runAlert(request) != 0) return 0;
    // Text without a leading number reads as 0 and is turned away below; "3x" reads as 3.
    const int count = std::atoi(request.fieldText.c_str());
    if (count < 1) return 0;
    if (count > kMaxChainBones) {
        tvk::ui_bridge::showErrorAlert("Too Many Bones", "A chain holds at most " +
                                                              std::to_string(kMaxChainBones) + " bones.");
        return 0;
    }
    QStringList made;
    QString parent;
    withDrawLock([&] {
        // Tested after the dialog and under the lock, since the selection may have changed while
        // the question was open. Leaving here keeps made empty, which ends the method with 0.
        if (!selected_bone) return;
        pushRigUndo();
        parent = QString::fromStdString(selected_bone->getName());
        // The chain comes in order from the selected bone outwards, which the layout along the
        // curve relies on.
        const std::vector<meshBone*> chain =
            meshBoneUtil::addBoneChain(count, bone_composition, selected_bone);
        layoutBonesAlongCurve(chain, curve, bone_composition->getRootBone());
        for (meshBone* bone : chain) {
            auto* render = new boneRenderComponent(basic_game.get(), bone);
            render->setVisible(show_bone_renders);
            bone_renders.push_back(render);
        }
        for (meshBone* bone : chain)
            made.push_back(QString::fromStdString(bone->getName()));
        post(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
        if (!tri_packages.empty()) post(MAIN_NOTIFY_TEST_AVAILABLE);
        // The tip becomes the selection, so the next bone or chain continues from there.
        if (!chain.empty()) delaySelectBone(chain.back(), true);
    });
    if (made.isEmpty()) return 0;
    // The signals wait until the lock is released, so a connected slot may take it itself.
    emit boneWeightModeEnabled(true);
    emit bonesAdded(made, parent);
    return int(made.size());
}

void BoneRenderView::updateBoneRigCurve()
{
    if (!bone_rig_curve_render) return;
    // Full while drawing, then a fifth less at each call: 1, 0.8, 0.64 and so on. The 14th call
    // gives about 0.044, below the 0.05 limit, and the curve is hidden.
    bone_rig_curve_alpha = bone_rig_curve_drawing ? 1.0f : std::max(0.0f, bone_rig_curve_alpha * kCurveFade);
    bone_rig_curve_render->visible = bone_rig_curve_alpha > 0.05f;
    bone_rig_curve_render->colorValue = bone_rig_curve_alpha;
}

void BoneRenderView::mouseDraggedBoneRigCurve(const pointerEvent& event)
{
    if (!can_bone_rig_curve) return;
    // Measured from the last point kept, not the last event, so a slow drag still adds points:
    // after (0,0), (0.5,0) is dropped and (1.2,0) is kept.
    if (bone_rig_curve_points.empty() ||
        (event.world - bone_rig_curve_points.back()).Length() > kCurvePointSpacing)
        bone_rig_curve_points.push_back(event.world);
    if (bone_rig_curve_render) bone_rig_curve_render->setPoints(bone_rig_curve_points, 2.0f);
}

void BoneRenderView::mouseUpBoneRigCurve()
{
    // Fewer than three points is taken for a click or a twitch and asks nothing.
    if (bone_rig_curve_points.size() < 3) return;
    // The dialog opens from the event loop, after this mouse event has returned. It works on a
    // copy, as a new drag may change the points by then, and the timer is dropped if the view is
    // destroyed first.
    const std::vector<b2Vec2> curve = bone_rig_curve_points;
    QTimer::singleShot(0, this, [this, curve] { runBoneChainDialog(curve); });
}

// Looks afresh at each move, so leaving a bone clears the candidate. The selected bone is skipped,
// as it cannot be its own parent.
void BoneRenderView::mouseMovedReparentMode(const pointerEvent& event)
{
    try_parent_bone = nullptr;
    for (boneRenderComponent* render : bone_renders)
        if (render->getBone() != selected_bone && render->hitTest(event.world)) {
            try_parent_bone = render->getBone();
            break;
        }
}

// The submode decides what a press means. While weighting, shift picks another bone, command
// toggles one in the group and a plain press paints. While adding, it queues a bone; while
// editing, it grabs a handle, a bone or a corner of the sizer.
void BoneRenderView::mouseDownBoneEditMode(const pointerEvent& event)
{
    if (bone_submode == kWeightBones) {
        if (event.shift) {
            // A shift press on empty space must not lose the current bone, which
            // trySelectNewBone() would do on a miss.
            if (!canTapNewBone(event.world)) return;
            trySelectNewBone(event.world);
            updateBoneWeightVis();
            clearGroupBones();
            setBoneWeightStyle(bone_weight_style);
            postWeightChanges(true, true);
        } else if (event.command) {
            if (meshBone* bone = canTapNewBone(event.world)) {
                addGroupBone(bone);
                postWeightChanges(false, true);
            }
        } else {
            paintWeights(event);
        }
        return;
    }
    if (bone_submode == kAddBones) {
        if (should_add_bone) return;
        // Without a selection the root is used as the base; in an empty rig that is null too, and
        // the bone becomes the root.
        if (!selected_bone && bone_composition) selected_bone = bone_composition->getRootBone();
        // Taken at the press, before the bone exists, so the bone and the drag that shapes it
        // share this step.
        pushRigUndo();
        delayAddBone(event.world);
        return;
    }
    if (bone_submode != kEditBones) return;
    // Handles of the selected bone come first, so its end can be grabbed even where another bone
    // lies under it.
    if (!grabSelectedBoneHandle(event.world)) trySelectNewBone(event.world);
    if (!selected_bone && bone_sizer) bone_sizer->hitTestCorners(event.world);
}

void BoneRenderView::mouseDraggedBoneEditMode(const pointerEvent& event)
{
    // Until the queued bone has been added, selected_bone is still the old one, and the drag would
    // stretch that instead.
    if (should_add_bone) return;
    if (bone_submode == kWeightBones) {
        paintWeights(event);
        return;
    }
    if (bone_submode == kAddBones) {
        // The end follows the pointer, so one press and drag sets both the start and the length of
        // the new bone.
        if (selected_bone) selected_bone->setRestEndPt(restPoint(event.world));
        return;
    }
    if (bone_submode != kEditBones) return;
    if (selected_bone && bone_handle_select >= 0) {
        tryUndoSave();
        // Handle 0 is the start of the bone; the other is its end.
        if (bone_handle_select == 0)
            selected_bone->setRestStartPt(restPoint(event.world));
        else
            selected_bone->setRestEndPt(restPoint(event.world));
    } else if (!selected_bone && bone_sizer && bone_sizer->getSelectedCorner() >= 0) {
        tryUndoSave();
        // The movement is scaled down before it reaches the corner: a delta of (100, -50) becomes
        // (3, -1.5).
        bone_sizer->dragCorner(bone_sizer->getSelectedCorner(),
                               b2Vec2(event.delta.x * 0.03f, event.delta.y * 0.03f));
    }
}

void BoneRenderView::mouseUpBoneEditMode(const pointerEvent&)
{
    if (bone_submode != kEditBones) return;
    releaseBoneHandle();
    if (bone_sizer) bone_sizer->clearSelectedCorner();
}

void BoneRenderView::mouseMovedBoneEditMode(const pointerEvent& event)
{
    if (bone_submode == kWeightBones && bone_weight_style == kBrushWeight && bone_weight_circle_render)
        bone_weight_circle_render->setPosition(event.world);
}

// Only selected components are tried, so the handles of other bones cannot be grabbed. A miss
// leaves -1, which the drag methods read as nothing held.
bool BoneRenderView::grabSelectedBoneHandle(const b2Vec2& point)
{
    bone_handle_select = -1;
    for (boneRenderComponent* render : bone_renders) {
        if (!render->getSelected()) continue;
        const int handle = render->hitTestHandles(point);
        if (handle >= 0) {
            render->setSelectedHandle(handle);
            bone_handle_select = handle;
            return true;
        }
    }
    return false;
}

// Picks a bone much as editing does, but posts no notification and emits no signal.
void BoneRenderView::mouseDownBoneTestMode(const pointerEvent& event)
{
    if (grabSelectedBoneHandle(event.world)) return;
    selected_bone = nullptr;
    for (boneRenderComponent* render : bone_renders)
        render->setSelected(false);
    for (boneRenderComponent* render : bone_renders)
        if (render->hitTest(event.world)) {
            render->setSelected(true);
            selected_bone = render->getBone();
            break;
        }
}

void BoneRenderView::mouseDraggedBoneTestMode(const pointerEvent& event)
{
    if (!selected_bone || bone_handle_select < 0) return;
    // Posing moves the world points and leaves the rest points alone, so the rig itself is not
    // edited and resetToRest() can undo the pose.
    if (bone_handle_select == 1)
        selected_bone->setWorldEndPt(restPoint(event.world));
    else
        selected_bone->setWorldStartPt(restPoint(event.world));
    // The descendants are carried along first; the transforms are then computed from the positions
    // they have reached.
    meshBoneUtil::moveChildrenWithParent(selected_bone, {});
    selected_bone->computeParentTransforms();
}

void BoneRenderView::releaseBoneHandle()
{
    if (bone_handle_select < 0) return;
    bone_handle_select = -1;
    for (boneRenderComponent* render : bone_renders)
        render->setSelectedHandle(-1);
}

// Any earlier test render is removed first, so there is at most one. Without bones or a texture
// for the regions, none is made.
void BoneRenderView::createPoseTestRender()
{
    removePoseTestRender();
    if (!bone_composition || !getPackageTexture()) return;
    auto* entity = new renderPoseMeshEntity(programs.plain, package_texture);
    entity->setLinearFiltering(true);
    // The motor managers belong to others and must outlive this temporary entity.
    entity->setOwnsMotorManagers(false);
    meshBoneRenderManager builder;
    builder.addRender(bone_composition);
    entity->initFromRenderManager(&builder, false, 1, true);
    // Posed by the bones as they are dragged, not from baked caches.
    entity->setCachePlayback(false);
    render_manager->addEntity(entity);
    render_test_pose = entity;
    QTimer::singleShot(0, this, [this] {
        // Run from the event loop, so the test render may have been removed by then, hence the
        // null test. The alert appears only if the rig has no bone weights, when dragging bones
        // would not move the mesh.
        if (!render_test_pose || render_test_pose->getRenderCompositions().empty() ||
            !meshBoneUtil::hasNoBoneWeights(render_test_pose->getRenderCompositions().front()))
            return;
        showNoBoneWeightingAlert();
    });
}

void BoneRenderView::removePoseTestRender()
{
    if (!render_test_pose) return;
    // Only marked, as the render manager still holds the entity; clearing the pointer at once
    // keeps this view from using it again.
    render_test_pose->removeMark = true;
    render_test_pose = nullptr;
}

void BoneRenderView::setShowEditRenders(bool show)
{
    withDrawLock([&] {
        if (!show) {
            // Test posing starts from the rest pose.
            if (meshBone* root = bone_composition ? bone_composition->getRootBone() : nullptr) {
                // The reset puts the points back, and the transforms are then recomputed to match
                // them.
                root->resetToRest();
                root->computeParentTransforms();
            }
            if (bone_weight_circle_render) bone_weight_circle_render->setVisible(false);
            for (AppSideUtil::triPacketData& packet : tri_packages)
                packet.weight_render->visible = false;
            weight_vis_shown = false;
        }
        for (AppSideUtil::triPacketData& packet : tri_packages)
            packet.render->visible = show && isRegionShown(*packet.package);
        // The highlight returns only if a region is picked; -1 stands for none.
        if (select_mesh_render) select_mesh_render->visible = show && select_tri_data_index >= 0;
        for (boneRenderComponent* render : bone_renders)
            render->setPoseSource(show);
        // Bones stay on in both modes, since test posing drags them by their handles; bones whose
        // item is hidden remain hidden.
        showBoneRenders(true);
    });
}
