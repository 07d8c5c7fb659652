/*
 * Supplies the rows, cell text, rename handling and selection handling for six outlines over the
 * engine's rig, pose and motor managers. Rows carry names as keys, and edits, cell text and
 * selection changes look the part up again by that key instead of using the pointer in the item. A
 * pick in a view goes through outlineSelectionDidChange, which writes the engine's selection first
 * and posts afterwards, so observers read the new state. Picks made elsewhere arrive as
 * notifications and come back through selectKeys in the bone, region and guide views. Renames all
 * pass through applyNameEdit, and a successful one queues a reload because the keys have changed.
 */
#include "app/outline/parts_lists.h"

#include "app/outline/outline_engine.h"
#include "app/outline/outline_hosts.h"
#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_guide_motor.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

namespace engine_state = tvk::engine_state;
using namespace outlineEngine;

namespace {

// Shared by the name columns of the bone and region views; columns declared without a width keep 0
// and are sized by the view.
constexpr int kNameWidth = 140;

// The check box column that opens every outline here. Which flags it shows depends on the category
// string each constructor passes to the base beside its columns, such as "animateBones".
outlineColumn visibleColumn()
{
    return {"visible", "Visible", true, kOutlineVisibleWidth};
}

// Builds flat items in the order of the parts: the key is the name at this moment and object
// borrows the part's pointer. Parent, children and row keep their defaults, so a tree needs
// linking afterwards, as the bone view does. An empty list gives no rows.
template <typename Part> std::vector<outlineItem> itemsOf(const std::vector<Part*>& parts)
{
    std::vector<outlineItem> items;
    items.reserve(parts.size());
    for (Part* part : parts)
        items.push_back({part->getName(), part});
    // For parts named "a" and "b" this returns two items with keys "a" and "b", both with parent
    // -1.
    return items;
}

// A motor renamed in its outline: the name must be free in its manager, and the rename is one
// animation undo step. With a poster, the rename also posts MAIN_NOTIFY_ANIM_CLEAR_INTERPS.
template <typename Motor, typename Manager>
bool renameMotor(Motor* motor, Manager* manager, const std::string& typed, const void* poster = nullptr)
{
    // A non-null result of findMotorByName means the name is taken. The return value is that of
    // applyNameEdit, and callers reload only on true. With a motor "a" and typed text " b ", the
    // stored name is "b" if no other motor has it; typing "a" again is refused, so setName does
    // not run and nothing is posted.
    return applyNameEdit(
        motor->getName(), typed,
        [manager](const std::string& name) { return manager->findMotorByName(name); }, engine_state::UNDO_ANIMATION,
        true,
        [motor, poster](const std::string& name) {
            // Runs after the undo state was pushed, so that state still holds the old name. The
            // post has to follow setName for its observers to see the new one.
            motor->setName(name);
            if (poster) post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, poster);
        });
}
} // namespace

// ---- Bones ----

RigPartsView::RigPartsView(animateCanvasForOutlines& canvas, animatePanelsForOutlines& panels, QWidget* parent)
    : partsOutlineView({visibleColumn(),
                        {"mainData", "Bone", true, kNameWidth},
                        {"motorNameData", "Motor Name", true, kNameWidth},
                        {"motorTypeData", "Motor Type", false}},
                       "animateBones", true, true, parent),
      canvas(canvas), panels(panels)
{
    observe(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, [this] {
        updateBonesSelection();
        doMotorSelection();
        // A motor installed or removed comes with this: its name and type may be wider.
        fitNameColumns();
    });
}

// The base reload replaces the items, so the engine's selected bones have to be matched to rows
// again. That step is queued here, whereas the region view does it directly.
void RigPartsView::reloadData()
{
    partsOutlineView::reloadData();
    queue([this] { updateBonesSelection(); });
}

std::vector<outlineItem> RigPartsView::loadOutlineItems()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig) return {};
    // The items start flat and linkBoneTree then gives them parents and children by name, so it
    // needs the complete list. Without a rig there is nothing to link and the outline is empty.
    std::vector<outlineItem> items = itemsOf(rig->getAllBonesList());
    linkBoneTree(items, rig->getRootBone());
    return items;
}

std::string RigPartsView::outlineCellText(const outlineItem& item, const std::string& column)
{
    if (column == "mainData") return item.key;
    // The bone is looked up by key for each motor cell. A bone that no motor drives leaves both
    // motor cells blank, while its own name is still shown.
    const meshBonesMotor* motor = firstMotorOfBone(findRigBone(item.key));
    if (!motor) return {};
    return column == "motorNameData" ? motor->getName()
                                     : dataExchangeWorker::displayNameOf(motor->getTypeName());
}

void RigPartsView::outlineCellEdited(const outlineItem& item, const std::string& column,
                                     const std::string& typed)
{
    // The column decides what is renamed: the bone itself or the motor shown beside it. If the key
    // no longer names a bone the edit is dropped.
    meshBone* bone = findRigBone(item.key);
    if (!bone) return;
    bool renamed = false;
    if (column == "mainData") {
        // The new name must be free among the rig's bones. The rename is handed to the canvas
        // instead of being set on the bone here, and the undo state is pushed with animationOnly
        // false, unlike motor renames, which pass true.
        renamed = applyNameEdit(
            bone->getName(), typed, [](const std::string& name) { return findRigBone(name) != nullptr; },
            engine_state::UNDO_ANIMATION, false,
            [this, bone](const std::string& name) { canvas.renameBone(bone, name); });
    } else if (column == "motorNameData") {
        // The same lookup as in outlineCellText, so the motor renamed is the one whose name the
        // cell shows, even if more motors drive the bone.
        meshBonesMotor* motor = firstMotorOfBone(bone);
        meshBonesMotorManager* motors = engine_state::getGlobalBonesMotorManager();
        if (!motor) return;
        renamed = renameMotor(motor, motors, typed, this);
    }
    // Queued, not called directly, because item may refer into the very list that the reload
    // replaces while this edit is still running. A refused name leaves the rows as they are.
    if (renamed) queue([this] { reloadData(); });
}

void RigPartsView::outlineVisibilityChanged(const outlineItem&)
{
    post(MAIN_NOTIFY_ANIM_VIS_CHANGE, this);
}

void RigPartsView::outlineSelectionDidChange()
{
    // This is the engine's own list, held by reference: clearing and filling it changes the
    // selection in place. It must be complete before the post below, and before doMotorSelection,
    // which works from the selected bones.
    std::vector<meshBone*>& selected = engine_state::getSelectedBones();
    selected.clear();
    for (const outlineItem* item : selectedItems()) {
        meshBone* bone = findRigBone(item->key);
        // A hidden bone's row stays selected without selecting the bone.
        if (bone && engine_state::isItemVisible("animateBones", bone->getName())) selected.push_back(bone);
    }
    post(MAIN_NOTIFY_BONE_SELECTION_CHANGE, this);
    doMotorSelection();
}

void RigPartsView::updateBonesSelection()
{
    // Rows are matched by name, not by pointer, since the key is the row's identity. With no bone
    // selected the set is empty.
    std::set<std::string> names;
    for (const meshBone* bone : engine_state::getSelectedBones())
        names.insert(bone->getName());
    selectKeys(names);
}

// The call in the condition also updates the engine's selected bone motor, so it has to run on
// every path and not just when a count is wanted. With two bones driven by motors "m1" and "m2"
// the size is 2, so both are listed and the empty name highlights neither; with one motor the
// block is skipped.
void RigPartsView::doMotorSelection()
{
    // One motor is handed over by the timeline, which follows every motor selection change;
    // bones of several motors (or none) list them all and highlight none.
    if (engine_state::updateSelectedBoneMotor().size() != 1) {
        const std::vector<meshBonesMotor*> motors = engine_state::getMotorsOfSelectedBones();
        // The list is rebuilt from iterators because a vector of meshBonesMotor pointers does not
        // convert to the vector of base pointers the keys editor takes.
        panels.showInKeysEditor({motors.begin(), motors.end()}, {});
    }
    // Posted whichever way the test went, so the panels hear of a change to no motor or several
    // motors as well as to one.
    post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
}

// ---- Regions ----

RegionPartsView::RegionPartsView(animateCanvasForOutlines& canvas, animatePanelsForOutlines& panels,
                                 rigBuildEdits& rigBuild, QWidget* parent)
    : partsOutlineView({visibleColumn(),
                        {"mainData", "Region", true, kNameWidth},
                        {"motorNameData", "Motor Name", true, kNameWidth},
                        {"motorTypeData", "Motor Type", false}},
                       "animateRegions", false, false, parent),
      canvas(canvas), panels(panels), rigBuild(rigBuild)
{
    // A region picked elsewhere shows its motors as one picked here does; the motor panel
    // follows that pick by itself.
    observe(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE, [this] {
        updateRegionSelection();
        showMotorsInKeysEditor();
        fitNameColumns();
    });
    observe(MAIN_NOTIFY_REGION_NEW_CHANGE, [this] { reloadData(); });
    // The outline is disabled when the deform mode starts and enabled again by the switch to rig
    // mode. The two observers work as a pair; the path and warp outlines do the same with their
    // own modes.
    observe(MAIN_NOTIFY_RIG_MODE_SWITCH, [this] { setEnabled(true); });
    observe(MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH, [this] { setEnabled(false); });
}

void RegionPartsView::reloadData()
{
    partsOutlineView::reloadData();
    updateRegionSelection();
}

std::vector<outlineItem> RegionPartsView::loadOutlineItems()
{
    posedCharacterMesh* pose = engine_state::getRenderPoseEntity();
    // Regions are read from the first composition only. The empty test has to come before front(),
    // which is undefined on an empty vector.
    if (!pose || pose->getRenderCompositions().empty()) return {};
    return itemsOf(pose->getRenderCompositions().front()->getRegions());
}

std::string RegionPartsView::outlineCellText(const outlineItem& item, const std::string& column)
{
    if (column == "mainData") return item.key;
    // As with bones, a region without a deform motor shows its name and two blank motor cells. UV
    // swap and opacity motors do not appear in these columns, only in the keys editor.
    const meshDeformMotor* motor = deformMotorOfRegion(findPosedRegion(item.key));
    if (!motor) return {};
    return column == "motorNameData" ? motor->getName()
                                     : dataExchangeWorker::displayNameOf(motor->getTypeName());
}

void RegionPartsView::outlineCellEdited(const outlineItem& item, const std::string& column,
                                        const std::string& typed)
{
    meshRenderRegion* region = findPosedRegion(item.key);
    if (!region) return;
    bool renamed = false;
    if (column == "mainData") {
        // Whether the name is taken is asked of the rig, not of the posed regions listed here. The
        // callback keeps its own copy of the old name, because the rig's package is renamed by old
        // and new name while the posed region is renamed by pointer.
        renamed = applyNameEdit(
            item.key, typed, [](const std::string& name) { return rigHasRegion(name); }, engine_state::UNDO_ANIMATION,
            false,
            [this, region, oldName = item.key](const std::string& name) {
                // The rig's package and the posed character's region carry the name.
                rigBuild.renameRegion(oldName, name);
                canvas.renameRegion(region, name);
                post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
            });
    } else if (column == "motorNameData") {
        meshDeformMotor* motor = deformMotorOfRegion(region);
        meshDeformMotorManager* motors = engine_state::getGlobalDeformMotorManager();
        if (!motor) return;
        // Passing this as poster makes renameMotor post MAIN_NOTIFY_ANIM_CLEAR_INTERPS; the region
        // branch above posts it from its own callback.
        renamed = renameMotor(motor, motors, typed, this);
    }
    if (renamed) queue([this] { reloadData(); });
}

void RegionPartsView::outlineVisibilityChanged(const outlineItem&)
{
    post(MAIN_NOTIFY_ANIM_VIS_CHANGE, this);
}

void RegionPartsView::outlineSelectionDidChange()
{
    // Only the first selected row is used, so the engine holds one region or none afterwards.
    // There is no visibility test as there is for bones: the row of a hidden region still selects
    // its region.
    std::vector<meshRenderRegion*>& selected = engine_state::getSelectedRegions();
    selected.clear();
    const std::vector<const outlineItem*> rows = selectedItems();
    if (!rows.empty())
        if (meshRenderRegion* region = findPosedRegion(rows.front()->key)) selected.push_back(region);
    post(MAIN_NOTIFY_REGION_SELECTION_CHANGE, this);
    doMotorSelection();
}

// Used for picks made in this outline. The observer for picks made elsewhere calls
// showMotorsInKeysEditor alone and so does not post this notification.
void RegionPartsView::doMotorSelection()
{
    showMotorsInKeysEditor();
    post(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, this);
}

void RegionPartsView::showMotorsInKeysEditor()
{
    // The region's deform, UV swap (while it warps its UVs) and opacity motors go to the keys
    // editor; the last of them found is highlighted.
    std::vector<interpolatorManager*> motors;
    // Each motor found overwrites the name, so the order of the checks decides the highlight. With
    // a deform motor "d" and a UV motor "u" but no opacity motor, the list is d, u and "u" is
    // highlighted.
    std::string name;
    if (meshDeformMotor* deform = engine_state::getSelectedRegionDeformMotor()) {
        motors.push_back(deform);
        name = deform->getName();
    }
    if (!engine_state::getSelectedRegions().empty()) {
        const meshRenderRegion* region = engine_state::getSelectedRegions().front();
        meshUVMotorManager* uvMotors = engine_state::getGlobalUVMotorManager();
        // The manager may be null, and it is asked only when the region warps its UVs; otherwise a
        // UV motor that exists is left out of the list.
        if (meshUVSwapMotor* uv =
                region->getUseUvWarp() && uvMotors ? uvMotors->getMotorForRegion(region) : nullptr) {
            motors.push_back(uv);
            name = uv->getName();
        }
        if (meshOpacityMotor* opacity = engine_state::getSelectedRegionOpacityMotor()) {
            motors.push_back(opacity);
            name = opacity->getName();
        }
    }
    // Called even when nothing was found, with an empty list and an empty name, so the editor does
    // not go on showing the motors of the previous region.
    panels.showInKeysEditor(motors, name);
}

void RegionPartsView::updateRegionSelection()
{
    std::set<std::string> names;
    for (const meshRenderRegion* region : engine_state::getSelectedRegions())
        names.insert(region->getName());
    selectKeys(names);
}

// ---- Paths ----

PathPartsView::PathPartsView(animateCanvasForOutlines& canvas, QWidget* parent)
    : partsOutlineView({visibleColumn(), {"motorNameData", "Path", true}}, "animatePaths", false, false,
                       parent),
      canvas(canvas)
{
    // Takes the queued form, so the reload does not run inside the code that posts the change. The
    // mode switches below only enable or disable the widget and use the direct form.
    observeQueued(MAIN_NOTIFY_PATH_CHANGE, [this] { reloadData(); });
    observe(MAIN_NOTIFY_RIG_MODE_SWITCH, [this] { setEnabled(true); });
    observe(MAIN_NOTIFY_RIG_PATH_MODE_SWITCH, [this] { setEnabled(false); });
}

std::vector<outlineItem> PathPartsView::loadOutlineItems()
{
    return itemsOf(engine_state::getPathMotorManager()->getMotors());
}

// The column can be ignored, since the path name is the only text column of this outline.
std::string PathPartsView::outlineCellText(const outlineItem& item, const std::string&)
{
    return item.key;
}

void PathPartsView::outlineCellEdited(const outlineItem& item, const std::string&, const std::string& typed)
{
    meshPathMotorManager* paths = engine_state::getPathMotorManager();
    meshPathMotor* path = paths->findMotorByName(item.key);
    if (!path) return;
    // No poster is given, so a path rename does not post MAIN_NOTIFY_ANIM_CLEAR_INTERPS, unlike
    // motor renames in the bone and region views.
    if (renameMotor(path, paths, typed)) queue([this] { reloadData(); });
}

void PathPartsView::outlineVisibilityChanged(const outlineItem&)
{
    // The canvas is called directly here, with no notification, and showPaths runs under its draw
    // lock.
    canvas.underDrawLock([this] { canvas.showPaths(); });
}

void PathPartsView::outlineSelectionDidChange()
{
    // No rows clears the selected path. A row whose key no longer finds a path matches neither
    // branch and leaves the engine's selection unchanged, though the canvas and observers are
    // still told. The guide, warp and force field views follow the same pattern.
    const std::vector<const outlineItem*> rows = selectedItems();
    if (rows.empty())
        engine_state::setSelectedPathMotor(nullptr);
    else if (meshPathMotor* path = engine_state::getPathMotorManager()->findMotorByName(rows.front()->key))
        engine_state::setSelectedPathMotor(path);
    // Has to follow the assignment above, since the path to show is not passed along.
    canvas.showSelectedPath();
    post(MAIN_NOTIFY_PATH_SELECTION_CHANGE, this);
}

// ---- Guides ----

GuidePartsView::GuidePartsView(animateCanvasForOutlines& canvas, QWidget* parent)
    : partsOutlineView({visibleColumn(), {"motorNameData", "Guide", true}}, "animateGuide", false, false,
                       parent),
      canvas(canvas)
{
    observeQueued(MAIN_NOTIFY_GUIDE_CHANGE, [this] { reloadData(); });
    // A guide picked elsewhere only moves the row selection; a change to the guides reloads the
    // rows and so drops the pick.
    observeQueued(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE, [this] { updateGuidesSelection(); });
}

void GuidePartsView::reloadData()
{
    // Cleared before the rows are rebuilt, so the engine does not keep a guide selected that may
    // have left the list.
    engine_state::setSelectedGuideMotor(nullptr);
    partsOutlineView::reloadData();
}

std::vector<outlineItem> GuidePartsView::loadOutlineItems()
{
    return itemsOf(engine_state::getGuideMotorManager()->getMotors());
}

std::string GuidePartsView::outlineCellText(const outlineItem& item, const std::string&)
{
    return item.key;
}

void GuidePartsView::outlineCellEdited(const outlineItem& item, const std::string&, const std::string& typed)
{
    meshGuideMotorManager* guides = engine_state::getGuideMotorManager();
    meshGuideMotor* guide = guides->findMotorByName(item.key);
    if (!guide) return;
    if (renameMotor(guide, guides, typed)) queue([this] { reloadData(); });
}

void GuidePartsView::outlineVisibilityChanged(const outlineItem&)
{
    canvas.showGuides();
}

void GuidePartsView::outlineSelectionDidChange()
{
    // The engine's selected guide is settled before the notification and before the canvas redraws
    // it, as neither call carries the guide itself.
    const std::vector<const outlineItem*> rows = selectedItems();
    if (rows.empty())
        engine_state::setSelectedGuideMotor(nullptr);
    else if (meshGuideMotor* guide = engine_state::getGuideMotorManager()->findMotorByName(rows.front()->key))
        engine_state::setSelectedGuideMotor(guide);
    post(MAIN_NOTIFY_GUIDE_SELECTION_CHANGE, this);
    canvas.showSelectedGuide();
}

void GuidePartsView::updateGuidesSelection()
{
    const meshGuideMotor* guide = engine_state::getSelectedGuideMotor();
    // Without a selected guide the rows are left as they are; the selection is not cleared here.
    if (guide) selectKeys({guide->getName()});
}

// ---- Warps ----

WarpPartsView::WarpPartsView(QWidget* parent)
    : partsOutlineView({visibleColumn(), {"motorNameData", "Warp", true}}, "animateWarps", false, false,
                       parent)
{
    observeQueued(MAIN_NOTIFY_WARP_CHANGE, [this] { reloadData(); });
    observe(MAIN_NOTIFY_RIG_MODE_SWITCH, [this] { setEnabled(true); });
    observe(MAIN_NOTIFY_RIG_WARP_MODE_SWITCH, [this] { setEnabled(false); });
}

void WarpPartsView::reloadData()
{
    // The selected row goes with the reload, and the engine hears of it as of any deselection.
    const bool hadSelection = !selectedItems().empty();
    // By now the selection was noted, as it cannot be read after the rows are replaced. The call
    // below then finds no selected rows, sets the selected warp to null and posts the change; a
    // reload with nothing selected posts nothing.
    partsOutlineView::reloadData();
    if (hadSelection) outlineSelectionDidChange();
}

std::vector<outlineItem> WarpPartsView::loadOutlineItems()
{
    return itemsOf(engine_state::getWarpMotorManager()->getMotors());
}

std::string WarpPartsView::outlineCellText(const outlineItem& item, const std::string&)
{
    return item.key;
}

void WarpPartsView::outlineCellEdited(const outlineItem& item, const std::string&, const std::string& typed)
{
    meshWarpMotorManager* warps = engine_state::getWarpMotorManager();
    meshWarpMotor* warp = warps->findMotorByName(item.key);
    if (!warp) return;
    if (renameMotor(warp, warps, typed)) queue([this] { reloadData(); });
}

void WarpPartsView::outlineSelectionDidChange()
{
    // Also reached from reloadData, where the empty row list is what deselects the warp.
    const std::vector<const outlineItem*> rows = selectedItems();
    if (rows.empty())
        engine_state::setSelectedWarpMotor(nullptr);
    else if (meshWarpMotor* warp = engine_state::getWarpMotorManager()->findMotorByName(rows.front()->key))
        engine_state::setSelectedWarpMotor(warp);
    post(MAIN_NOTIFY_WARP_SELECTION_CHANGE, this);
}

// ---- Force fields ----

ForcePartsView::ForcePartsView(animatePanelsForOutlines& panels, QWidget* parent)
    : partsOutlineView({visibleColumn(), {"motorNameData", "Field", true}}, "animateFields", false, false,
                       parent),
      panels(panels)
{
    observeQueued(MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE, [this] { reloadData(); });
}

void ForcePartsView::reloadData()
{
    partsOutlineView::reloadData();
    // Leaves the rows unselected, so a queued reload also drops a pick the user made in this
    // outline just before it.
    selectItemIndexes({});
}

std::vector<outlineItem> ForcePartsView::loadOutlineItems()
{
    forceFieldMotorManager* fields = engine_state::getGlobalForceFieldMotorManager();
    // The force field manager may be null, which gives an empty outline; the edit and selection
    // handlers allow for the same case.
    return fields ? itemsOf(fields->getMotors()) : std::vector<outlineItem>{};
}

std::string ForcePartsView::outlineCellText(const outlineItem& item, const std::string&)
{
    return item.key;
}

void ForcePartsView::outlineCellEdited(const outlineItem& item, const std::string&, const std::string& typed)
{
    forceFieldMotorManager* fields = engine_state::getGlobalForceFieldMotorManager();
    // A missing manager gives a null field and the edit ends there, so renameMotor is reached only
    // with both pointers set.
    forceFieldMotor* field = fields ? fields->findMotorByName(item.key) : nullptr;
    if (!field) return;
    if (renameMotor(field, fields, typed)) queue([this] { reloadData(); });
}

void ForcePartsView::outlineSelectionDidChange()
{
    forceFieldMotorManager* fields = engine_state::getGlobalForceFieldMotorManager();
    const std::vector<const outlineItem*> rows = selectedItems();
    if (rows.empty())
        engine_state::setSelectedForceField(nullptr);
    else if (forceFieldMotor* field = fields ? fields->findMotorByName(rows.front()->key) : nullptr)
        engine_state::setSelectedForceField(field);
    // Runs in every case and reads the selected field back from the engine, so it has to come
    // after the assignments above.
    doMotorSelection();
}

void ForcePartsView::doMotorSelection()
{
    // One selected field is listed alone and highlighted by its name; none empties the keys
    // editor.
    forceFieldMotor* field = engine_state::getSelectedForceField();
    if (field)
        panels.showInKeysEditor({field}, field->getName());
    else
        panels.showInKeysEditor({}, {});
    // A different notification from the one this view observes. Posting
    // MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE here would queue a reload after each pick, and that
    // reload would clear the row just selected.
    post(MAIN_NOTIFY_FORCE_FIELD_CHANGE, this);
}
