/*
 * Edits the execution forest of the mesh deform motors as boxes joined by lines. The manager's
 * exec roots are the model: an edit changes the forest, and rebuildNodes then throws the boxes and
 * links away and makes them anew from it. A link is drawn from one box's "Children" entry to
 * another's "Parent" entry, with dragConnection holding the two motor ids between press and
 * release. Selection lives only in the boxes' and links' own flags, so a rebuild clears it. initUI
 * has to run first, since the other methods use the node area and component manager unchecked.
 */
#include "tools/region_node/qv_region_node_tool.h"

#include "document/engine_values.h"
#include "model/mesh_render_region.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/layout.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/window.h"

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace RegionNodeTool {

namespace {

constexpr int kRegionNodeMode = 0;
// Marks the free line as a region link; endLinkDrag ignores a drop whose line carries another
// label.
constexpr char kRegionLinkLabel[] = "children";

std::unique_ptr<NanoComponent::nodeEntry> nodeBoxEntry(const std::string& text, float y, NVGcolor fill, int socket)
{
    auto entry = std::make_unique<NanoComponent::nodeEntry>();
    entry->text = text;
    // The position is relative to the box. Entries are 30 high and makeBox puts them at 0, 35 and
    // 70, which leaves gaps of 5.
    entry->position = glm::vec2(0.0f, y);
    entry->size = glm::vec2(200.0f, 30.0f);
    entry->backgroundColor = fill;
    entry->socketSide = socket;
    entry->socketColor = nvgRGBAf(0.1f, 0.1f, 0.1f, 1.0f);
    return entry;
}

} // namespace

QVRegionNodeTool::QVRegionNodeTool() = default;

QVRegionNodeTool::~QVRegionNodeTool() = default;

// Asked for anew at each use instead of being stored, and the result may be null, so callers test
// it.
meshDeformMotorManager* QVRegionNodeTool::motors()
{
    return engine_state::getGlobalDeformMotorManager();
}

// Has to be called before the forest is changed, or the snapshot would already hold the edit.
void QVRegionNodeTool::pushUndo()
{
    // The project's animation undo: a snapshot of the clip, graph included; marks it changed.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
}

// ---- Widgets ----

void QVRegionNodeTool::initUI()
{
    componentManager = std::make_unique<NanoComponent::Manager>();
    nodeArea = std::make_shared<NanoComponent::ScreenWidget>();
    nodeArea->setPassMovesToChildren(true);
    componentManager->addComponent(kRegionNodeMode, nodeArea, true);
    dragConnection = std::make_shared<assignNodeConnection>();
    // Not a link between boxes: rebuildNodes keeps it.
    dragConnection->state = 0;
    dragConnection->active = false;
    componentManager->addComponent(kRegionNodeMode, dragConnection, true);
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    // createUI ends by filling the list and building the boxes, which needs the screen, the
    // component manager, the node area and the drag line, so all four are made before it.
    createUI();
    screen->performLayout();
}

void QVRegionNodeTool::createUI()
{
    const float s = engine_state::getUIScale(2.0f);
    mainWindow = new nanogui::Window(screen.get(), "Available Regions");
    mainWindow->setPosition(nanogui::Vector2i(0, 0));
    mainWindow->setLayout(new nanogui::GridLayout(nanogui::Orientation::Vertical, 5, nanogui::Alignment::Middle, 2, 2));
    regionList = new nanogui::ListboxPanel(mainWindow, 1, 15);
    regionList->setClasses({{"Regions", 250}});
    regionList->mListBox->setFixedSize(nanogui::Vector2i(int(300 * s), int(550 * s)));
    // Single selection, as addSelectedRegion reads only the first selected index.
    regionList->mListBox->mMultiSelect = false;
    addRegionButton = new nanogui::Button(mainWindow, "", 0x229E);
    addRegionButton->setFontSize(int(35 * s));
    addRegionButton->setFixedWidth(int(250 * s));
    addRegionButton->setCaption("Add Region");
    addRegionButton->setCallback([this] { addSelectedRegion(); });
    // The manager is looked up at the moment of the click, so the switch acts on the current one
    // and not on the one present when the widgets were made.
    enabledCheck = new nanogui::CheckBox(mainWindow, "Enabled", [](bool flag) {
        engine_state::setProjectChanged(true);
        if (meshDeformMotorManager* manager = motors()) manager->setExecActive(flag);
    });
    enabledCheck->setFontSize(int(20 * s));
    enabledCheck->setTooltip("Enables/Disables Mesh Deform Execution");
    windows.push_back(mainWindow);
    refreshRegionList();
    rebuildNodes();
}

void QVRegionNodeTool::refreshRegionList()
{
    regionList->mListBox->clearItems();
    // Kept parallel to the list: row i shows the region named in rowRegionNames[i]. The two are
    // cleared and filled together, and a skipped motor adds to neither.
    rowRegionNames.clear();
    meshDeformMotorManager* manager = motors();
    if (manager) {
        for (meshDeformMotor* motor : manager->getMotors()) {
            if (!motor->supportsExecGraph() || !motor->getRegion()) continue;
            nanogui::Widget* row = regionList->mListBox->newItem();
            auto* cell = new nanogui::Button(row, motor->getRegion()->getName());
            cell->setDrawBackground(false);
            cell->setMaxCaptionLength(20);
            cell->setFontSize(int(18 * engine_state::getUIScale(2.0f)));
            regionList->mListBox->commitItem(row);
            // The full name is stored here because the row's caption is limited to 20 characters
            // and could not serve for the lookup.
            rowRegionNames.push_back(motor->getRegion()->getName());
        }
    }
    enabledCheck->setChecked(manager && manager->getExecActive());
    screen->performLayout();
}

void QVRegionNodeTool::addSelectedRegion()
{
    const std::vector<int>& selection = regionList->mListBox->getSelection();
    // The negative test comes before the cast, since -1 as size_t would be a huge index.
    if (selection.empty() || selection.front() < 0 || size_t(selection.front()) >= rowRegionNames.size()) return;
    pushUndo();
    addRegionNode(rowRegionNames[size_t(selection.front())]);
}

void QVRegionNodeTool::render(int width, int height, bool, float aspect)
{
    // Stored before drawing, because the pointer handlers, centerView and addRegionNode rely on
    // the last drawn size.
    viewSize = glm::vec2(float(width), float(height));
    QVBaseProcessModule::render(width, height, false, aspect);
    clampWindowsToScreen(width, height, windows);
    componentManager->render(nvgContext, kRegionNodeMode, width, height);
    drawUI(width, height, aspect);
}

// ---- Graph edits ----

void QVRegionNodeTool::addRegionNode(const std::string& regionName)
{
    meshDeformMotorManager* manager = motors();
    if (!manager) return;
    const auto& all = manager->getMotors();
    // The first motor whose region has this name is taken; motors without a region are passed
    // over. An unknown name changes nothing.
    const auto motor = std::find_if(all.begin(), all.end(), [&](meshDeformMotor* m) {
        return m->getRegion() && m->getRegion()->getName() == regionName;
    });
    if (motor == all.end()) return;
    // A motor gets one node at most in the whole forest, not just among the roots. findBox and the
    // link edits depend on this, as they identify a node by its motor id alone.
    if (!findExecNode(manager->getExecRoots(), (*motor)->id)) {
        auto node = std::make_shared<meshDeformExecNode>();
        node->motorId = (*motor)->id;
        node->displayPt = viewSize * 0.5f;
        // A new node starts as a root and comes under a parent only through a link drag.
        manager->getExecRoots().push_back(std::move(node));
    }
    rebuildNodes();
}

void QVRegionNodeTool::deleteSelection()
{
    meshDeformMotorManager* manager = motors();
    if (!manager) return;
    pushUndo();
    // A shared pointer, so the node stays alive while removeExecNode takes it out of the forest.
    std::shared_ptr<meshDeformExecNode> node;
    for (const auto& child : nodeArea->children) {
        // The cast needs no check because rebuildNodes puts nothing but makeBox's boxes into the
        // node area.
        auto* box = static_cast<execNodeContainer*>(child.get());
        if (box->drawBorder) {
            node = box->execNode.lock();
            break;
        }
    }
    execForest& roots = manager->getExecRoots();
    if (node) {
        removeExecNode(roots, roots, node->motorId, true);
    } else {
        // Reached only when no box is selected. selectOnly marks at most one item, so the loop
        // stops at the first highlighted link.
        for (const auto& link : links()) {
            if (!link->highlighted) continue;
            // A link joins two entries, so the box is the entry's parent widget. The from end is
            // the parent node's "Children" entry, the to end the child's "Parent" entry.
            auto* parentBox = link->from ? static_cast<execNodeContainer*>(link->from->parent) : nullptr;
            auto* childBox = link->to ? static_cast<execNodeContainer*>(link->to->parent) : nullptr;
            std::shared_ptr<meshDeformExecNode> parent = parentBox ? parentBox->execNode.lock() : nullptr;
            std::shared_ptr<meshDeformExecNode> child = childBox ? childBox->execNode.lock() : nullptr;
            if (parent && child) detachExecChild(parent.get(), roots, child.get());
            break;
        }
    }
    // This destroys the boxes, so it waits until the box and link pointers above are no longer
    // used.
    rebuildNodes();
}

void QVRegionNodeTool::centerView()
{
    // Reset first, because the sum below works with unscaled positions.
    nodeArea->scale = 1.0f;
    // Without boxes there is no mean, and the division would be by zero.
    if (nodeArea->children.empty()) {
        nodeArea->position = glm::vec2(0.0f);
        return;
    }
    // The boxes' mean goes to the middle of the view.
    glm::vec2 mean(0.0f);
    for (const auto& box : nodeArea->children) mean += box->position + box->size * 0.5f;
    mean /= float(nodeArea->children.size());
    // In a view of 800 by 600, box centres at (100, 100) and (200, 300) have their mean at (150,
    // 200), so the area moves to (250, 100).
    nodeArea->position = viewSize * 0.5f - mean;
}

// ---- Boxes and links ----

void QVRegionNodeTool::selectOnly(NanoComponent::ComponentWidget* box, NanoComponent::nodeConnection* link)
{
    // Everything is cleared before one item is marked, which keeps a box and a link from being
    // selected together. Passing null for both clears the selection.
    for (const auto& child : nodeArea->children) static_cast<NanoComponent::nodeContainer*>(child.get())->drawBorder = false;
    for (const auto& each : links()) each->highlighted = false;
    if (box) static_cast<NanoComponent::nodeContainer*>(box)->drawBorder = true;
    if (link) link->highlighted = true;
}

std::unique_ptr<execNodeContainer> QVRegionNodeTool::makeBox(const std::shared_ptr<meshDeformExecNode>& node)
{
    const float s = engine_state::getUIScale(2.0f);
    auto box = std::make_unique<execNodeContainer>();
    box->execNode = node;
    box->position = node->displayPt;
    box->size = glm::vec2(100.0f * s, 80.0f * s);
    box->fillColor = nvgRGBAf(0.0f, 0.0f, 0.3f, 1.0f);
    box->borderColor = nvgRGBAf(1.0f, 0.8f, 0.0f, 1.0f);
    box->borderWidth = 3.0f;
    box->draggable = true;
    meshDeformMotorManager* manager = motors();
    meshRenderRegion* region = manager ? manager->findExecRegion(node->motorId) : nullptr;
    // The order of the three entries matters: addLinks takes index 1 as "Children" and index 2 as
    // "Parent". A motor whose region is not found still gets its box, so that it can be selected
    // and deleted.
    box->addChild(nodeBoxEntry(region ? region->getName() : "INVALID", 0.0f, nvgRGBAf(0.0f, 0.0f, 0.3f, 1.0f), 0));
    auto* children = static_cast<NanoComponent::nodeEntry*>(
        box->addChild(nodeBoxEntry("Children", 35.0f, nvgRGBAf(0.0f, 0.5f, 0.0f, 1.0f), 2)));
    box->addChild(nodeBoxEntry("Parent", 70.0f, nvgRGBAf(0.5f, 0.5f, 0.0f, 1.0f), 1));
    box->fitSizeToChildren();
    // The callbacks use plain pointers to the box and its entry. They are stored inside entries
    // the box owns, and moving the unique_ptr does not change the box's address.
    execNodeContainer* raw = box.get();
    box->clickCallback = [this](bool pressed, NanoComponent::ComponentWidget* widget) {
        if (pressed) selectOnly(widget, nullptr);
    };
    // Writing the position into the node lets it survive a rebuild, as makeBox reads displayPt
    // again. The captured shared pointer keeps the node alive as long as the box has this
    // callback.
    box->dragCallback = [node](const glm::vec2& position, NanoComponent::ComponentWidget*) {
        node->displayPt = position;
    };
    children->clickCallback = [this, raw, children](bool pressed, NanoComponent::ComponentWidget*) {
        if (pressed) startLinkDrag(*raw, *children);
    };
    // The last child is the "Parent" entry just added. It reacts to the release, while "Children"
    // reacts to the press, so a link can be drawn in one direction only.
    box->children.back()->clickCallback = [this, raw](bool pressed, NanoComponent::ComponentWidget*) {
        if (!pressed) endLinkDrag(*raw);
    };
    return box;
}

void QVRegionNodeTool::startLinkDrag(execNodeContainer& box, NanoComponent::nodeEntry& port)
{
    std::shared_ptr<meshDeformExecNode> node = box.execNode.lock();
    if (!node) return;
    // No child is known until the drop; endLinkDrag fills it in.
    dragConnection->childId = -1;
    dragConnection->parentId = node->motorId;
    dragConnection->active = true;
    dragConnection->beginFreeLine(port.socketCentre(), kRegionLinkLabel);
}

void QVRegionNodeTool::endLinkDrag(execNodeContainer& box)
{
    std::shared_ptr<meshDeformExecNode> node = box.execNode.lock();
    meshDeformMotorManager* manager = motors();
    // A release on a "Parent" entry without a drag under way ends here, before an undo snapshot is
    // taken.
    if (!dragConnection->active || dragConnection->label != kRegionLinkLabel || !node || !manager) return;
    pushUndo();
    dragConnection->childId = node->motorId;
    // The child's id goes first, then the parent's. A false result means the link was refused, and
    // the user is told why.
    if (!linkExecNode(manager->getExecRoots(), dragConnection->childId, dragConnection->parentId))
        showMessage("Cannot Link Regions",
                    "A region node cannot be linked under itself or under one of its own children.");
    // This runs inside a callback of an entry that rebuildNodes would destroy, so the rebuild is
    // left to mouseUp.
    rebuildPending = true;
}

void QVRegionNodeTool::rebuildNodes()
{
    rebuildPending = false;
    // The old links still point at entries of the boxes cleared here, so they have to be removed
    // below before anything is drawn.
    nodeArea->children.clear();
    meshDeformMotorManager* manager = motors();
    if (manager) {
        // A std::function, because the lambda calls itself. Each node's box is added before those
        // of its children.
        const std::function<void(const std::shared_ptr<meshDeformExecNode>&)> addBoxes =
            [&](const std::shared_ptr<meshDeformExecNode>& node) {
                nodeArea->addChild(makeBox(node));
                for (const auto& child : node->children) addBoxes(child);
            };
        for (const auto& root : manager->getExecRoots()) addBoxes(root);
    }
    NanoComponent::Manager::ComponentList& list = componentManager->getComponentForMode(kRegionNodeMode);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::shared_ptr<NanoComponent::Component>& c) {
                                  auto* link = dynamic_cast<NanoComponent::nodeConnection*>(c.get());
                                  return link && link->state == 1;
                              }),
               list.end());
    // Links come in a second pass, when every box exists and findBox can find both ends.
    if (manager)
        for (const auto& root : manager->getExecRoots()) addLinks(*root);
}

void QVRegionNodeTool::addLinks(meshDeformExecNode& node)
{
    execNodeContainer* parentBox = findBox(node.motorId);
    for (const auto& child : node.children) {
        execNodeContainer* childBox = findBox(child->motorId);
        // A missing box costs only its own link; the walk goes on below it. For A with children B
        // and C, and D under C, the links are A-B, A-C and C-D.
        if (parentBox && childBox) {
            auto link = std::make_shared<NanoComponent::nodeConnection>(parentBox->children[1].get(),
                                                                         childBox->children[2].get());
            link->clickCallback = [this](bool pressed, NanoComponent::nodeConnection* clicked) {
                if (pressed) selectOnly(nullptr, clicked);
            };
            componentManager->addComponent(kRegionNodeMode, link, true);
        }
        addLinks(*child);
    }
}

execNodeContainer* QVRegionNodeTool::findBox(int motorId) const
{
    for (const auto& child : nodeArea->children) {
        auto* box = static_cast<execNodeContainer*>(child.get());
        std::shared_ptr<meshDeformExecNode> node = box->execNode.lock();
        if (node && node->motorId == motorId) return box;
    }
    return nullptr;
}

// Returns a new list of shared pointers, so a caller can keep using it while the manager's own
// list changes. The state test leaves dragConnection out, which therefore cannot be selected or
// deleted.
std::vector<std::shared_ptr<NanoComponent::nodeConnection>> QVRegionNodeTool::links() const
{
    std::vector<std::shared_ptr<NanoComponent::nodeConnection>> found;
    for (const auto& c : componentManager->getComponentForMode(kRegionNodeMode))
        if (auto link = std::dynamic_pointer_cast<NanoComponent::nodeConnection>(c); link && link->state == 1)
            found.push_back(link);
    return found;
}

// ---- Pointer ----

void QVRegionNodeTool::mouseDown(const glm::vec2& pos, bool rightButton)
{
    componentManager->mouseDown(kRegionNodeMode, int(pos.x), int(pos.y), rightButton ? 1 : 0, int(viewSize.x),
                                int(viewSize.y));
    if (rightButton) {
        // Panning starts whatever the click landed on, after the components have had the press.
        panning = true;
        panLast = pos;
    }
}

void QVRegionNodeTool::mouseDrag(const glm::vec2& pos)
{
    if (dragConnection->active) dragConnection->setFreeLineEnd(pos);
    componentManager->mouseMove(kRegionNodeMode, int(pos.x), int(pos.y), int(viewSize.x), int(viewSize.y));
    if (panning) {
        // Positions have y down for both buttons, so the boxes follow the pointer.
        nodeArea->position += pos - panLast;
        // Each move adds only the step since the last one: from x 100 to 108 the area shifts by 8,
        // and 108 becomes the new base.
        panLast = pos;
    }
}

void QVRegionNodeTool::mouseUp(const glm::vec2& pos)
{
    // The components get the release first, because endLinkDrag runs in it and needs the drag
    // still active. Only then is the free line dropped, wherever the release fell, and last comes
    // the rebuild, when no box callback is running.
    componentManager->mouseUp(kRegionNodeMode, int(pos.x), int(pos.y), 0, int(viewSize.x), int(viewSize.y));
    if (dragConnection->active) {
        dragConnection->active = false;
        dragConnection->endFreeLine();
    }
    panning = false;
    if (rebuildPending) rebuildNodes();
}

void QVRegionNodeTool::scrollZoom(int delta)
{
    // Only the sign of delta counts, so -1 and -10 both shrink by 5 percent. The steps multiply,
    // so the scale stays above zero, and one step in and one out give 1.05 * 0.95 = 0.9975, not
    // exactly 1.
    nodeArea->scale *= delta < 0 ? 0.95f : 1.05f;
}

} // namespace RegionNodeTool
