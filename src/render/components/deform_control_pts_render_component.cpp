#include "render/components/deform_control_pts_render_component.h"

#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "platform/drovane_mac_layer.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/drovane_utilities.h"

#include <array>
#include <mutex>
#include <string>

namespace {

// onMouse of every control-point editor runs under this lock.
std::mutex mouseLock;

// The five curve names of control point number n (list index + 1).
std::array<std::string, 5> curveNames(int n)
{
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

bool deformCircleNode::hitTest(const b2Vec2& p, bool byRadius)
{
    selected = byRadius ? glm::length(glm::vec2(p.x, p.y) - position) <= radius : circle && circle->hitTest(p);
    return selected;
}

void deformCircleNode::setHidden(bool flag)
{
    if (circle) circle->visible = !flag;
    cornersHidden = flag;
}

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
    motor = dynamic_cast<meshDeformControlPtsMotor*>(DrovaneUtilities::getSelectedRegionDeformMotor());
    if (!motor) return;
    for (const meshDeformControlPt& point : motor->getControlPts()) {
        auto* node = new deformCircleNode(game, point.pt, point.radius);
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
        poseNodes.clear();
        for (deformCircleNode* node : controlNodes)
            node->setHidden(false);
        meshPreview->setUseOffsets(false);
        DrovaneMacLayer::setRemoveBtnEnabled(selected >= 0);
    } else if (m <= 4) {
        if (!motor) return;
        motor->evalPosePtsAtTime(currentFrame);
        if (controlNodes.empty()) return;
        const std::vector<meshDeformPosePt>& poses = motor->getPosePts();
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
        meshPreview->setUseOffsets(true);
    }
}

void deformControlPtsRenderComponent::update()
{
    if (motor && mode >= 2 && mode <= 4) {
        motor->evalPosePtsAtTime(currentFrame);
        const std::vector<meshDeformPosePt>& poses = motor->getPosePts();
        for (std::size_t i = 0; i < poseNodes.size() && i < poses.size(); ++i)
            poseNodes[i]->position = glm::vec2(poses[i].pt_x, poses[i].pt_y);
    }
    deformRenderComponent::update();
}

void deformControlPtsRenderComponent::addControlPoint(float x, float y)
{
    auto* node = new deformCircleNode(game, glm::vec2(x, y), 0.5f);
    game->addToUi(node);
    controlNodes.push_back(node);
    const std::array<std::string, 5> names = curveNames(int(motor->getControlPts().size()) + 1);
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
        if (hit < 0 && controlNodes[i]->hitTest(b2Vec2(x, y), false)) hit = int(i);
    }
    // A press on nothing lets go of the point selected before: it no longer moves.
    selected = hit;
    operation = -1;
    lastPoint = glm::vec2(x, y);
    DrovaneMacLayer::setRemoveBtnEnabled(selected >= 0);
    if (selected < 0) return;
    deformCircleNode* node = controlNodes[std::size_t(selected)];
    if (node->pickCorner(b2Vec2(x, y))) {
        operation = 101;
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
        point.pt += p - lastPoint;
        // Kept as it stands: the position curves become a single key at the frame, so a point
        // moved after it was animated loses that animation.
        const std::array<std::string, 5> names = curveNames(selected + 1);
        motor->setInterpolator(names[0], new bezierPathSplineInterpolator(currentFrame, point.pt.x));
        motor->setInterpolator(names[1], new bezierPathSplineInterpolator(currentFrame, point.pt.y));
    } else if (operation == 101 && grabDistance > 0.0f) {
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
    if (mode == 0 || shift) {
        if (phase == gesturePhase::release) addControlPoint(x, y);
        return;
    }
    if (mode != 1) return; // the pose modes are driven through the canvas's gizmos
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
    motor->removeControlPt(selected);
    controlNodes[std::size_t(selected)]->markedForRemoval = true;
    controlNodes.erase(controlNodes.begin() + selected);
    selected = -1;
    DrovaneMacLayer::setRemoveBtnEnabled(false);

    // Copies of the curves of the points that remain, then every curve renamed by position.
    std::vector<meshDeformPosePt>& poses = motor->getPosePts();
    std::vector<std::array<bezierPathSplineInterpolator*, 5>> kept;
    for (const meshDeformPosePt& pose : poses) {
        const std::string names[5] = {pose.pt_x_string, pose.pt_y_string, pose.angle_string, pose.scale_x_string,
                                      pose.scale_y_string};
        std::array<bezierPathSplineInterpolator*, 5> copies{};
        for (int i = 0; i < 5; ++i)
            if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(names[i]))) {
                copies[std::size_t(i)] = new bezierPathSplineInterpolator(0.0f, 0.0f);
                copies[std::size_t(i)]->copyFrom(*curve);
            }
        kept.push_back(copies);
    }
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
