/*
 * Draws the cage of a mean-value deform motor as node sprites joined by edge sprites, and turns a
 * node drag into curve keys. The constructor makes an edge and a node for each cage point, and
 * followMotor then reads the cage at currentFrame and places the sprites from it. onMouse moves no
 * sprite itself: it keys the motor's curves, and the sprites follow when the cage is next read.
 * selectedNode carries the grabbed index from press to release and also enlarges that node.
 */
#include "render/components/deform_mean_value_render_component.h"

#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "state/engine_state.h"

#include <algorithm>

deformMeanValueRenderComponent::deformMeanValueRenderComponent(basicGame* game, textureObject* texture,
                                                               meshRenderRegion* region)
    : deformRenderComponent(game, texture, region)
{
    showPreview = true;
    motor = dynamic_cast<meshDeformMeanValueMotor*>(tvk::engine_state::getSelectedRegionDeformMotor());
    if (!motor) return;
    const std::vector<glm::vec2> points = motor->cageAtTime(currentFrame);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (renderBasicTextureEntity* edge = game->makeSprite("dotted-line.png", 0.2f)) edges.push_back(edge);
    for (const glm::vec2& p : points) {
        renderBasicTextureEntity* node = game->makeSprite("plain-node.png", 0.2f);
        if (!node) continue;
        node->position = b2Vec2(p.x, p.y);
        node->size = b2Vec2(0.15f, 0.15f);
        nodes.push_back(node);
    }
}

deformMeanValueRenderComponent::~deformMeanValueRenderComponent()
{
    for (renderBasicTextureEntity* sprite : nodes)
        sprite->removeMark = true;
    for (renderBasicTextureEntity* sprite : edges)
        sprite->removeMark = true;
}

void deformMeanValueRenderComponent::followMotor()
{
    if (motor && !nodes.empty()) {
        const std::vector<glm::vec2> points = motor->cageAtTime(currentFrame);
        // A sprite that could not be made leaves its list shorter, so the smallest count keeps
        // each index in range.
        const std::size_t n = std::min({points.size(), nodes.size(), edges.size()});
        const float m = game->getMarkerUnit();
        for (std::size_t i = 0; i < n; ++i) {
            // With a marker unit of 0.2 both sizes fall below the floor and become 0.35; with 0.4
            // a node is 0.5, or 0.6 while grabbed.
            const float size = std::max(m * (int(i) == selectedNode ? 1.5f : 1.25f), 0.35f);
            nodes[i]->size = b2Vec2(size, size);
            const glm::vec2 a = points[i], b = points[(i + 1) % n];
            edges[i]->setAsLine(b2Vec2(a.x, a.y), b2Vec2(b.x, b.y), 0.07f);
            nodes[i]->position = b2Vec2(a.x, a.y);
        }
    }
}

void deformMeanValueRenderComponent::onMouse(gesturePhase phase, bool, bool, float x, float y)
{
    if (!motor) return;
    if (phase == gesturePhase::press) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]->hitTest(b2Vec2(x, y))) {
                selectedNode = int(i);
                break;
            }
    } else if (phase == gesturePhase::drag) {
        if (selectedNode < 0) return;
        const auto [curveX, curveY] = motor->getPointCurves(selectedNode);
        auto* keyedX = dynamic_cast<bezierPathSplineInterpolator*>(curveX);
        auto* keyedY = dynamic_cast<bezierPathSplineInterpolator*>(curveY);
        // Both curves must take keys or neither is touched, so a point is not keyed on one axis
        // alone.
        if (!keyedX || !keyedY) return;
        keyedX->setKey(currentFrame, x);
        keyedY->setKey(currentFrame, y);
    } else if (phase == gesturePhase::release) {
        selectedNode = -1;
    }
}
