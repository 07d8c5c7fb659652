// Weight mode of the rig-building canvas: the brush, automatic weighting along bones, smart
// weighting of every bone, smoothing, which regions a bone weights, and the overlays that
// show the chosen bone's weights. Weight notifications are posted from the main queue, since
// their observers (this canvas among them) take the draw lock.

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_build/rig_build_weight_vis.h"
#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "model/rig_weighting.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/ui_bridge.h"
#include "render/basic_game.h"
#include "render/components/bone_render_component.h"
#include "render/components/deform_render_component.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace engine_state = tvk::engine_state;

namespace {

// Smart weighting uses this fixed influence, while automatic weighting and smoothing take theirs
// from the caller.
constexpr float kSmartInfluence = 0.6f;

} // namespace

// Creates the brush once; later calls return early and so keep its current radius, strength and
// hardness. It starts hidden.
void BoneRenderView::initBoneWeightCircle()
{
    if (bone_weight_circle_render) return;
    bone_weight_circle_render = new boneWeightCircleRender(basic_game.get());
    // A stroke starts by painting as wide as the brush is drawn; a lower hardness narrows
    // what it paints, which the brush's edge then shows.
    bone_weight_circle_render->setHardness(meshBoneUtil::kBrushWholeCircleHardness);
    bone_weight_circle_render->setVisible(false);
}

// Draws the outline of the area a dab paints, which depends on hardness as well as on the brush's
// radius. Nothing is drawn without a drawing context or while the circle is hidden.
void BoneRenderView::drawBrushEdge(float viewWidth, float viewHeight)
{
    const boneWeightCircleRender* brush = bone_weight_circle_render;
    if (!ctx || !brush || !brush->getCircle() || !brush->getCircle()->visible) return;
    const b2Vec2 centre = render_manager->worldToScreen(brush->getPosition(), viewWidth, viewHeight);
    // The scale is view width over the camera's horizontal span: 800 pixels across 400 world units
    // gives 2, so a paint radius of 30 becomes 60 pixels. The lower bound keeps an empty span from
    // dividing by zero.
    const float pixelsPerUnit =
        viewWidth / std::max(render_manager->cameraView[2] - render_manager->cameraView[0], 1e-6f);
    const float radius =
        meshBoneUtil::brushPaintRadius(brush->getRadius(), brush->getHardness()) * pixelsPerUnit;
    // A white ring inside a dark one, readable over any region.
    nvgBeginFrame(ctx, viewWidth, viewHeight, 1.0f);
    // The wider dark ring has to go first: the 1.5 stroke then covers its middle and leaves 1
    // pixel of dark on either side.
    for (const auto& [width, colour] :
         {std::pair{3.5f, nvgRGBA(0, 0, 0, 150)}, std::pair{1.5f, nvgRGBA(255, 255, 255, 240)}}) {
        nvgBeginPath(ctx);
        // The screen position counts y up from the bottom, while NanoVG counts down from the top,
        // hence the flip.
        nvgCircle(ctx, centre.x, viewHeight - centre.y, radius);
        nvgStrokeWidth(ctx, width);
        nvgStrokeColor(ctx, colour);
        nvgStroke(ctx);
    }
    nvgEndFrame(ctx);
}

// The style is stored before the bone check, so a choice made with no bone selected still holds
// when one is picked. The radii of all bones are hidden first, which leaves at most the selected
// bone's showing.
void BoneRenderView::setBoneWeightStyle(int style)
{
    bone_weight_style = style;
    // Only the brush tool shows its circle.
    if (style != kBrushWeight && bone_weight_circle_render) bone_weight_circle_render->setVisible(false);
    if (!selected_bone) return;
    hideBoneAutoWeightRadius();
    if (style == kAutoWeight)
        if (boneRenderComponent* render = getSelectedBoneRender()) render->setRadiusVisible(true);
}

void BoneRenderView::hideBoneAutoWeightRadius()
{
    for (boneRenderComponent* render : bone_renders)
        render->setRadiusVisible(false);
}

// Colours are refreshed only when the overlays are turned on; hiding them just clears their
// visible flags.
void BoneRenderView::setBoneWeightVis(bool show)
{
    weight_vis_shown = show;
    for (AppSideUtil::triPacketData& packet : tri_packages)
        packet.weight_render->visible = show;
    if (show) updateBoneWeightVis();
}

// Does nothing while should_update_with_new_data is set. Otherwise it recolours all packets with
// no region filter, then sets the visible flags again from weight_vis_shown, so refreshing hidden
// overlays does not reveal them.
void BoneRenderView::updateBoneWeightVis()
{
    if (should_update_with_new_data) return;
    AppSideUtil::updateBoneWeightVis(bone_composition, selected_bone, tri_packages, {}, true, true, "");
    for (AppSideUtil::triPacketData& packet : tri_packages)
        packet.weight_render->visible = weight_vis_shown;
}

// A zero delay runs the posts from the event loop, after the caller has returned and released its
// lock. Passing this as the context makes Qt drop the call if the view is destroyed first, and the
// flags are captured by value because the caller's frame is gone by then.
void BoneRenderView::postWeightChanges(bool association, bool group)
{
    QTimer::singleShot(0, this, [this, association, group] {
        if (association) post(MAIN_NOTIFY_REGION_WEIGHT_ASSOCIATION_CHANGE);
        if (group) post(MAIN_NOTIFY_WEIGHT_GROUP_BONE_SELECTION_CHANGE);
    });
}

// The recolouring reads selected_bone, so it follows doSelectBone. Setting the current style again
// moves the automatic weighting radius from the old bone to the new one.
void BoneRenderView::selectWeightBone(meshBone* bone)
{
    withDrawLock([&] {
        delay_select_refresh = false;
        doSelectBone(bone);
        updateBoneWeightVis();
        clearGroupBones();
        setBoneWeightStyle(bone_weight_style);
    });
    postWeightChanges(true, true);
}

// Narrows the bone's assigned regions to those shown in the rig's region list. The brush uses
// this, so hidden regions are not painted, whereas automatic weighting and smoothing work on
// hidden ones too.
std::vector<meshTriPackage*> BoneRenderView::getVisibleValidWeightPackages(meshBone* bone) const
{
    std::vector<meshTriPackage*> visible;
    if (!bone_composition || !bone) return visible;
    for (meshTriPackage* package : meshBoneUtil::getBoneTriPackages(bone_composition, bone))
        if (engine_state::isItemVisible("rigRegions", package->getName())) visible.push_back(package);
    return visible;
}

void BoneRenderView::paintWeights(const pointerEvent& event)
{
    if (bone_weight_style != kBrushWeight || !selected_bone || !bone_weight_circle_render) return;
    // One undo step per stroke, taken before its first dab.
    tryUndoSave();
    // With option held the dab passes a weight of 0 in place of the brush's strength.
    const float value = event.option ? 0.0f : bone_weight_circle_render->getStrength();
    bone_weight_circle_render->setPosition(event.world);
    meshBoneUtil::paintBoneWeights(value, bone_weight_circle_render->getRadius(),
                                   bone_weight_circle_render->getHardness(), selected_bone,
                                   glm::vec2(event.world.x, event.world.y),
                                   getVisibleValidWeightPackages(selected_bone), {});
    updateBoneWeightVis();
}

// Shared by the active-bone and all-bones runs. The whole batch is one undo step and one overlay
// refresh, and an empty list returns before either. The result is the number of bones handed in,
// not a count of those whose weights changed.
int BoneRenderView::runAutoWeightingForBones(const std::vector<meshBone*>& bones, float radius,
                                             int iterations, float influence)
{
    if (bones.empty()) return 0;
    withDrawLock([&] {
        pushRigUndo();
        for (meshBone* bone : bones)
            meshBoneUtil::autoWeightBone(1.0f, radius, influence, bone, iterations,
                                         meshBoneUtil::getBoneTriPackages(bone_composition, bone), {});
        updateBoneWeightVis();
    });
    return int(bones.size());
}

int BoneRenderView::runAutoWeightingForAllBones(float radius, int iterations, float influence)
{
    if (!bone_composition) return 0;
    return runAutoWeightingForBones(bone_composition->getAllBonesList(), radius, iterations, influence);
}

int BoneRenderView::runAutoWeightingForActiveBone(float radius, int iterations, float influence)
{
    return selected_bone ? runAutoWeightingForBones({selected_bone}, radius, iterations, influence) : 0;
}

// The empty check comes before the lock so that a rig without bones gains no undo step.
int BoneRenderView::runSmartWeightingForAllBones(int iterations)
{
    if (!bone_composition || bone_composition->getAllBonesList().empty()) return 0;
    withDrawLock([&] {
        pushRigUndo();
        meshBoneUtil::smartWeightAllBones(kSmartInfluence, iterations, bone_composition);
        updateBoneWeightVis();
    });
    return int(bone_composition->getAllBonesList().size());
}

// Returns the name of the smoothed bone, or an empty string when none is selected and nothing was
// done.
std::string BoneRenderView::runSmoothWeightsForActiveBone(float influence)
{
    if (!selected_bone) return {};
    withDrawLock([&] {
        pushRigUndo();
        meshBoneUtil::smoothBoneWeights(influence, selected_bone,
                                        meshBoneUtil::getBoneTriPackages(bone_composition, selected_bone), 1);
        updateBoneWeightVis();
    });
    return selected_bone->getName();
}

void BoneRenderView::setAndUpdateRegionAffectTriPackages(const std::vector<meshTriPackage*>& packages)
{
    region_affect_tri_packages = packages;
    updateRegionAffectTriPackages();
}

// A group selection takes precedence over the single selected bone: with three bones grouped, all
// three get the same region list. The pending list is cleared at the end so that it does not carry
// over to the next call.
void BoneRenderView::updateRegionAffectTriPackages()
{
    if (!bone_composition) return;
    if (group_select_bones.empty()) {
        if (selected_bone) bone_composition->setBoneWeightPackages(selected_bone, region_affect_tri_packages);
        postWeightChanges(true, false);
    } else {
        for (meshBone* bone : group_select_bones)
            bone_composition->setBoneWeightPackages(bone, region_affect_tri_packages);
        // The group can be emptied only after the loop that walks it, and that change is why the
        // second notification is asked for as well.
        clearGroupBones();
        postWeightChanges(true, true);
    }
    region_affect_tri_packages.clear();
}

int BoneRenderView::autoAssignBoneRegions()
{
    int bones = 0;
    withDrawLock([&] {
        // This return leaves only the lambda, so without a rig or root bone the method still posts
        // its notifications and returns 0.
        if (!bone_composition || !bone_composition->getRootBone()) return;
        pushRigUndo();
        const std::vector<meshBone*> assigned = bone_composition->getRootBone()->getAllChildren();
        meshBoneUtil::assignWeightPackagesByOverlap(assigned, bone_composition->getTriPackages(), bone_composition);
        bones = int(assigned.size());
    });
    postWeightChanges(true, true);
    return bones;
}

// Rebuilds the text and the display module's data together under the lock. With no bone selected
// the text is empty and the module keeps what it was last given.
std::string BoneRenderView::updateRigDisplayModuleData()
{
    withDrawLock([&] {
        rig_display_text.clear();
        if (!selected_bone || !bone_composition) return;
        const std::vector<meshTriPackage*> regions =
            meshBoneUtil::getBoneTriPackages(bone_composition, selected_bone);
        // Only the counts are compared, which relies on neither list repeating a region. With 5 of
        // 5 the text says all regions and the module gets an empty name list; with 2 of 5 both
        // names are listed, one to a line.
        if (regions.size() == bone_composition->getTriPackages().size()) {
            rig_display_text = selected_bone->getName() + " has all regions";
            rig_display_module.setBoneInfo(selected_bone->getName(), {});
            return;
        }
        rig_display_text = selected_bone->getName() + " has regions:";
        std::vector<std::string> names;
        for (const meshTriPackage* package : regions) {
            rig_display_text += "\n" + package->getName();
            names.push_back(package->getName());
        }
        rig_display_module.setBoneInfo(selected_bone->getName(), names);
    });
    return rig_display_text;
}
