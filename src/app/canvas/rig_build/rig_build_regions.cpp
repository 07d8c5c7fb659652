// Region mode of the rig-building canvas: the selection and its pulsing highlight, the
// transform handles of the move, turn and scale tools, the steps a drag applies, the group
// transforms of the regions controller and the dialogs that scale the whole character.

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_build/rig_regions_controller.h"
#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "foundation/vector_util.h"
#include "model/mesh_tri_package.h"
#include "model/skin_swap_collection.h"
#include "platform/ui_bridge.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/components/bound_control_nodes.h"
#include "render/components/group_box_render_component.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state.h"

#include <QCursor>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace engine_state = tvk::engine_state;

namespace {

// The handles are a twentieth of the camera's width in world units, so they keep their size on
// screen at any zoom: a camera 40 wide gives a size of 2.
constexpr float kHandleScreenFraction = 1.0f / 20.0f;
constexpr float kUniformScaleStep = 0.25f;
// Factor from world units dragged along one axis to change of scale: dragging 0.2 adds 0.3 to it.
constexpr float kStretchFactor = 1.5f;
// Step handed to the regions controller when a group is turned or scaled.
constexpr float kGroupStep = 0.03f;
// Vectors shorter than this are not normalised, which avoids dividing by zero.
constexpr float kTinyLength = 1.1920929e-7f;

glm::vec2 toGlm(const b2Vec2& v)
{
    return glm::vec2(v.x, v.y);
}

// Normalises the vector before asking for its angle. A vector of almost no length is passed on as
// it is, for instance when the pointer sits exactly on a region's centre.
float angleOf(const glm::vec2& v)
{
    const float length = glm::length(v);
    return VectorUtil::getVecAngle(length < kTinyLength ? v : v / length);
}

} // namespace

// The controller is given the address of tri_packages, not a copy, so it follows later changes to
// the list, and the group box has to exist before it. Until this has run rig_regions_controller is
// null, which is why several methods test for it.
void BoneRenderView::initPickerComponents()
{
    // The sizer starts hidden (mode flag set) until bone editing shows it.
    bone_sizer = new boundControlNodes("bone_sizer_component", basic_game.get(), "black.png",
                                       "bone-dark-circle.png", b2Vec2(0.0f, 0.0f), 1.0f, 1.0f);
    bone_sizer->setModeFlag(true);
    basic_game->addToUi(bone_sizer);
    group_box = new groupBoxRenderComponent("group_box_component", basic_game.get());
    group_box->setThreshold(2);
    basic_game->addToUi(group_box);
    rig_regions_controller = std::make_shared<AppSideUtil::rigRegionsController>(&tri_packages, group_box);
    transform_handles.setTool(transform_mode);
    transform_handles.setVisible(false);
}

// A region must pass both tests: its own visibility setting and, when there is a skin swap
// collection, the current swap. makePacket and the mouse hit test both ask here, so a hidden
// region is neither drawn nor picked.
bool BoneRenderView::isRegionShown(const meshTriPackage& package) const
{
    const SkinSwapCollection* swaps = engine_state::getSkinSwapCollection();
    return engine_state::isItemVisible("rigRegions", package.getName()) &&
           (!swaps || swaps->isRegionShown(package.getName()));
}

// Gives null both for no selection (-1) and for an index the list no longer reaches. The methods
// that edit the selected region rely on this as their only range check.
meshTriPackage* BoneRenderView::getTargetPackage() const
{
    if (select_tri_data_index < 0 || select_tri_data_index >= int(tri_packages.size())) return nullptr;
    return tri_packages[std::size_t(select_tri_data_index)].package;
}

// The index changes at once, so getTargetPackage already answers for the new region, while the
// highlight and the group follow when initSelectMeshRender runs. Passing -1 asks for the selection
// to be cleared.
void BoneRenderView::delayInitSelectMeshRender(int index)
{
    should_select_tri_data = true;
    select_tri_data_index = index;
}

// Carries out a selection asked for earlier. One highlight mesh is made on first use and then
// shared by all regions. An index outside the list clears the group and hides the highlight, and
// listeners are told in either case.
void BoneRenderView::initSelectMeshRender(int index)
{
    if (!select_mesh_render) {
        select_mesh_render = new renderGeneralTrianglesEntity(programs.plain, plain_texture);
        select_mesh_render->visible = false;
        render_manager->addEntity(select_mesh_render);
    }
    post(MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE);
    if (index < 0 || index >= int(tri_packages.size())) {
        rig_regions_controller->clearSelected();
        select_mesh_render->visible = false;
        return;
    }
    // A lone earlier selection is replaced, but a group of two or more is kept. With region 2
    // selected, picking 5 leaves just 5; had the command key first added 5 to the group, there
    // would be two entries here and both would stay.
    if (rig_regions_controller->getSelected().size() == 1) rig_regions_controller->clearSelected();
    rig_regions_controller->addSelected(index);
    // The wireframe can follow only one region, so it is hidden as soon as a group is selected.
    if (rig_regions_controller->getSelected().size() >= 2) {
        select_mesh_render->visible = false;
        return;
    }
    const AppSideUtil::triPacketData& packet = tri_packages[std::size_t(index)];
    select_mesh_render->visible = true;
    select_mesh_render->clear();
    AppSideUtil::fillMeshFromPackage(*select_mesh_render, *packet.package);
    select_mesh_render->setAllColors(1.0f, 1.0f, 1.0f, 1.0f);
    select_mesh_render->setWireframe(true);
    // The highlight moves from region to region, so its place in the draw order is set again
    // relative to the picture it now outlines.
    render_manager->reorderEntity(select_mesh_render, packet.render, true);
}

// With lock false the caller answers for the draw lock itself, as the mouse handler does. The
// notification is sent after the lock has been released.
void BoneRenderView::addGroupSelectMeshRender(const std::vector<int>& indices, bool lock)
{
    const auto add = [&] {
        for (int index : indices)
            rig_regions_controller->addSelected(index);
    };
    if (lock)
        withDrawLock(add);
    else
        add();
    post(MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE);
}

int BoneRenderView::getGroupSelectMeshCount() const
{
    return rig_regions_controller ? int(rig_regions_controller->getSelected().size()) : 0;
}

std::vector<int> BoneRenderView::getGroupSelectMeshIds() const
{
    return rig_regions_controller ? rig_regions_controller->getSelected() : std::vector<int>();
}

// Ends any drag under the old tool by setting the submode to 0, since the same submode number can
// mean a different handle under another tool. The current region is then selected again under the
// new tool.
void BoneRenderView::setTransformMode(int mode)
{
    hidePickerComponent();
    transform_mode = mode;
    transform_handles.setTool(mode);
    transform_submode = 0;
    delayInitSelectMeshRender(select_tri_data_index);
}

// The handles are made visible before the update, because updatePickerComponent returns early
// while they are hidden and would not place them.
void BoneRenderView::showPickerComponent()
{
    if (select_tri_data_index < 0) return;
    transform_handles.setVisible(true);
    transform_handles.setGrabbed(rigTransformHandles::kNone);
    updatePickerComponent();
}

void BoneRenderView::hidePickerComponent()
{
    transform_handles.setGrabbed(rigTransformHandles::kNone);
    transform_handles.setVisible(false);
}

// Brings the handles in line with the region as it is now: place, size, angle, the grabbed part
// and the shown values. Does nothing without a selected region or while the handles are hidden.
void BoneRenderView::updatePickerComponent()
{
    const meshTriPackage* target = getTargetPackage();
    if (!target || !transform_handles.isVisible()) return;
    const float size = getCameraWidth() * kHandleScreenFraction;
    // A group of two or more has its handles at the common centre; a single region has them at its
    // own translation.
    const b2Vec2 position = getGroupSelectMeshCount() >= 2
                                ? rig_regions_controller->getSelectedCentre()
                                : b2Vec2(target->getTranslate().x, target->getTranslate().y);
    // Moves go along the world's axes, so the move arrows stay upright; the scale arrows
    // show the region's own axes; the turn ring follows the angle only while it is turned.
    float angle = target->getAngle();
    if (transform_mode == rigTransformHandles::kMoveTool) angle = 0.0f;
    if (transform_mode == rigTransformHandles::kTurnTool && transform_submode != 4)
        angle = transform_handles.getAngle();
    transform_handles.place(position, angle, size);
    transform_handles.stepFade();
    int grabbed = rigTransformHandles::kNone;
    // Submodes 1 to 3 are the move tool's x, y and free moves, 5 to 7 the scale tool's x, y and
    // uniform scaling, and 4 is turning. The move tool shows its centre as grabbed for 4, the
    // other tools their ring.
    switch (transform_submode) {
    case 1:
        grabbed = rigTransformHandles::kXArrow;
        break;
    case 2:
        grabbed = rigTransformHandles::kYArrow;
        break;
    case 3:
        grabbed = rigTransformHandles::kCentre;
        break;
    case 4:
        grabbed = transform_mode == rigTransformHandles::kMoveTool ? rigTransformHandles::kCentre
                                                                   : rigTransformHandles::kRing;
        break;
    case 5:
        grabbed = rigTransformHandles::kXArrow;
        break;
    case 6:
        grabbed = rigTransformHandles::kYArrow;
        break;
    case 7:
        grabbed = rigTransformHandles::kCentre;
        break;
    default:
        break;
    }
    transform_handles.setGrabbed(grabbed);
    // The scales at the start of the drag are divisors below, so nothing is shown while either is
    // zero. A region that went from scale 2 to 3 shows 0.5, and one back at its starting scale
    // shows 0.
    if (transform_mode == rigTransformHandles::kScaleTool && transform_scale_x_start != 0.0f &&
        transform_scale_y_start != 0.0f) {
        const float rx = target->getScaleX() / transform_scale_x_start - 1.0f;
        const float ry = target->getScaleY() / transform_scale_y_start - 1.0f;
        if (transform_submode == 5) transform_handles.setShownValues(rx, 0.0f);
        if (transform_submode == 6) transform_handles.setShownValues(0.0f, ry);
        if (transform_submode == 7) transform_handles.setShownValues(std::max(rx, ry), std::max(rx, ry));
    }
}

// Turns the handle under the pointer into a submode; 0 means none was hit, and the press then goes
// on to pick regions.
void BoneRenderView::determineTransformSubmode(const b2Vec2& point)
{
    transform_submode = 0;
    const int hit = transform_handles.pick(point);
    switch (transform_mode) {
    case rigTransformHandles::kMoveTool: {
        // Indexed by the result of pick, which must lie between 0 and 4. The numbers of the x and
        // y arrows are swapped between handles and submodes, hence 2 before 1. A new handle needs
        // an entry here and in the scale table, or the read goes past the end.
        static const int submodes[] = {0, 2, 1, 3, 4};
        transform_submode = submodes[hit];
        break;
    }
    case rigTransformHandles::kTurnTool:
        if (hit == rigTransformHandles::kRing) transform_submode = 4;
        break;
    case rigTransformHandles::kScaleTool: {
        static const int submodes[] = {0, 6, 5, 7, 4};
        transform_submode = submodes[hit];
        if (const meshTriPackage* target = getTargetPackage()) {
            // Remembered at the press so that updatePickerComponent can show the change since the
            // drag began, not since the last event.
            transform_scale_x_start = target->getScaleX();
            transform_scale_y_start = target->getScaleY();
        }
        break;
    }
    default:
        break;
    }
    // nudgeRotate measures its first step from this point; an old one would make the region jump
    // as the drag starts.
    if (transform_submode == 4) transform_rotate_start_point = point;
}

// Converts the pointer's step from pixels to world units: 20 pixels in a view 800 wide with a
// camera 40 wide make 1 unit. The undo save comes before any change. A single region follows the
// grabbed handle, while a group follows the tool alone, so a grabbed arrow does not confine a
// group move to its axis.
void BoneRenderView::processTransformSubmode(const pointerEvent& event)
{
    const float dx = event.delta.x / float(width()) * getCameraWidth();
    const float dy = event.delta.y / float(height()) * getCameraHeight();
    tryUndoSave();
    if (getGroupSelectMeshCount() < 2) {
        nudgeTargetPackage(dx, dy, transform_submode, event.world);
        return;
    }
    switch (transform_mode) {
    case rigTransformHandles::kMoveTool:
        rig_regions_controller->translateSelected(b2Vec2(dx, dy));
        break;
    case rigTransformHandles::kTurnTool:
        rig_regions_controller->rotateSelected(-dx, kGroupStep);
        break;
    case rigTransformHandles::kScaleTool:
        rig_regions_controller->scaleRegions(false, 0, false, dx, kGroupStep, 1.0f);
        break;
    default:
        break;
    }
}

// Applies one drag step to the selected region, and refills its meshes at the end. Turning is
// tested first because submode 4 turns the region under any tool; the other submodes count only
// together with their own tool.
void BoneRenderView::nudgeTargetPackage(float dx, float dy, int submode, const b2Vec2& eventWorldPoint)
{
    meshTriPackage* target = getTargetPackage();
    if (!target) return;
    const glm::vec2 translate = target->getTranslate();
    const float sx = target->getScaleX(), sy = target->getScaleY();
    if (submode == 4) {
        nudgeRotate(eventWorldPoint.x, eventWorldPoint.y);
    } else if (transform_mode == rigTransformHandles::kMoveTool && submode >= 1 && submode <= 3) {
        // Submode 1 drops the vertical part and 2 the horizontal part; 3 keeps both.
        target->setTranslate(translate + glm::vec2(submode == 2 ? 0.0f : dx, submode == 1 ? 0.0f : dy));
    } else if (transform_mode == rigTransformHandles::kScaleTool && submode == 5) {
        target->setScale(sx + kStretchFactor * dx, sy);
    } else if (transform_mode == rigTransformHandles::kScaleTool && submode == 6) {
        target->setScale(sx, sy + kStretchFactor * dy);
    } else if (transform_mode == rigTransformHandles::kScaleTool && submode == 7) {
        // Projects the drag on the rising diagonal, so up and right enlarge while down and left
        // shrink. A step of (3, 4) becomes (0.6, 0.8) and adds about 0.247 to both scales; a step
        // of (1, -1) runs across the diagonal and adds nothing.
        glm::vec2 direction(dx, dy);
        const float length = glm::length(direction);
        if (length >= kTinyLength) direction /= length;
        // Only the drag's direction counts: each event adds or takes at most a quarter.
        const float t = kUniformScaleStep * glm::dot(direction, glm::vec2(0.70710677f, 0.70710677f));
        target->setScale(sx + t, sy + t);
    }
    refillTarget();
}

// To be called after any change to the selected region's transform. The final points are computed
// first because the meshes are filled from them. A visible highlight gets the same points, and its
// colour is set again to the current value of the pulse.
void BoneRenderView::refillTarget()
{
    meshTriPackage* target = getTargetPackage();
    if (!target) return;
    target->computeFinalPts();
    AppSideUtil::fillMeshFromPackage(*tri_packages[std::size_t(select_tri_data_index)].render, *target);
    if (select_mesh_render && select_mesh_render->visible) {
        AppSideUtil::fillMeshFromPackage(*select_mesh_render, *target);
        const float f = fade_value.getValue();
        select_mesh_render->setAllColors(f, f, f, f);
    }
}

// Adds the angle between the previous pointer position and the new one, both seen from the
// region's centre. It changes only the angle; the caller refills the meshes.
void BoneRenderView::nudgeRotate(float x, float y)
{
    meshTriPackage* target = getTargetPackage();
    if (!target) return;
    const glm::vec2 centre = target->getTranslate();
    const glm::vec2 q(x, y);
    target->setAngle(target->getAngle() + angleOf(q - centre) -
                     angleOf(toGlm(transform_rotate_start_point) - centre));
    // Each event continues from the last one. Were the start point left in place, the whole turn
    // so far would be added again with every event.
    transform_rotate_start_point = b2Vec2(x, y);
}

// Sets absolute values, unlike the drag steps, which add to the present ones. No undo snapshot is
// taken here. Without a selected region it does nothing.
void BoneRenderView::transformTargetPackage(const b2Vec2& translate, float angle, const b2Vec2& scale)
{
    withDrawLock([&] {
        meshTriPackage* target = getTargetPackage();
        if (!target) return;
        target->setTranslate(toGlm(translate));
        target->setAngle(angle);
        target->setScale(scale.x, scale.y);
        refillTarget();
    });
}

// When the controller holds a selection it is dropped first, and the scaling is told of no
// selected region or highlight. Otherwise the current index and highlight are passed along so that
// they can be brought up to date with the new size.
void BoneRenderView::globalScaleAllPackages(const b2Vec2& factors)
{
    withDrawLock([&] {
        tryUndoSave();
        if (getGroupSelectMeshCount() > 0) {
            delayInitSelectMeshRender(-1);
            AppSideUtil::refreshAfterGlobalScale(factors, tri_packages, -1, nullptr);
        } else {
            AppSideUtil::refreshAfterGlobalScale(factors, tri_packages, select_tri_data_index,
                                                 select_mesh_render);
        }
    });
}

// Stores the text and then shades the existing packets under the same lock, so no frame is drawn
// with the new filter half applied.
void BoneRenderView::setRegionNameFilter(const std::string& text)
{
    withDrawLock([&] {
        AppSideUtil::setRegionNameFilter(text);
        AppSideUtil::applyRegionNameFilter(tri_packages, false, false);
    });
    update();
}

b2Vec2 BoneRenderView::getRigRegionsBBoxSize() const
{
    if (!rig_regions_controller) return b2Vec2(0.0f, 0.0f);
    const auto [low, high] = rig_regions_controller->getAllBounds();
    return high - low;
}

// Offers the present width or height as the starting text and scales the whole character to the
// size entered. An empty answer leaves everything as it is.
void BoneRenderView::runGlobalScaleDialog(bool byHeight)
{
    const b2Vec2 size = getRigRegionsBBoxSize();
    char shown[64];
    std::snprintf(shown, sizeof(shown), "%.6f", double(byHeight ? size.y : size.x));
    const std::string answer = tvk::ui_bridge::runTextInputAlert(
        byHeight ? "Scale Global Character by Height" : "Scale Global Character by Width", shown);
    if (answer.empty()) return;
    char* end = nullptr;
    // strtof reads a leading number and ignores what follows, so "12 units" counts as 12. It also
    // accepts words such as "inf" and "nan", which is why the result is tested for being finite as
    // well.
    const float target = std::strtof(answer.c_str(), &end);
    // Text that is not a number scales nothing.
    if (end == answer.c_str() || !std::isfinite(target)) {
        tvk::ui_bridge::showErrorAlert("Invalid Size", "The size must be a number.");
        return;
    }
    // Taken only once the answer has proved usable, so a dismissed or invalid entry adds no undo
    // step.
    pushRigUndo();
    withDrawLock(
        [&] { rig_regions_controller->scaleRegions(true, byHeight ? 1 : 0, true, 0.0f, 0.0f, target); });
}

// Tries targets in a fixed order: the handles of the selected region, then the regions, then the
// rulers, and finally the start of a box selection. Handles come first because they lie over the
// region they belong to, which would otherwise take the press.
void BoneRenderView::mouseDownBoneRegionMode(const pointerEvent& event)
{
    if (select_tri_data_index >= 0) {
        determineTransformSubmode(event.world);
        if (transform_submode != 0) return;
    }
    // Goes from the end of the list because later packets are drawn over earlier ones, so the
    // region on top wins. Hidden regions are passed over and the search continues beneath them.
    for (int i = int(tri_packages.size()) - 1; i >= 0; --i) {
        const meshTriPackage& package = *tri_packages[std::size_t(i)].package;
        if (!package.containsPoint(toGlm(event.world)) || !isRegionShown(package)) continue;
        if (event.command) addGroupSelectMeshRender({i}, false);
        delayInitSelectMeshRender(i);
        return;
    }
    delayInitSelectMeshRender(-1);
    // The ruler test takes y from the top edge, while the event counts it from the bottom.
    const b2Vec2 top(event.view.x, float(height()) - event.view.y);
    const int ruler = rig_regions_controller->hitRuler(float(width()), float(height()), *render_manager, top,
                                                       engine_state::getUIScale(2.0f));
    if (ruler != AppSideUtil::rigRegionsController::kNoRuler) {
        const bool byHeight = ruler == AppSideUtil::rigRegionsController::kHeightRuler;
        // Put off until this handler has returned, so that the dialog does not block in the middle
        // of a mouse press. With the view as context, Qt drops the call if the view is destroyed
        // first.
        QTimer::singleShot(0, this, [this, byHeight] { runGlobalScaleDialog(byHeight); });
        return;
    }
    // The frame would clear the group too; a release before that frame must find it empty.
    rig_regions_controller->clearSelected();
    rig_regions_controller->beginBoxSelect(event.world);
}

// The submode chosen at the press decides for the whole drag: a grabbed handle transforms,
// anything else stretches the selection box.
void BoneRenderView::mouseDraggedBoneRegionMode(const pointerEvent& event)
{
    if (transform_submode != 0)
        processTransformSubmode(event);
    else
        rig_regions_controller->dragBoxSelect(event.world);
}

// After a box selection the first region of the group becomes the selected one, which gives the
// handles a target; initSelectMeshRender keeps the rest of the group when it holds two or more.
void BoneRenderView::mouseUpBoneRegionMode(const pointerEvent&)
{
    if (transform_submode == 0 && rig_regions_controller->endBoxSelect()) {
        const std::vector<int>& group = rig_regions_controller->getSelected();
        if (!group.empty()) delayInitSelectMeshRender(group.front());
    }
    // Reset on every release, so that the next drag starts without a grabbed handle unless a new
    // press finds one.
    transform_submode = 0;
}
