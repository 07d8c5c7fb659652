/*
 * Lets the user place, edit and animate the control points of the selected region's deform motor.
 * onMouse routes by mode: 0 adds a point, 1 moves or resizes one, and 2 to 4 key its position,
 * scale or angle at the current frame. Control nodes run parallel to the motor's control points
 * and pose nodes to its pose points, and one selected index serves whichever list the mode uses.
 * Curve names are built from that index plus one, so lists and names have to stay in step. The
 * motor holds the data; the nodes only show it, and the "ui" group deletes them once they are
 * flagged.
 */
#include "render/components/deform_control_pts_render_component.h"

#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "foundation/vector_util.h"
#include "platform/ui_bridge.h"
#include "render/basic_game.h"
#include "render/components/axis_handles.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// onMouse of every control-point editor runs under this lock.
std::mutex mouseLock;

// The five curve names of control point number n (list index + 1).
std::array<std::string, 5> curveNames(int n)
{
    // For n = 3 this gives Pos3X, Pos3Y, Angle3, Scale3X, Scale3Y. The order matters: keyPose
    // picks a curve by its place here, 0 and 1 for position, 2 for angle, 3 and 4 for scale.
    const std::string k = std::to_string(n);
    return {"Pos" + k + "X", "Pos" + k + "Y", "Angle" + k, "Scale" + k + "X", "Scale" + k + "Y"};
}

} // namespace

// ---- deformCircleNode ----

deformCircleNode::deformCircleNode(basicGame* game, const glm::vec2& position, float radius)
    : position(position), radius(radius), game(game)
{
    circle = game->makeSprite("plain-node.png", 0.2f);
    for (renderBasicTextureEntity*& corner : corners)
        corner = game->makeSprite("square-handle.png", 0.2f);
    // Places the sprites at once, so they do not wait for the group's first update.
    update();
}

deformCircleNode::~deformCircleNode()
{
    if (circle) circle->removeMark = true;
    for (renderBasicTextureEntity* corner : corners)
        if (corner) corner->removeMark = true;
}

void deformCircleNode::update()
{
    if (circle) {
        circle->position = b2Vec2(position.x, position.y);
        // The radius is half the sprite's width, so radius 0.5 at scale 1 draws a circle 1 wide.
        // The corners below use the radius without the scale.
        circle->size = b2Vec2(scale.x * 2.0f * radius, scale.y * 2.0f * radius);
        circle->opacity = selected ? 0.85f : 0.65f;
    }
    static constexpr float signs[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        renderBasicTextureEntity* corner = corners[i];
        if (!corner) continue;
        corner->position = b2Vec2(position.x + signs[i][0] * radius, position.y + signs[i][1] * radius);
        const float size = i == activeCorner ? 0.3f : 0.2f;
        corner->size = b2Vec2(size, size);
        // Unselected corners are invisible but can still be picked.
        corner->opacity = selected ? 0.9f : 0.0f;
        corner->visible = !cornersHidden;
    }
}

// A miss clears the active corner, so a corner from an earlier press cannot stay enlarged.
bool deformCircleNode::pickCorner(const b2Vec2& p)
{
    activeCorner = -1;
    for (int i = 0; i < 4; ++i)
        if (corners[i] && corners[i]->hitTest(p)) {
            activeCorner = i;
            return true;
        }
    return false;
}

// Also stores the result as the selection, so testing a node can deselect it. byRadius compares
// the distance to the centre with the radius, edge included; otherwise the circle sprite decides,
// and a missing sprite is a miss.
bool deformCircleNode::hitTest(const b2Vec2& p, bool byRadius)
{
    selected = byRadius ? glm::length(glm::vec2(p.x, p.y) - position) <= radius : circle && circle->hitTest(p);
    return selected;
}

// The circle changes at once, while the corners follow at the next update, which reads the flag.
void deformCircleNode::setHidden(bool flag)
{
    if (circle) circle->visible = !flag;
    cornersHidden = flag;
}

// The corners are moved after the circle, so they end up ahead of it in the render list.
void deformCircleNode::bringToFront()
{
    renderManager* renderer = game->getRenderer();
    if (circle) renderer->moveEntityToListHead(circle);
    for (renderBasicTextureEntity* corner : corners)
        if (corner) renderer->moveEntityToListHead(corner);
}

// ---- deformControlPtsRenderComponent ----

deformControlPtsRenderComponent::deformControlPtsRenderComponent(basicGame* game, textureObject* texture,
                                                                 meshRenderRegion* region)
    : deformRenderComponent(game, texture, region)
{
    showPreview = true;
    meshPreview->setUseOffsets(false);
    // Null when the selected region has no motor of this type. The component then has no nodes,
    // and mouse input and removal do nothing.
    motor = dynamic_cast<meshDeformControlPtsMotor*>(tvk::engine_state::getSelectedRegionDeformMotor());
    if (!motor) return;
    for (const meshDeformControlPt& point : motor->getControlPts()) {
        auto* node = new deformCircleNode(game, point.pt, point.radius);
        // The group takes charge of the node; controlNodes only keeps a pointer for editing.
        game->addToUi(node);
        controlNodes.push_back(node);
    }
}

deformControlPtsRenderComponent::~deformControlPtsRenderComponent()
{
    for (deformCircleNode* node : controlNodes)
        node->markedForRemoval = true;
    for (deformCircleNode* node : poseNodes)
        node->markedForRemoval = true;
}

void deformControlPtsRenderComponent::setMode(int m)
{
    mode = m;
    if (m < 2) {
        for (deformCircleNode* node : poseNodes)
            node->markedForRemoval = true;
        // Cleared as soon as the nodes are flagged, since the group will delete them. It also
        // makes the next switch to a pose mode build new nodes from the current poses.
        poseNodes.clear();
        for (deformCircleNode* node : controlNodes)
            node->setHidden(false);
        meshPreview->setUseOffsets(false);
        tvk::ui_bridge::setRemoveBtnEnabled(selected >= 0);
    } else if (m <= 4) {
        if (!motor) return;
        motor->evalPosePtsAtTime(currentFrame);
        if (controlNodes.empty()) return;
        const std::vector<meshDeformPosePt>& poses = motor->getPosePts();
        // Switching between modes 2, 3 and 4 with an unchanged count keeps the nodes and the
        // selection. A rebuild drops the selection, because the index may have come from the
        // control points.
        if (poseNodes.size() != poses.size()) {
            for (deformCircleNode* node : poseNodes)
                node->markedForRemoval = true;
            poseNodes.clear();
            selected = -1;
            for (std::size_t i = 0; i < poses.size(); ++i) {
                const float r = i < motor->getControlPts().size() ? motor->getControlPts()[i].radius : 0.5f;
                auto* node = new deformCircleNode(game, glm::vec2(poses[i].pt_x, poses[i].pt_y), r);
                node->setCornersHidden(true);
                node->bringToFront();
                game->addToUi(node);
                poseNodes.push_back(node);
            }
        }
        for (deformCircleNode* node : controlNodes)
            node->setHidden(true);
        // All gizmos go off first, so the one from the previous mode does not stay on beside this
        // mode's.
        hidePickers();
        placeGizmo();
        meshPreview->setUseOffsets(true);
    }
}

// Evaluates the poses again at the current frame and moves the existing nodes and the gizmo to
// them. It creates no nodes; if the counts differ, only the shared indices are moved.
void deformControlPtsRenderComponent::followMotor()
{
    if (motor && mode >= 2 && mode <= 4) {
        motor->evalPosePtsAtTime(currentFrame);
        const std::vector<meshDeformPosePt>& poses = motor->getPosePts();
        for (std::size_t i = 0; i < poseNodes.size() && i < poses.size(); ++i)
            poseNodes[i]->position = glm::vec2(poses[i].pt_x, poses[i].pt_y);
        placeGizmo();
    }
}

// Needs a motor, which onMouse has checked.
void deformControlPtsRenderComponent::addControlPoint(float x, float y)
{
    auto* node = new deformCircleNode(game, glm::vec2(x, y), 0.5f);
    game->addToUi(node);
    controlNodes.push_back(node);
    // The number is taken before the point is added: with two points present, the new one gets the
    // names for 3.
    const std::array<std::string, 5> names = curveNames(int(motor->getControlPts().size()) + 1);
    // Each curve starts with one key at the current frame: the clicked position, angle 0 and scale
    // 1.
    const float values[5] = {x, y, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
        motor->setInterpolator(names[std::size_t(i)], new bezierPathSplineInterpolator(currentFrame, values[i]));
    motor->addControlPt(meshDeformControlPt(glm::vec2(x, y), 0.5f), names[0], names[1], names[2], names[3], names[4]);
    motor->onInstall();
}

void deformControlPtsRenderComponent::editPress(float x, float y)
{
    int hit = -1;
    for (std::size_t i = 0; i < controlNodes.size(); ++i) {
        controlNodes[i]->clearSelected();
        // hitTest marks the node as selected, so it must not run again after the first hit. Where
        // circles overlap, the lowest index wins and only that node is selected.
        if (hit < 0 && controlNodes[i]->hitTest(b2Vec2(x, y), false)) hit = int(i);
    }
    // A press on nothing lets go of the point selected before: it no longer moves.
    selected = hit;
    // 100 moves the point, 101 resizes it by a corner, and -1 means nothing is held.
    operation = -1;
    lastPoint = glm::vec2(x, y);
    tvk::ui_bridge::setRemoveBtnEnabled(selected >= 0);
    if (selected < 0) return;
    deformCircleNode* node = controlNodes[std::size_t(selected)];
    if (node->pickCorner(b2Vec2(x, y))) {
        operation = 101;
        // Distance and radius at the press are the fixed base for the resize, so the radius does
        // not jump when the drag begins.
        grabDistance = glm::length(glm::vec2(x, y) - node->position);
        grabRadius = node->radius;
    } else {
        operation = 100;
    }
}

void deformControlPtsRenderComponent::editDrag(float x, float y)
{
    if (selected < 0 || selected >= int(motor->getControlPts().size())) return;
    meshDeformControlPt& point = motor->getControlPts()[std::size_t(selected)];
    const glm::vec2 p(x, y);
    if (operation == 100) {
        // Moved by the pointer's step, not set to the pointer, so the point keeps its offset from
        // where it was grabbed.
        point.pt += p - lastPoint;
        // Kept as it stands: the position curves become a single key at the frame, so a point
        // moved after it was animated loses that animation.
        const std::array<std::string, 5> names = curveNames(selected + 1);
        motor->setInterpolator(names[0], new bezierPathSplineInterpolator(currentFrame, point.pt.x));
        motor->setInterpolator(names[1], new bezierPathSplineInterpolator(currentFrame, point.pt.y));
    } else if (operation == 101 && grabDistance > 0.0f) {
        // Grabbed 0.7 from the centre at radius 0.5 and dragged out to 1.4, the radius becomes 1.4
        // / 0.7 * 0.5 = 1. The test above keeps a grab at the exact centre from dividing by zero.
        point.radius = glm::length(p - point.pt) / grabDistance * grabRadius;
    }
    deformCircleNode* node = controlNodes[std::size_t(selected)];
    node->position = point.pt;
    node->radius = point.radius;
    motor->onInstall();
    lastPoint = p;
}

void deformControlPtsRenderComponent::onMouse(gesturePhase phase, bool shift, bool, float x, float y)
{
    std::lock_guard<std::mutex> hold(mouseLock);
    if (!motor) return;
    // Shift adds a point in any mode. Only the release counts, so one click makes one point.
    if (mode == 0 || shift) {
        if (phase == gesturePhase::release) addControlPoint(x, y);
        return;
    }
    if (mode >= 2 && mode <= 4) {
        if (phase == gesturePhase::press)
            posePress(x, y);
        else if (phase == gesturePhase::drag)
            poseDrag(x, y);
        else if (phase == gesturePhase::release)
            poseRelease();
        return;
    }
    if (mode != 1) return;
    if (phase == gesturePhase::press)
        editPress(x, y);
    else if (phase == gesturePhase::drag)
        editDrag(x, y);
    else if (phase == gesturePhase::release)
        for (deformCircleNode* node : controlNodes)
            node->clearActiveCorner();
}

void deformControlPtsRenderComponent::removeSelected()
{
    if (!motor || selected < 0 || selected >= int(controlNodes.size())) return;
    // The motor's point and the node leave at the same index, which keeps the two lists parallel.
    motor->removeControlPt(selected);
    controlNodes[std::size_t(selected)]->markedForRemoval = true;
    controlNodes.erase(controlNodes.begin() + selected);
    selected = -1;
    tvk::ui_bridge::setRemoveBtnEnabled(false);

    // Copies of the curves of the points that remain, then every curve renamed by position.
    std::vector<meshDeformPosePt>& poses = motor->getPosePts();
    std::vector<std::array<bezierPathSplineInterpolator*, 5>> kept;
    for (const meshDeformPosePt& pose : poses) {
        const std::string names[5] = {pose.pt_x_string, pose.pt_y_string, pose.angle_string, pose.scale_x_string,
                                      pose.scale_y_string};
        // Starts as all nulls; a curve that is absent or of another type stays null and is skipped
        // when the curves are put back.
        std::array<bezierPathSplineInterpolator*, 5> copies{};
        for (int i = 0; i < 5; ++i)
            if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(names[i]))) {
                copies[std::size_t(i)] = new bezierPathSplineInterpolator(0.0f, 0.0f);
                copies[std::size_t(i)]->copyFrom(*curve);
            }
        kept.push_back(copies);
    }
    // The old names must go before the new ones are set. After removing point 2 of 3, the curves
    // of Pos3X and its siblings return under number 2, and nothing is left under 3.
    motor->deleteAllInterpolators();
    for (std::size_t i = 0; i < poses.size(); ++i) {
        const std::array<std::string, 5> names = curveNames(int(i) + 1);
        poses[i].pt_x_string = names[0];
        poses[i].pt_y_string = names[1];
        poses[i].angle_string = names[2];
        poses[i].scale_x_string = names[3];
        poses[i].scale_y_string = names[4];
        for (std::size_t k = 0; k < 5; ++k)
            if (kept[i][k]) motor->setInterpolator(names[k], kept[i][k]);
    }
    motor->onInstall();
}

// ---- Pose modes ----

axisHandleComponent* deformControlPtsRenderComponent::getModeGizmo() const
{
    // Ordered by mode: 2 translate, 3 scale, 4 rotate. The result is null outside these modes or
    // when the group has no such gizmo.
    static const char* const kGizmos[] = {"node_translate_component", "node_scale_component", "node_rotate_component"};
    if (mode < 2 || mode > 4) return nullptr;
    return dynamic_cast<axisHandleComponent*>(game->getProcessObjectByName("ui", kGizmos[mode - 2]));
}

// Picks by distance to the node's centre within its radius. The first match wins, and a press
// outside every node clears the selection.
void deformControlPtsRenderComponent::posePick(float x, float y)
{
    selected = -1;
    for (std::size_t i = 0; i < poseNodes.size(); ++i) {
        deformCircleNode* node = poseNodes[i];
        node->clearSelected();
        if (selected < 0 && glm::length(glm::vec2(x, y) - node->position) <= node->radius) {
            node->selected = true;
            selected = int(i);
        }
    }
}

void deformControlPtsRenderComponent::hidePickers()
{
    for (basicGameProcessInterface* object : game->getGroup("ui"))
        if (auto* gizmo = dynamic_cast<axisHandleComponent*>(object)) gizmo->setActive(false);
}

// Uses the poses as last evaluated, so after a change of frame they have to be evaluated first.
// Without a valid selection the gizmo is switched off.
void deformControlPtsRenderComponent::placeGizmo()
{
    axisHandleComponent* gizmo = getModeGizmo();
    if (!gizmo || !motor) return;
    const std::vector<meshDeformPosePt>& poses = motor->getPosePts();
    const bool shown = selected >= 0 && selected < int(poses.size());
    if (shown) {
        gizmo->setConstantProperty("posX", poses[std::size_t(selected)].pt_x);
        gizmo->setConstantProperty("posY", poses[std::size_t(selected)].pt_y);
    }
    gizmo->setActive(shown);
}

void deformControlPtsRenderComponent::posePress(float x, float y)
{
    dragging = true;
    undoTaken = false;
    operation = -1;
    lastPoint = glm::vec2(x, y);
    if (mode == 3) {
        auto* scale = dynamic_cast<simpleAxisScaleComponent*>(getModeGizmo());
        // In scale mode the handles are tried before the nodes, so pressing a handle outside the
        // node's radius does not drop the selection. Only when no handle is hit is a node picked.
        if (selected >= 0 && scale && scale->isActive()) operation = scale->pickHandle(x, y);
        if (operation < 1)
            posePick(x, y);
        else
            scale->setHandleOffset(operation, 0.2f);
        hidePickers();
        placeGizmo();
        return;
    }
    // Here the node is picked and the gizmo moved to it before the handles are tested, so one
    // press can both select a point and grab its gizmo.
    posePick(x, y);
    hidePickers();
    placeGizmo();
    if (mode == 2) {
        if (auto* move = dynamic_cast<simpleAxisMoveComponent*>(getModeGizmo())) {
            operation = move->pickHandle(x, y);
            if (operation >= 1) move->setHandleOffset(operation, 0.2f);
        }
    } else if (auto* rotate = dynamic_cast<simpleAxisRotateComponent*>(getModeGizmo())) {
        // 0 means the ring was missed; poseDrag then leaves the angle alone.
        operation = rotate->hitTestRing(x, y) ? 1 : 0;
        if (operation == 1) rotate->setHandleOffset(0.2f);
    }
}

// Sets a key only on an existing curve of the expected type; otherwise nothing is written.
void deformControlPtsRenderComponent::keyPose(int curve, float value)
{
    const std::array<std::string, 5> names = curveNames(selected + 1);
    if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(names[std::size_t(curve)])))
        keyed->setKey(currentFrame, value);
}

void deformControlPtsRenderComponent::poseDrag(float x, float y)
{
    if (!dragging || selected < 0 || selected >= int(motor->getPosePts().size())) return;
    // The pose as it is at the shown frame, before this drag's key.
    motor->evalPosePtsAtTime(currentFrame);
    const meshDeformPosePt pose = motor->getPosePts()[std::size_t(selected)];
    const glm::vec2 p(x, y);
    if (!undoTaken) {
        // One undo step a drag, taken before its first key.
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        undoTaken = true;
    }
    if (mode == 2) {
        // Handle 3 follows the pointer on both axes, 2 only on x and 1 only on y. An axis that is
        // not dragged is keyed with its evaluated value.
        glm::vec2 to(pose.pt_x, pose.pt_y);
        if (operation == 3) to = p;
        if (operation == 2) to.x = x;
        if (operation == 1) to.y = y;
        keyPose(0, to.x);
        keyPose(1, to.y);
    } else if (mode == 3) {
        // Limits the change per drag event: a jump of 0.5 still adds only 0.1 to the scale.
        const float dx = VectorUtil::clampFloat(x - lastPoint.x, -0.1f, 0.1f);
        const float dy = VectorUtil::clampFloat(y - lastPoint.y, -0.1f, 0.1f);
        float sx = pose.scale_x, sy = pose.scale_y;
        if (operation == 3) {
            // Uniform scaling uses the length of the step and takes its sign from the larger
            // component. A step of (0.06, -0.08) has length 0.1 and y dominates, so both scales
            // drop by 0.1.
            float o = std::sqrt(dx * dx + dy * dy);
            if ((std::fabs(dx) > std::fabs(dy) ? dx : dy) < 0.0f) o = -o;
            sx += o;
            sy += o;
        } else if (operation == 2) {
            sx += dx;
        } else if (operation == 1) {
            sy += dy;
        }
        keyPose(3, sx);
        keyPose(4, sy);
    } else if (mode == 4) {
        const float moved = glm::length(p - lastPoint);
        // A drag event that does not move the pointer turns nothing.
        if (moved > 0.0f) {
            // The x part of the direction, from -1 to 1, is cut to 0.05 radians. A step of (3, 4)
            // gives 0.6 and so turns by 0.05; a purely vertical one turns nothing. The angle curve
            // holds degrees, hence the conversion of the sum.
            const float step = VectorUtil::clampFloat((x - lastPoint.x) / moved, -0.05f, 0.05f);
            if (operation != 0) keyPose(2, VectorUtil::radToDeg(step + pose.angle));
        }
    }
    lastPoint = p;
}

// getModeGizmo returns the current mode's gizmo, and the casts find which type it is to reset its
// handles. The selection stays for the next press.
void deformControlPtsRenderComponent::poseRelease()
{
    if (auto* move = dynamic_cast<simpleAxisMoveComponent*>(getModeGizmo())) move->resetHandleOffsets();
    if (auto* scale = dynamic_cast<simpleAxisScaleComponent*>(getModeGizmo())) scale->resetHandleOffsets();
    if (auto* rotate = dynamic_cast<simpleAxisRotateComponent*>(getModeGizmo())) rotate->resetHandleOffset();
    dragging = false;
}
