// The animation controller tool's Capture and Animate operations: poses on the shape's points,
// and keys of the driving point.

#include "tools/anim_controller/qv_anim_controller_module.h"

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/mesh_controller_motor.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/key_frame_navigation.h"
#include "widgets/checkbox.h"

#include <algorithm>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace animControllerUI {

namespace {

// Callers run this after their guards and before their first change, so the snapshot holds the
// state to return to and an operation that is turned down leaves no undo step.
void recordPoseUndo()
{
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
}

// Every key curve of the controller, by name.
std::vector<std::pair<std::string, bezierPathSplineInterpolator*>> keyCurvesOf(meshControllerMotor& controller)
{
    std::vector<std::pair<std::string, bezierPathSplineInterpolator*>> curves;
    // Interpolators of another type fail the cast and are left out, so copying, pasting, keying
    // and removing keys do not touch them. The pointers are borrowed from the controller.
    for (const auto& [name, curve] : controller.interpolators)
        if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) curves.emplace_back(name, keyed);
    // Pairs compare by name first, which gives an order that does not depend on the container.
    std::sort(curves.begin(), curves.end());
    return curves;
}

} // namespace

// ---- Capture ----

void QVAnimControllerModule::setPoseButtonsEnabled(bool enabled)
{
    for (nanogui::Button* button : {captureButton, eraseButton, renamePoseButton, moveUpButton, moveDownButton})
        button->setEnabled(enabled);
}

// Clears the selection first, so a click that hits nothing leaves no vertex selected and the pose
// buttons disabled. The distance is measured on screen and grows with the interface scale: at a
// scale of 1.5 the reach is 30. The first point within reach wins, not the nearest, so if points 2
// and 5 both qualify, 2 is selected.
void QVAnimControllerModule::pickVertex(const glm::vec2& point)
{
    selectedVertex = -1;
    setPoseButtonsEnabled(false);
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    const float reach = 20.0f * uiScale();
    for (int i = 0; i < controller->getShapePointCount(); ++i) {
        if (glm::length(vertexToScreen(viewWidth, viewHeight, controller->getShapePoint(i)) - point) <= reach) {
            selectVertex(i);
            return;
        }
    }
}

// Also serves to refresh the buttons after a pose was added or moved. An index outside the shape's
// points, or no controller, clears the selection.
void QVAnimControllerModule::selectVertex(int vertex)
{
    meshControllerMotor* controller = selectedController();
    if (!controller || vertex < 0 || vertex >= controller->getShapePointCount()) {
        selectedVertex = -1;
        setPoseButtonsEnabled(false);
        return;
    }
    selectedVertex = vertex;
    // Capture is offered only on a point without a pose and the other buttons only on a point with
    // one, so a capture cannot be started from these buttons on an occupied point.
    const bool hasPose = controller->findNodePose(vertex) != nullptr;
    captureButton->setEnabled(!hasPose);
    for (nanogui::Button* button : {eraseButton, renamePoseButton, moveUpButton, moveDownButton})
        button->setEnabled(hasPose);
    // Shape points can go beyond the vertices. With 4 vertices and 5 shape points, a pose on point
    // 4 can be erased and renamed but not moved, so this must come after the loop that enables the
    // buttons.
    if (vertex >= controller->getVertexCount()) {
        moveUpButton->setEnabled(false);
        moveDownButton->setEnabled(false);
    }
}

void QVAnimControllerModule::runCaptureNewPose()
{
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    openTextInput("Capture New Pose", "New Name:", controller->makeUniquePoseName(),
                  [this](const std::string& text, bool confirmed) {
                      // The controller is looked up again on confirmation rather than captured as
                      // a pointer, so the pose goes to the controller and vertex selected at that
                      // moment, or nowhere if either is gone.
                      meshControllerMotor* current = selectedController();
                      if (!confirmed || !current || selectedVertex < 0) return;
                      recordPoseUndo();
                      current->addNodeSamplePose(selectedVertex, text, float(engine_state::getCurrentTime()));
                      // Selecting the same vertex again switches the buttons from capturing to
                      // erasing, renaming and moving.
                      selectVertex(selectedVertex);
                  });
}

void QVAnimControllerModule::removeSelectedPose()
{
    meshControllerMotor* controller = selectedController();
    const meshControllerMotor::nodePose* pose = controller ? controller->findNodePose(selectedVertex) : nullptr;
    if (!pose) return;
    recordPoseUndo();
    controller->removePose(pose->name);
    // The point itself still exists, but it has to be picked again before a new pose can be
    // captured on it.
    selectedVertex = -1;
    setPoseButtonsEnabled(false);
}

void QVAnimControllerModule::runRenamePose()
{
    meshControllerMotor* controller = selectedController();
    const meshControllerMotor::nodePose* pose = controller ? controller->findNodePose(selectedVertex) : nullptr;
    if (!pose) return;
    openTextInput("Rename Pose", "Pose Name:", pose->name, [this](const std::string& text, bool confirmed) {
        meshControllerMotor* current = selectedController();
        meshControllerMotor::nodePose* target = current ? current->findNodePose(selectedVertex) : nullptr;
        // Keeping the same name, or choosing one that a pose of this controller already has, ends
        // here without an undo step. Poses are looked up by name, so names have to stay unique.
        if (!confirmed || !target || target->name == text || current->findPoseByName(text)) return;
        recordPoseUndo();
        current->renamePose(target, text);
    });
}

void QVAnimControllerModule::moveSelectedPose(int step)
{
    meshControllerMotor* controller = selectedController();
    const meshControllerMotor::nodePose* pose = controller ? controller->findNodePose(selectedVertex) : nullptr;
    if (!pose) return;
    recordPoseUndo();
    controller->shiftPoseVertex(pose, step);
    // The selection follows the pose. Its new vertex is asked from the controller instead of being
    // computed from the step, and selecting it also updates the buttons.
    selectVertex(controller->getPoseVertex(pose));
}

// ---- Animate ----

glm::vec2 QVAnimControllerModule::blendPointToScreen(int w, int h, int frame) const
{
    // Reads the driving point from the posX and posY curves at the given frame, with 0 for a curve
    // that is missing or of another type. Clamping keeps the marker on the shape even when the
    // keys lie outside it.
    meshControllerMotor* controller = selectedController();
    if (!controller) return glm::vec2(0.0f);
    auto* x = dynamic_cast<bezierPathSplineInterpolator*>(controller->getInterpolator("posX"));
    auto* y = dynamic_cast<bezierPathSplineInterpolator*>(controller->getInterpolator("posY"));
    const glm::vec2 driving(x ? x->valueAtStep(float(frame)) : 0.0f, y ? y->valueAtStep(float(frame)) : 0.0f);
    return vertexToScreen(w, h, controller->clampPointToShape(driving.x, driving.y));
}

// Starts a drag when the pointer is within the same scaled reach that pickVertex uses. The test is
// against the marker as drawn, that is, after clamping, and not against the raw key values.
bool QVAnimControllerModule::grabBlendMarker(const glm::vec2& point)
{
    if (!selectedController()) return false;
    const glm::vec2 marker = blendPointToScreen(viewWidth, viewHeight, engine_state::getCurrentTime());
    if (glm::length(marker - point) > 20.0f * uiScale()) return false;
    interaction = interactionDragMarker;
    // One snapshot for the whole drag.
    recordPoseUndo();
    return true;
}

// Pushes no undo state, because grabBlendMarker did so when the drag began; doing it here would
// add a step for every pointer move.
void QVAnimControllerModule::dragBlendMarker(const glm::vec2& point)
{
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    // Keyed where the pointer is; the blend and the marker clamp it into the shape.
    const glm::vec2 driving = screenToVertex(viewWidth, viewHeight, point);
    const float frame = float(engine_state::getCurrentTime());
    // The axes are keyed independently, so a missing curve on one does not stop the other.
    if (auto* x = dynamic_cast<bezierPathSplineInterpolator*>(controller->getInterpolator("posX")))
        x->setKey(frame, driving.x);
    if (auto* y = dynamic_cast<bezierPathSplineInterpolator*>(controller->getInterpolator("posY")))
        y->setKey(frame, driving.y);
}

// Refills the set of frames that hold a key on the selected controller, and leaves it empty
// without one. removeKeysAtCurrentFrame relies on this set, so it has to be rebuilt after keys are
// added or removed.
void QVAnimControllerModule::rebuildKeyedFrames()
{
    keyedFrames.clear();
    if (meshControllerMotor* controller = selectedController())
        for (int32_t frame : engine_state::collectKnotFrames({controller}))
            keyedFrames.insert(frame);
}

// Starts with the three buttons that depend on keys disabled and turns on those that a key frame
// justifies. With keys at 0, 10 and 20, frame 10 enables all three, while frame 20 enables only
// previous and remove. Outside Animate mode it touches nothing.
void QVAnimControllerModule::updateKeyButtons()
{
    if (mode != modeAnimate) return;
    nextKeyButton->setEnabled(false);
    prevKeyButton->setEnabled(false);
    removeKnotsButton->setEnabled(false);
    meshControllerMotor* controller = selectedController();
    for (nanogui::Widget* widget : std::initializer_list<nanogui::Widget*>{copyKnotsButton, pasteKnotsButton, keyButton,
                                                                          keyEditorsButton, activeBox})
        widget->setEnabled(controller != nullptr);
    if (!controller) return;
    const int now = engine_state::getCurrentTime();
    for (int32_t frame : engine_state::collectKnotFrames({controller})) {
        if (frame < now) prevKeyButton->setEnabled(true);
        if (frame > now) nextKeyButton->setEnabled(true);
        if (frame == now) removeKnotsButton->setEnabled(true);
    }
}

void QVAnimControllerModule::refreshAnimateControls()
{
    // Without a controller the box keeps its last tick, and updateKeyButtons then disables it in
    // Animate mode.
    if (meshControllerMotor* controller = selectedController()) activeBox->setChecked(controller->isActive());
    updateKeyButtons();
}

// Moves to the nearest key strictly after or before the current frame, without wrapping around.
// The binary searches need the collected frames in ascending order.
void QVAnimControllerModule::jumpToNeighbourKey(bool forward)
{
    meshControllerMotor* controller = selectedController();
    if (controller) {
        const int now = engine_state::getCurrentTime();
        const std::vector<int32_t> frames = engine_state::collectKnotFrames({controller});
        int target = now;
        if (forward) {
            // With keys at 0, 10 and 20 and the time at 10, upper_bound skips the key at 10 and
            // gives 20.
            const auto next = std::upper_bound(frames.begin(), frames.end(), now);
            if (next != frames.end()) target = *next;
        } else {
            // lower_bound gives the first key not before the current frame, so the one preceding
            // it is the target: from 10 it finds 10 and steps back to 0, from 15 it finds 20 and
            // steps back to 10.
            const auto next = std::lower_bound(frames.begin(), frames.end(), now);
            if (next != frames.begin()) target = *std::prev(next);
        }
        // With no key in that direction the target is still the current frame, and the host is not
        // called.
        if (target != now && host.setPlaybackFrame) host.setPlaybackFrame(target);
    }
    updateKeyButtons();
}

void QVAnimControllerModule::removeKeysAtCurrentFrame()
{
    meshControllerMotor* controller = selectedController();
    const int now = engine_state::getCurrentTime();
    // The check against keyedFrames avoids an undo step when there is nothing to remove at this
    // frame.
    if (mode != modeAnimate || !controller || !keyedFrames.count(now)) return;
    recordPoseUndo();
    for (auto& [name, curve] : keyCurvesOf(*controller)) {
        const int key = curve->findKeyPointAtTime(float(now));
        // A frame counts as keyed when any curve has a key there, so single curves may have none
        // and are skipped.
        if (key >= 0) curve->removeKey(key, false);
    }
    recompute();
    rebuildKeyedFrames();
    updateKeyButtons();
}

// Stores each curve's value at the current frame, so the frame needs no key of its own. The
// clipboard is replaced as a whole and filed by curve name, which lets the values be pasted at
// another frame or into another controller.
void QVAnimControllerModule::copyKeyValues()
{
    meshControllerMotor* controller = selectedController();
    if (mode != modeAnimate || !controller) return;
    keyClipboard.clear();
    for (auto& [name, curve] : keyCurvesOf(*controller))
        keyClipboard[name] = curve->valueAtStep(float(engine_state::getCurrentTime()));
}

void QVAnimControllerModule::pasteKeyValues()
{
    meshControllerMotor* controller = selectedController();
    if (mode != modeAnimate || !controller) return;
    recordPoseUndo();
    for (auto& [name, curve] : keyCurvesOf(*controller)) {
        const auto copied = keyClipboard.find(name);
        // Curves whose name was not copied stay as they are. The clipboard is kept, so the same
        // values can be pasted again elsewhere.
        if (copied != keyClipboard.end()) curve->setKey(float(engine_state::getCurrentTime()), copied->second);
    }
    recompute();
    rebuildKeyedFrames();
    updateKeyButtons();
}

// Works on every key curve of the controller, not just the two of the driving point.
void QVAnimControllerModule::keyCurrentValues()
{
    meshControllerMotor* controller = selectedController();
    if (mode != modeAnimate || !controller) return;
    recordPoseUndo();
    for (auto& [name, curve] : keyCurvesOf(*controller))
        curve->keyCurrentValueAtFrame(float(engine_state::getCurrentTime()));
    // The curves must have their new keys before recompute, and the frame set and buttons are
    // refreshed last from the same curves.
    recompute();
    rebuildKeyedFrames();
    updateKeyButtons();
}

void QVAnimControllerModule::showInKeyEditors()
{
    meshControllerMotor* controller = selectedController();
    // The host callback is optional, so it is tested before the call. Nothing is changed here,
    // hence no undo step.
    if (mode != modeAnimate || !controller || !host.showInKeyEditors) return;
    host.showInKeyEditors(controller);
}

// Unlike the key operations, this does not depend on the current mode. The flag is set before
// recompute so that the result reflects it.
void QVAnimControllerModule::commitActive(bool flag)
{
    meshControllerMotor* controller = selectedController();
    if (!controller) return;
    recordPoseUndo();
    controller->setActive(flag);
    recompute();
    rebuildKeyedFrames();
}

} // namespace animControllerUI
