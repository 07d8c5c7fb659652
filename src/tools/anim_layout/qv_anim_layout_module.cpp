/*
 * Builds a tree of motors grouped by type and a list of bones banded by motor, and turns presses,
 * drags and scrolling on them into selections and renames. syncWithEngine compares the tree with
 * the engine's motors and rebuilds both views when they no longer agree or a rename was confirmed.
 * Pointer positions are in screen coordinates and boxes in graph coordinates, so hit tests carry
 * the boxes through viewTransform, which has to be recomputed after each change of pan or zoom.
 * The mode chooses which view receives input; while it is a rename mode, presses do not reach the
 * graph, and closing the rename window restores the view's mode.
 */
#include "tools/anim_layout/qv_anim_layout_module.h"

#include "document/ui_bridge_edits.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/ui_bridge.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "state/invalid_motor_marks.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace engine_state = tvk::engine_state;

namespace {

constexpr float kLayoutRowSpacing = 50.0f;
constexpr float kLayoutIndent = 80.0f;
// The root bone starts at depth 5, so its row lies at x = 5 * 80 = 400. That leaves room on the
// left for the captions drawHierarchy puts 50 and 200 units into each band.
constexpr int kLayoutRootDepth = 5;

meshBone* layoutRigRoot()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    return rig ? rig->getRootBone() : nullptr;
}

// Rows keep bone names rather than pointers, so each use looks the bone up in the current rig. The
// result is null when there is no rig or no bone of that name.
meshBone* layoutRigBone(const std::string& name)
{
    meshBone* root = layoutRigRoot();
    return root ? root->findBoneByName(name) : nullptr;
}

// The first motor with the name wins; null means no manager or no match.
meshBonesMotor* layoutClipMotor(const std::string& name)
{
    meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
    if (!manager) return nullptr;
    for (meshBonesMotor* motor : manager->getMotors())
        if (motor->getName() == name) return motor;
    return nullptr;
}

// Walks the bones parent first and appends each row before its children, because y comes from the
// number of rows so far: the first row is at 50, the second at 100. When several motors drive a
// bone, only the first one returned names the row and decides its band.
void addLayoutRows(hGroupEntities& rows, meshBonesMotorManager& manager, meshBone* bone, int depth)
{
    const std::vector<meshBonesMotor*> motors = manager.getMotorsWithBone(bone);
    // A bone no motor drives ends its branch.
    if (motors.empty()) return;
    hGroupEntity row;
    row.boneName = bone->getName();
    row.motorName = motors.front()->getName();
    row.motorType = motors.front()->getTypeName();
    row.x = float(depth) * kLayoutIndent;
    row.y = float(rows.entities.size() + 1) * kLayoutRowSpacing;
    rows.entities.push_back(row);
    for (meshBone* child : bone->getChildren()) addLayoutRows(rows, manager, child, depth + 1);
}

std::string layoutLowerCase(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Cuts blanks at both ends and keeps inner ones. For two spaces, "arm" and one space, first is 2
// and the last kept index is 4, so 4 - 2 + 1 = 3 characters remain. Text that is all blanks gives
// an empty string, which matchesFind treats as no filter.
std::string layoutTrimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// ---- Tree ----

layoutBaseNode::layoutBaseNode(float x, float y, const std::string& name) : x(x), y(y), name(name) {}

// Stores a copy of the prototype and takes depth and parent from this node, so a tree must be
// built from the top down: a child attached before its own parent would keep a wrong depth. The
// parent link is a raw pointer, so a node with children must stay at its address.
void layoutBaseNode::addChild(const layoutBaseNode& prototype)
{
    auto child = std::make_shared<layoutBaseNode>(prototype);
    child->depth = depth + 1;
    child->parent = this;
    children.push_back(std::move(child));
}

// Places children from this node's own position, so a node must be placed before its children are
// laid out. Under the root they form a row starting half the total width to the left: four types
// at spacing s get x - 2s, x - s, x and x + s. Under a type, motors form a column straight below
// it, and deeper nodes are not placed.
void layoutBaseNode::layout()
{
    if (depth == 1) {
        for (size_t i = 0; i < children.size(); ++i) {
            children[i]->x = x;
            children[i]->y = y + float(i + 1) * spacingY;
        }
        return;
    }
    if (depth > 1) return;
    const float start = x - float(children.size()) * spacingX * 0.5f;
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->x = start + float(i) * spacingX;
        children[i]->y = y + spacingY;
    }
    for (const auto& child : children) child->layout();
}

// Visits a node before its children, in child order. Callers that keep the first match depend on
// this order, and a visitor must not add or remove children during the walk.
void layoutBaseNode::forEach(const std::function<void(layoutBaseNode&)>& visit)
{
    visit(*this);
    for (const auto& child : children) child->forEach(visit);
}

// Checks this node first and then each branch in turn, so where a type and a motor share a name,
// the one met first in that order is returned.
layoutBaseNode* layoutBaseNode::find(const std::string& nodeName)
{
    if (name == nodeName) return this;
    for (const auto& child : children)
        if (layoutBaseNode* found = child->find(nodeName)) return found;
    return nullptr;
}

// Selecting the root clears the selection and restores full brightness. Selecting a type dims the
// whole tree to 0.5 and then brightens that type's branch, in that order. Selecting a motor
// returns before the dimming, so the brightness left by an earlier type selection stays. A null or
// deeper node changes nothing.
void layoutBaseNode::select(layoutBaseNode* node, layoutBaseNode& root)
{
    if (!node || node->depth > 2) return;
    if (node->depth == 0) {
        root.forEach([](layoutBaseNode& n) {
            n.selected = false;
            n.alpha = 1.0f;
        });
        return;
    }
    for (const auto& child : root.children) child->forEach([](layoutBaseNode& n) { n.selected = false; });
    node->selected = true;
    if (node->depth == 2) return;
    root.forEach([](layoutBaseNode& n) { n.alpha = 0.5f; });
    node->forEach([](layoutBaseNode& n) { n.alpha = 1.0f; });
}

// The map sorts types by name, so their boxes keep a steady order between rebuilds, while motors
// keep the manager's order within a type. Layout waits until all nodes are attached, because the
// row's start depends on how many types there are.
std::shared_ptr<layoutBaseNode> buildMotorGraph(meshBonesMotorManager& manager)
{
    auto root = std::make_shared<layoutBaseNode>(400.0f, 30.0f, "Character");
    std::map<std::string, std::vector<std::string>> types;
    for (meshBonesMotor* motor : manager.getMotors()) types[motor->getTypeName()].push_back(motor->getName());
    for (const auto& [type, motors] : types) {
        root->addChild(layoutBaseNode(0.0f, 0.0f, type));
        layoutBaseNode& typeNode = *root->children.back();
        for (const std::string& motor : motors) typeNode.addChild(layoutBaseNode(0.0f, 0.0f, motor));
    }
    root->layout();
    return root;
}

// Joins neighbouring rows of the same motor into one band, so a motor whose rows are interrupted
// by another's gets several. With motor A at y = 50 and 100 and B at 150, A's band runs from 50 to
// 150 and B's from 150 to 200. A null root gives an empty hierarchy, not a null pointer.
std::shared_ptr<hGroupEntities> buildBoneHierarchy(meshBonesMotorManager& manager, meshBone* root)
{
    auto rows = std::make_shared<hGroupEntities>();
    if (root) addLayoutRows(*rows, manager, root, kLayoutRootDepth);
    // Points at the first row of the current band; this holds because the row list no longer grows
    // here.
    const hGroupEntity* open = nullptr;
    for (const hGroupEntity& row : rows->entities) {
        if (open && row.motorName == open->motorName) continue;
        if (open) rows->spans.push_back({open->motorName, open->motorType, {open->x, open->y}, {row.x, row.y}});
        open = &row;
    }
    // The last band has no following row to end it, so it closes one row spacing below the final
    // row.
    if (open) {
        const hGroupEntity& last = rows->entities.back();
        rows->spans.push_back({open->motorName, open->motorType, {open->x, open->y}, {last.x, last.y + kLayoutRowSpacing}});
    }
    return rows;
}

// ---- Module ----

QVAnimLayoutModule::QVAnimLayoutModule() = default;

QVAnimLayoutModule::~QVAnimLayoutModule() = default;

// Without a manager the old tree stays. Otherwise all nodes are replaced, so selection and dimming
// are lost and earlier node pointers become invalid.
void QVAnimLayoutModule::rebuildMotorGraph()
{
    meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
    if (!manager) return;
    rootNode = buildMotorGraph(*manager);
    if (host.setClasses) host.setClasses(*manager);
    applyViewTransform();
}

void QVAnimLayoutModule::rebuildBoneHierarchy()
{
    meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
    if (!manager) return;
    hierarchy = buildBoneHierarchy(*manager, layoutRigRoot());
}

// The name check and the count check complement each other. If the tree holds A and B and the
// engine A and C, the counts agree but B is not found; if the engine has gained a motor, all names
// are found but the counts differ.
void QVAnimLayoutModule::syncWithEngine()
{
    meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
    if (!manager) return;
    bool stale = !rootNode;
    size_t count = 0;
    if (rootNode)
        rootNode->forEach([&](layoutBaseNode& node) {
            if (node.depth != 2) return;
            ++count;
            if (!layoutClipMotor(node.name)) stale = true;
        });
    stale = stale || count != manager->getMotors().size();
    // A bone rename leaves motor names and count unchanged, so only this flag can trigger the
    // rebuild. The remembered bone name is dropped because it may be the old one.
    if (renameConfirmed) {
        renameConfirmed = false;
        pressedBoneName.clear();
        stale = true;
    }
    if (stale) {
        rebuildMotorGraph();
        rebuildBoneHierarchy();
    }
    // Refreshed on each call that has a manager, as the marks can change without any rebuild.
    const auto& invalid = AppSideUtil::getInvalidMotorNames();
    if (rootNode) rootNode->forEach([&](layoutBaseNode& node) { node.invalid = invalid.count(node.name) > 0; });
}

void QVAnimLayoutModule::selectNodeByName(const std::string& nodeName)
{
    if (!rootNode || nodeName.empty()) return;
    layoutBaseNode::select(rootNode->find(nodeName), *rootNode);
}

// Depth 1 asks for the selected type and depth 2 for the selected motor; an empty string means
// none is selected.
std::string QVAnimLayoutModule::getSelectedName(int depth) const
{
    std::string found;
    if (rootNode)
        rootNode->forEach([&](layoutBaseNode& node) {
            if (found.empty() && node.selected && node.depth == depth) found = node.name;
        });
    return found;
}

// Sets or clears the mark on each row by bone name, so rows absent from the list lose theirs. Null
// entries in the list are skipped.
void QVAnimLayoutModule::markHierarchySelection(const std::vector<meshBone*>& bones)
{
    if (!hierarchy) return;
    for (hGroupEntity& row : hierarchy->entities)
        row.selected = std::any_of(bones.begin(), bones.end(),
                                   [&](const meshBone* bone) { return bone && bone->getName() == row.boneName; });
    updateBandHighlights();
}

// Lights each band whose motor has a selected row, including that motor's other bands elsewhere.
// The hierarchy must exist, which callers check first.
void QVAnimLayoutModule::updateBandHighlights()
{
    std::set<std::string> motors;
    for (const hGroupEntity& row : hierarchy->entities)
        if (row.selected) motors.insert(row.motorName);
    for (hGroupSpan& band : hierarchy->spans) band.highlighted = motors.count(band.name) > 0;
}

// An empty filter matches nothing, as otherwise it would be found in every name and highlight them
// all. Case is ignored, so "arm" matches "LeftArm".
bool QVAnimLayoutModule::matchesFind(const std::string& name) const
{
    return !findFilter.empty() && layoutLowerCase(name).find(layoutLowerCase(findFilter)) != std::string::npos;
}

// ---- View ----

void QVAnimLayoutModule::applyViewTransform()
{
    // Premultiplying makes the step added last act first, so a point is scaled and then moved:
    // screen = zoom * p + pan. With zoom 2 and pan (10, 0), the point (100, 50) lands at (210,
    // 100). Pan is therefore in screen units, and pointer movement can be added to it directly at
    // any zoom.
    float step[6];
    nvgTransformIdentity(viewTransform);
    nvgTransformTranslate(step, panOffset.x, panOffset.y);
    nvgTransformPremultiply(viewTransform, step);
    nvgTransformScale(step, zoom, zoom);
    nvgTransformPremultiply(viewTransform, step);
}

void QVAnimLayoutModule::resetView()
{
    zoom = 1.0f;
    panOffset = glm::vec2(0.0f);
    applyViewTransform();
}

glm::vec2 QVAnimLayoutModule::toView(const glm::vec2& p) const
{
    glm::vec2 out;
    nvgTransformPoint(&out.x, &out.y, viewTransform, p.x, p.y);
    return out;
}

namespace {

// Within the box spanned by the two view corners, edges included.
bool layoutWithinCorners(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

// The 2 x 2 square around p strictly inside the 150 x 80 caption box centred on c.
bool onLayoutCaption(const glm::vec2& p, const glm::vec2& c)
{
    // For a caption centred on (150, 550), this accepts x between 76 and 224 and y between 511 and
    // 589, limits excluded.
    return p.x - 1.0f > c.x - 75.0f && p.x + 1.0f < c.x + 75.0f && p.y - 1.0f > c.y - 40.0f && p.y + 1.0f < c.y + 40.0f;
}

} // namespace

// Tree nodes are positioned by their centre, so the corners lie half a size away on either side.
bool QVAnimLayoutModule::hitsTreeBox(const layoutBaseNode& node, const glm::vec2& p) const
{
    return layoutWithinCorners(p, toView({node.x - node.width / 2, node.y - node.height / 2}),
                         toView({node.x + node.width / 2, node.y + node.height / 2}));
}

bool QVAnimLayoutModule::hitsRow(const hGroupEntity& row, const glm::vec2& p) const
{
    return layoutWithinCorners(p, toView({row.x, row.y}), toView({row.x + row.width, row.y + row.height}));
}

// Uses the width and height that drawHierarchy stored in the band.
bool QVAnimLayoutModule::hitsBand(const hGroupSpan& band, const glm::vec2& p) const
{
    return layoutWithinCorners(p, toView({band.x, band.from.y}), toView({band.x + band.width, band.from.y + band.height}));
}

// ---- Pointer ----

void QVAnimLayoutModule::mouseDown(const glm::vec2& p, bool rightButton)
{
    // Captions are tested first, so a press on them never reaches a box lying under the mode bar.
    // Changing tabs resets pan and zoom, which both views share.
    std::lock_guard<std::mutex> hold(moduleLock);
    if (onLayoutCaption(p, motorClassTabPos)) {
        resetView();
        mode = modeMotorClass;
        return;
    }
    if (onLayoutCaption(p, boneHierarchyTabPos)) {
        resetView();
        mode = modeHierarchy;
        return;
    }
    if (mode == modeMotorClass)
        treePress(p, rightButton);
    else if (mode == modeHierarchy)
        hierarchyPress(p, rightButton);
}

// Reads the selected motor before and after the press: the first press on a motor selects it, and
// a second press on the same one starts its rename. Other presses, including right presses and
// misses, pass the tree's state to the host.
void QVAnimLayoutModule::treePress(const glm::vec2& p, bool rightButton)
{
    const std::string oldName = getSelectedName(2);
    std::string newName;
    if (rightButton) {
        panning = true;
        lastPanPos = p;
        panDelta = glm::vec2(0.0f);
    } else if (rootNode) {
        layoutBaseNode* hit = nullptr;
        rootNode->forEach([&](layoutBaseNode& node) {
            // forEach cannot stop early, so the null test keeps the first box hit.
            if (!hit && hitsTreeBox(node, p)) hit = &node;
        });
        // A dimmed motor (another type is selected) is out of reach until its type is.
        if (hit && (hit->depth < 2 || hit->alpha >= 1.0f)) {
            layoutBaseNode::select(hit, *rootNode);
            newName = getSelectedName(2);
        }
    }
    if (!newName.empty() && newName == oldName)
        beginRename(newName);
    else if (host.applySelection)
        host.applySelection(*this);
}

// A right press only starts panning. A left press acts at once as a click and also opens a
// selection rectangle of zero size, which mouseDrag then stretches.
void QVAnimLayoutModule::hierarchyPress(const glm::vec2& p, bool rightButton)
{
    if (rightButton) {
        panning = true;
        lastPanPos = p;
        panDelta = glm::vec2(0.0f);
        return;
    }
    const std::vector<meshBone*>& selected = engine_state::getSelectedBones();
    // Must be read before hierarchyClick changes the engine's list. mouseUp compares it with the
    // selection afterwards to recognise a second press on the same bone.
    pressedBoneName = selected.size() == 1 ? selected.front()->getName() : "";
    boxSelecting = true;
    boxStart = boxEnd = p;
    hierarchyClick(p, commandHeld);
    tvk::ui_bridge::postBoneUserSelectionChange();
}

// Edits the engine's own selection list in place. A press that is not additive clears it first.
// Rows come before bands: a band counts only if nothing is selected after the row test, so an
// additive press on a band does nothing while bones are selected.
void QVAnimLayoutModule::hierarchyClick(const glm::vec2& p, bool additive)
{
    if (!hierarchy) return;
    hierarchy->spanClicked = false;
    std::vector<meshBone*>& selected = engine_state::getSelectedBones();
    if (!additive) {
        for (hGroupEntity& row : hierarchy->entities) row.selected = false;
        selected.clear();
    }
    for (hGroupEntity& row : hierarchy->entities) {
        if (!hitsRow(row, p)) continue;
        row.selected = true;
        meshBone* bone = layoutRigBone(row.boneName);
        // An additive press may hit a bone already in the list, which must not be entered twice.
        if (bone && std::find(selected.begin(), selected.end(), bone) == selected.end()) selected.push_back(bone);
    }
    if (selected.empty()) {
        for (const hGroupSpan& band : hierarchy->spans) {
            meshBonesMotor* motor = hitsBand(band, p) ? layoutClipMotor(band.name) : nullptr;
            if (!motor || motor->getBones().empty()) continue;
            // The motor's first bone stands for the whole band. spanClicked records this, so that
            // a following rename targets the motor and not the bone.
            meshBone* first = motor->getBones().front();
            for (hGroupEntity& row : hierarchy->entities)
                if (row.boneName == first->getName()) {
                    row.selected = true;
                    break;
                }
            selected.push_back(first);
            hierarchy->spanClicked = true;
        }
    }
    engine_state::updateSelectedBoneMotor();
    updateBandHighlights();
}

void QVAnimLayoutModule::mouseDrag(const glm::vec2& p)
{
    std::lock_guard<std::mutex> hold(moduleLock);
    if (mode != modeMotorClass && mode != modeHierarchy) return;
    if (panning) {
        // The last position is updated even when there is nothing to move, so the view does not
        // jump by the missed distance later.
        panDelta = p - lastPanPos;
        lastPanPos = p;
        if (mode == modeMotorClass ? bool(rootNode) : bool(hierarchy)) {
            panOffset += panDelta;
            applyViewTransform();
        }
    }
    if (mode == modeHierarchy && boxSelecting) boxEnd = p;
}

// Takes the movement directly, so it needs neither the panning flag nor a last position.
void QVAnimLayoutModule::rightMouseDrag(float dx, float dy)
{
    std::lock_guard<std::mutex> hold(moduleLock);
    if ((mode == modeMotorClass && rootNode) || (mode == modeHierarchy && hierarchy)) {
        panDelta = glm::vec2(dx, dy);
        panOffset += panDelta;
        applyViewTransform();
    }
}

// The rectangle is applied before the rename test, so a drag that adds further bones leaves more
// than one selected and no rename starts. A rename needs exactly one selected bone, the same one
// that was selected alone before the press.
void QVAnimLayoutModule::mouseUp()
{
    if (mode == modeMotorClass) panning = false;
    if (mode != modeHierarchy) return;
    panning = false;
    if (!boxSelecting) return;
    boxSelecting = false;
    selectByRectangle();
    tvk::ui_bridge::postBoneUserSelectionChange();
    const std::vector<meshBone*>& selected = engine_state::getSelectedBones();
    if (selected.size() != 1 || selected.front()->getName() != pressedBoneName) return;
    // A second press on the single selected bone, or on its motor's band.
    if (!hierarchy->spanClicked) {
        beginRename(pressedBoneName);
    } else if (meshBonesMotor* motor = engine_state::getSelectedBoneMotor()) {
        beginRename(motor->getName());
    }
}

// Adds rows lying strictly inside the rectangle, compared in screen coordinates, and deselects
// none. A click without a drag has a rectangle of no size and adds nothing. Rows already selected
// are skipped, which keeps their bones from being entered twice.
void QVAnimLayoutModule::selectByRectangle()
{
    if (!hierarchy) return;
    const glm::vec2 lo = glm::min(boxStart, boxEnd), hi = glm::max(boxStart, boxEnd);
    std::vector<meshBone*>& selected = engine_state::getSelectedBones();
    for (hGroupEntity& row : hierarchy->entities) {
        if (row.selected) continue;
        const glm::vec2 a = toView({row.x, row.y}), b = toView({row.x + row.width, row.y + row.height});
        const glm::vec2 rowLo = glm::min(a, b), rowHi = glm::max(a, b);
        if (!(rowLo.x > lo.x && rowLo.y > lo.y && rowHi.x < hi.x && rowHi.y < hi.y)) continue;
        row.selected = true;
        if (meshBone* bone = layoutRigBone(row.boneName)) selected.push_back(bone);
    }
    updateBandHighlights();
}

// The hierarchy zooms at half the tree's rate: 120 steps add 0.2 in the tree and 0.1 in the
// hierarchy, and negative steps shrink. The floor of 0.1 keeps the scale from reaching zero or
// flipping the view. Pan is unchanged, so zooming is centred on the graph's origin.
void QVAnimLayoutModule::scrollZoom(int steps)
{
    std::lock_guard<std::mutex> hold(moduleLock);
    if (mode == modeMotorClass && rootNode)
        zoom = std::max(0.1f, zoom + float(steps) / 600.0f);
    else if (mode == modeHierarchy && hierarchy)
        zoom = std::max(0.1f, zoom + float(steps) / 1200.0f);
    else
        return;
    applyViewTransform();
}

// ---- Renaming ----

void QVAnimLayoutModule::beginRename(const std::string& name)
{
    // The new mode records what is being renamed, and confirmRename chooses its target by it. A
    // hierarchy rename is for the motor if the last click landed on a band, otherwise for the
    // bone.
    if (mode == modeHierarchy)
        mode = hierarchy && hierarchy->spanClicked ? modeRenameBandMotor : modeRenameBone;
    else if (mode == modeMotorClass)
        mode = modeRenameMotor;
    else {
        findWindow->setVisible(false);
        return;
    }
    renameWindow->setVisible(true);
    renameWindow->center();
    renameBox->setValue(name);
    findWindow->setVisible(false);
}

// The target is looked up from the current selection on confirming, not remembered from when the
// window opened. If the selection is gone, no rename is sent. A tree rename does not set
// renameConfirmed, because syncWithEngine notices on its own that the old motor name is missing.
void QVAnimLayoutModule::confirmRename()
{
    const std::string newName = renameBox->value();
    if (mode == modeRenameBandMotor) {
        if (meshBonesMotor* motor = engine_state::getSelectedBoneMotor())
            tvk::ui_bridge::renameBoneMotor(motor->getName(), newName);
        renameConfirmed = true;
    } else if (mode == modeRenameBone) {
        const std::vector<meshBone*>& selected = engine_state::getSelectedBones();
        if (!selected.empty()) tvk::ui_bridge::renameBone(selected.front()->getName(), newName);
        renameConfirmed = true;
    } else if (mode == modeRenameMotor) {
        const std::string oldName = getSelectedName(2);
        if (!oldName.empty()) tvk::ui_bridge::renameBoneMotor(oldName, newName);
    }
    // Has to come last, since it resets the mode the branches above depend on.
    cancelRename();
}

// Closes the window after either button and returns each rename mode to the view it came from.
void QVAnimLayoutModule::cancelRename()
{
    renameWindow->setVisible(false);
    if (mode == modeRenameMotor) mode = modeMotorClass;
    if (mode == modeRenameBone || mode == modeRenameBandMotor) mode = modeHierarchy;
    findWindow->setVisible(true);
}

// Placed anew every frame so the window stays in the top right corner when the width changes.
// While the box has focus, the text being typed is used instead of the committed value, so
// highlights follow the typing.
void QVAnimLayoutModule::updateFindWindow(int w)
{
    findWindow->setPosition(nanogui::Vector2i(w - findWindow->width(), 0));
    findFilter = layoutTrimmed(findBox->focused() ? findBox->editText() : findBox->value());
}
