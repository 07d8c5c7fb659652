/*
 * Handles the editing side of the layer-order tool: it turns the layer and event motors into
 * nodes, interprets pointer input on them and writes changes back to the motors. The managers hold
 * the real data; the nodes are a view that is thrown away and rebuilt after an edit, taking their
 * selection with them. Edits that need a value open the input window and store a closure in
 * okAction, which runOk later executes. Hit tests use positions and row boxes that drawing wrote
 * into the nodes, so a node has to be drawn before it can be picked. One non-recursive mutex,
 * layerOrderLock, guards this state, and code that already holds it must call the rebuild methods
 * with false.
 */
#include "tools/layer_order/qv_layer_order_module.h"

#include "foundation/string_util.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "render/vg/nanovg.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"
#include "widgets/label.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <algorithm>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// A click when the pointer moved no further than this (canvas units) on either axis.
constexpr float kLayerClickSlack = 15.0f;

// Whether the square of half-size r around p lies strictly inside (lo, hi).
bool layerSquareInside(const glm::vec2& p, float r, const glm::vec2& lo, const glm::vec2& hi)
{
    // The comparison is strict, so a point on or close to an edge misses. With r 0.5 and a box
    // from 0 to 20, only coordinates between 0.5 and 19.5 count, and a point on the border of two
    // rows hits neither.
    return p.x - r > lo.x && p.x + r < hi.x && p.y - r > lo.y && p.y + r < hi.y;
}

meshRenderBoneComposition* layerOrderComposition()
{
    posedCharacterMesh* pose = engine_state::getRenderPoseEntity();
    if (!pose || pose->getRenderCompositions().empty()) return nullptr;
    return pose->getRenderCompositions().front();
}

} // namespace

bool QVLayerOrderNode::contains(const glm::vec2& canvasPoint) const
{
    const glm::vec2 half(width * 0.5f, height * 0.5f);
    return layerSquareInside(canvasPoint, 0.1f, pos - half, pos + half);
}

// Returns the region id, not the row's index, or -1 when no row holds the point.
int QVLayerOrderNode::regionRowAt(const glm::vec2& canvasPoint) const
{
    for (const auto& [id, box] : rowBoxes)
        if (layerSquareInside(canvasPoint, 0.5f, box.first, box.second)) return id;
    return -1;
}

// Returns the index into entries, or -1 when no entry holds the point.
int QVlayerEventNode::entryAt(const glm::vec2& canvasPoint) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (layerSquareInside(canvasPoint, 0.5f, entries[i].boxMin, entries[i].boxMax)) return int(i);
    return -1;
}

QVLayerOrderModule::QVLayerOrderModule() = default;

QVLayerOrderModule::~QVLayerOrderModule() = default;

std::shared_ptr<meshLayerMotorManager> QVLayerOrderModule::layers()
{
    return engine_state::getLayerMotorManager();
}

void QVLayerOrderModule::setPlaybackTime(int frame)
{
    if (host.setPlaybackTime) host.setPlaybackTime(frame);
}

// ---- View model ----

void QVLayerOrderModule::rebuildRegionNodes(bool lock)
{
    // Locking is optional because the edit handlers already hold the mutex when they rebuild, and
    // locking a std::mutex twice on one thread is not allowed.
    std::unique_lock<std::mutex> hold(layerOrderLock, std::defer_lock);
    if (lock) hold.lock();
    regionNodes.clear();
    // The node being dragged was just destroyed, so the drag has to end with it.
    isDraggingRegion = false;
    for (const std::shared_ptr<meshLayerMotor>& motor : layers()->getMotors()) {
        // A later switch at the same time takes the node.
        QVLayerOrderNode& node = regionNodes[motor->getSwitchTime()];
        node = QVLayerOrderNode();
        // Drawing divides this height by the number of ids, so it has to stay at 20 per id: five
        // ids give 100.
        node.height = 20.0f * float(motor->getOrder().size());
        node.motor = motor;
    }
}

void QVLayerOrderModule::rebuildEventNodes(bool lock)
{
    std::unique_lock<std::mutex> hold(layerOrderLock, std::defer_lock);
    if (lock) hold.lock();
    eventNodes.clear();
    std::shared_ptr<meshEventsMotorManager> events = engine_state::getEventsMotorManager();
    for (int time : events->getEventTimes()) {
        QVlayerEventNode& node = eventNodes[time];
        node.time = time;
        node.manager = events.get();
        // Events that share a time become the entries of one node, in the manager's order. The
        // selected index in the module is not adjusted here, so its users check it against the
        // entries again.
        for (const std::shared_ptr<meshEventsMotor>& event : events->getEventsAtTime(time))
            node.entries.push_back({event->getName()});
        node.height = 20.0f * float(node.entries.size());
    }
}

// The std::set returns the times in ascending order without duplicates, and it is a copy, so it
// stays valid when a rebuild clears the nodes.
std::set<int> QVLayerOrderModule::getSelectedRegionTimes() const
{
    std::set<int> times;
    for (const auto& [time, node] : regionNodes)
        if (node.selected) times.insert(time);
    return times;
}

int QVLayerOrderModule::getSelectedNodeCount() const
{
    return int(getSelectedRegionTimes().size());
}

// ---- The input step ----

void QVLayerOrderModule::openInputStringWindow(const std::string& title, const std::string& text)
{
    // Only shows the window; each caller installs the okAction that gives the Ok button its
    // meaning.
    inputWindowOpen = true;
    inputLabel->setCaption(title);
    inputTextBox->setValue(text);
    inputWindow->setVisible(true);
    inputWindow->center();
}

// Shared by Cancel and the end of runOk, and takes no lock because runOk already holds it.
// Clearing okAction destroys the stored closure, so this must not be called from inside an action.
// Resetting inputMode lets the regions track and the zoom respond again.
void QVLayerOrderModule::closeInputStringWindow()
{
    inputWindowOpen = false;
    inputWindow->setVisible(false);
    okAction = nullptr;
    inputMode = inputNone;
}

void QVLayerOrderModule::runOk()
{
    // The lock stays held while the action runs, so an action must not take it again; that is why
    // the closures rebuild with false.
    std::lock_guard<std::mutex> hold(layerOrderLock);
    const std::string text = inputTextBox->value();
    if (okAction) {
        // The snapshot comes first, so even a refused edit leaves one.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        okAction(text);
    }
    closeInputStringWindow();
}

void QVLayerOrderModule::processAdd()
{
    if (activeTab == regionsTab) {
        inputMode = inputAdd;
        openInputStringWindow("Add at Time:", intToString(engine_state::getCurrentTime()));
        okAction = [this](const std::string& text) {
            meshRenderBoneComposition* composition = layerOrderComposition();
            // Without a posed character there is no region order to start from.
            if (composition && layers()->addMotor(stringToInt(text), *composition)) rebuildRegionNodes(false);
        };
        return;
    }
    inputMode = inputAdd;
    openInputStringWindow("Add Event Name:", engine_state::getEventsMotorManager()->makeUniqueName());
    // The typed text is the event's name here, and the time is the current one when Ok is pressed,
    // not when the window was opened.
    okAction = [this](const std::string& text) {
        if (engine_state::getEventsMotorManager()->addEvent(engine_state::getCurrentTime(), text)) rebuildEventNodes(false);
    };
}

void QVLayerOrderModule::removeSelected()
{
    std::lock_guard<std::mutex> hold(layerOrderLock);
    if (activeTab == regionsTab) {
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        layers()->removeMotorsAt(getSelectedRegionTimes());
        rebuildRegionNodes(false);
        return;
    }
    // Entries are picked by index while the manager removes by time and name, so the pick is
    // resolved first. A stale pick returns before an undo state is pushed.
    const auto node = eventNodes.find(selectedEventTime);
    if (selectedEventIndex < 0 || node == eventNodes.end() || selectedEventIndex >= int(node->second.entries.size()))
        return;
    const std::string name = node->second.entries[size_t(selectedEventIndex)].name;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    engine_state::getEventsMotorManager()->removeEvent(selectedEventTime, name);
    rebuildEventNodes(false);
    // The index referred to the old entries and could name a different event after the rebuild.
    selectedEventIndex = selectedEventTime = -1;
}

void QVLayerOrderModule::processChangeTime()
{
    inputMode = inputChange;
    openInputStringWindow("Change Time(s):", intToString(engine_state::getCurrentTime()));
    if (activeTab == regionsTab) {
        okAction = [this](const std::string& text) {
            const std::set<int> selected = getSelectedRegionTimes();
            // A reload while the window was open may have dropped the selection.
            if (selected.empty()) return;
            // The nodes are rebuilt only when the manager reports a move; otherwise they and their
            // selection stay as they are.
            if (layers()->moveMotorsTo(std::vector<int>(selected.begin(), selected.end()), stringToInt(text)))
                rebuildRegionNodes(false);
        };
        return;
    }
    okAction = [this](const std::string& text) {
        // The pick is read when Ok is pressed; one that no longer names an entry moves nothing.
        const auto node = eventNodes.find(selectedEventTime);
        if (selectedEventIndex >= 0 && node != eventNodes.end() &&
            selectedEventIndex < int(node->second.entries.size())) {
            const std::string& name = node->second.entries[size_t(selectedEventIndex)].name;
            if (auto event = engine_state::getEventsMotorManager()->findEvent(selectedEventTime, name))
                event->setSwitchTime(stringToInt(text));
        }
        rebuildEventNodes(false);
    };
}

// The lock also covers the clipboard, which updateButtonStates reads during drawing.
void QVLayerOrderModule::copySelected()
{
    std::lock_guard<std::mutex> hold(layerOrderLock);
    clipboard = layers()->copyMotorsAt(getSelectedRegionTimes());
}

void QVLayerOrderModule::cutSelected()
{
    std::lock_guard<std::mutex> hold(layerOrderLock);
    // The selection is taken once and used for both calls, and the copy comes before the removal,
    // while the motors are still in the manager.
    const std::set<int> selected = getSelectedRegionTimes();
    clipboard = layers()->copyMotorsAt(selected);
    layers()->removeMotorsAt(selected);
    rebuildRegionNodes(false);
}

void QVLayerOrderModule::processPaste()
{
    inputMode = inputChange;
    openInputStringWindow("Paste Time(s):", intToString(engine_state::getCurrentTime()));
    // The clipboard is read when Ok is pressed, so the paste uses what it holds at that moment.
    okAction = [this](const std::string& text) {
        if (layers()->pasteMotors(clipboard, stringToInt(text))) rebuildRegionNodes(false);
    };
}

void QVLayerOrderModule::openEventRename()
{
    const auto node = eventNodes.find(renameEventTime);
    if (renameEventIndex < 0 || node == eventNodes.end() || renameEventIndex >= int(node->second.entries.size()))
        return;
    // Time and name are captured by value, because the next press in the events track resets the
    // rename fields while this window may still be open.
    const std::string oldName = node->second.entries[size_t(renameEventIndex)].name;
    const int time = renameEventTime;
    openInputStringWindow("Rename Event Name:", oldName);
    okAction = [this, time, oldName](const std::string& text) {
        if (engine_state::getEventsMotorManager()->renameEvent(time, oldName, text)) rebuildEventNodes(false);
    };
}

// ---- Pointer ----

glm::vec2 QVLayerOrderModule::toCanvas(const glm::vec2& viewPoint) const
{
    // Undoes pan and zoom. With pan (100, 50) and zoom 2, the view point (160, 130) becomes the
    // canvas point (30, 40); toView goes the other way.
    glm::vec2 out;
    nvgTransformPoint(&out.x, &out.y, viewInverse, viewPoint.x, viewPoint.y);
    return out;
}

glm::vec2 QVLayerOrderModule::toView(const glm::vec2& canvasPoint) const
{
    glm::vec2 out;
    nvgTransformPoint(&out.x, &out.y, viewXform, canvasPoint.x, canvasPoint.y);
    return out;
}

// Builds view = canvas * zoom + pan, since premultiplying makes the later scale act on the point
// first. The calls on the context repeat the same order, so drawing and hit testing agree. The
// matrices are updated even without a context.
void QVLayerOrderModule::applyViewTransform()
{
    nvgTransformIdentity(viewXform);
    float step[6];
    nvgTransformTranslate(step, pan.x, pan.y);
    nvgTransformPremultiply(viewXform, step);
    nvgTransformScale(step, zoom, zoom);
    nvgTransformPremultiply(viewXform, step);
    nvgTransformInverse(viewInverse, viewXform);
    if (nvgContext) {
        nvgResetTransform(nvgContext);
        nvgTranslate(nvgContext, pan.x, pan.y);
        nvgScale(nvgContext, zoom, zoom);
    }
}

void QVLayerOrderModule::zoomBy(int delta)
{
    if (inputMode != inputNone) return;
    // A delta of 120 adds 0.2 to the zoom. The floor of 0.1 keeps the scale from reaching zero,
    // where the matrix would have no inverse. As pan is unchanged, the canvas origin is the fixed
    // point.
    zoom = std::max(0.1f, zoom + float(delta) / 600.0f);
    applyViewTransform();
}

void QVLayerOrderModule::mouseDown(const glm::vec2& pos, bool rightButton)
{
    std::lock_guard<std::mutex> hold(layerOrderLock);
    if (!rightButton && pos.y <= 52.0f) {
        // The bar splits halfway between the titles as drawn.
        if (pos.x <= (tabTitleBoxes[regionsTab].z + tabTitleBoxes[eventsTab].x) * 0.5f) {
            activeTab = regionsTab;
            return;
        }
        if (pos.x <= tabTitleBoxes[eventsTab].z) {
            activeTab = eventsTab;
            return;
        }
    }
    if (rightButton) {
        // The events track can be panned at any time, the regions track only while no input step
        // is open.
        if (activeTab == eventsTab || inputMode == inputNone) {
            isPanning = true;
            lastPanPos = pos;
        }
        return;
    }
    if (activeTab == eventsTab) {
        mouseDownEvent(pos, false);
        return;
    }
    if (inputMode != inputNone) return;
    const glm::vec2 canvasPoint = toCanvas(pos);
    // A row can be dragged only in a node that is already the sole selected one, so it takes one
    // click to select the node and another press to pick up a row. A press that hits no row falls
    // through to the box selection.
    if (getSelectedNodeCount() == 1) {
        for (auto& [time, node] : regionNodes) {
            if (!node.selected || !node.contains(canvasPoint)) continue;
            const int row = node.regionRowAt(canvasPoint);
            if (row < 0) continue;
            node.dragRegionId = row;
            node.dragPos = dragPos = canvasPoint;
            isDraggingRegion = true;
            return;
        }
    }
    // A press starts as an empty box; whether it was a click is decided on release in
    // applyBoxSelection.
    boxStart = boxEnd = pos;
    isBoxSelecting = true;
}

void QVLayerOrderModule::mouseDownEvent(const glm::vec2& pos, bool)
{
    selectedEventIndex = selectedEventTime = -1;
    renameEventIndex = renameEventTime = -1;
    const glm::vec2 canvasPoint = toCanvas(pos);
    for (auto& [time, node] : eventNodes) {
        const int previous = node.selectedEntry;
        node.selectedEntry = node.entryAt(canvasPoint);
        if (selectedEventIndex < 0) {
            selectedEventIndex = node.selectedEntry;
            selectedEventTime = node.selectedEntry < 0 ? -1 : time;
            setPlaybackTime(time);
        }
        // Pressing an entry that was already selected asks for a rename, while pressing another
        // one only selects it: going from entry 0 to entry 1 selects, and a second press on entry
        // 1 renames. A press on no entry leaves the index at -1, so no window opens.
        if (renameEventIndex < 0 && node.selectedEntry == previous) {
            renameEventIndex = node.selectedEntry;
            renameEventTime = time;
        }
    }
    if (renameEventIndex >= 0) openEventRename();
}

void QVLayerOrderModule::mouseDrag(const glm::vec2& pos)
{
    std::lock_guard<std::mutex> hold(layerOrderLock);
    if (isPanning) {
        // Positions have y down for both buttons, so the canvas follows the pointer.
        pan += pos - lastPanPos;
        lastPanPos = pos;
        applyViewTransform();
        return;
    }
    if (activeTab != regionsTab || inputMode != inputNone) return;
    if (isBoxSelecting) boxEnd = pos;
    if (isDraggingRegion) {
        dragPos = toCanvas(pos);
        for (auto& [time, node] : regionNodes)
            if (node.dragRegionId >= 0) node.dragPos = dragPos;
    }
}

void QVLayerOrderModule::mouseUp()
{
    std::lock_guard<std::mutex> hold(layerOrderLock);
    // Cleared before the checks below, so a pan ends on release whichever tab or input step is
    // active.
    isPanning = false;
    if (activeTab != regionsTab || inputMode != inputNone) return;
    if (isBoxSelecting) {
        isBoxSelecting = false;
        applyBoxSelection();
    }
    if (isDraggingRegion) {
        isDraggingRegion = false;
        dropDraggedRow();
    }
}

void QVLayerOrderModule::applyBoxSelection()
{
    const glm::vec2 a = toCanvas(boxStart), b = toCanvas(boxEnd);
    // The slack is measured after conversion, so it depends on zoom: at zoom 0.5, a move of 6 view
    // points is 12 canvas units and a click, while 10 points make 20 and a box.
    const bool click = std::abs(b.x - a.x) <= kLayerClickSlack && std::abs(b.y - a.y) <= kLayerClickSlack;
    const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    int count = 0, lastTime = 0;
    for (auto& [time, node] : regionNodes) {
        node.selected = false;
        node.dragRegionId = -1;
        const glm::vec2 half(node.width * 0.5f, node.height * 0.5f);
        const glm::vec2 nodeLo = node.pos - half, nodeHi = node.pos + half;
        // A click needs the release point inside the node, while a box also takes nodes it only
        // touches. Each node is reset first, so a click on empty canvas clears the selection.
        node.selected = click ? node.contains(b)
                              : nodeLo.x <= hi.x && nodeHi.x >= lo.x && nodeLo.y <= hi.y && nodeHi.y >= lo.y;
        if (node.selected) {
            ++count;
            lastTime = time;
        }
    }
    // Playback jumps only for a single node, since several selected nodes give no one time to
    // show.
    if (count == 1) setPlaybackTime(lastTime);
}

void QVLayerOrderModule::dropDraggedRow()
{
    for (auto& [time, node] : regionNodes) {
        // The target comes from drawing, so a release before a target was found changes nothing
        // and pushes no undo state. No rebuild is needed after the move, because drawing reads the
        // order from the motor each time, and so the node stays selected.
        if (node.dragRegionId >= 0 && node.dropTargetId >= 0 && node.motor) {
            engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
            node.motor->moveIdNextTo(node.dragRegionId, node.dropTargetId, node.dropAbove);
        }
    }
    // Clears the marks on every node, including after a drop without a target, so that an old
    // target cannot carry over into the next drag.
    for (auto& [time, node] : regionNodes) {
        node.dragRegionId = node.dropTargetId = -1;
        node.dropAbove = node.dropBelow = false;
    }
}
