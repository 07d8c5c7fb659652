/*
 * Draws a stack of textured quads around one centre, in the order the layers were added. draw
 * computes the four corners of each enabled layer afresh and sends them through one shared quad
 * object. A dynamic owner supplies size, centre and angle; without one the entity's own position
 * and size count.
 */
#include "render/render_layers_texture_entity.h"

#include "foundation/vector_util.h"
#include "render/render_manager.h"
#include "scene/base_body.h"
#include "scene/render_layer_object.h"

#include <cmath>

renderLayersTextureEntity::renderLayersTextureEntity(baseBody* owner, shaderProgram* program)
    : renderBasicEntity(owner), program(program)
{
    name = "RenderLayers";
    // For other owners body stays null, although getObjectType still asks the owner. The size is
    // read just once here, whereas centre and angle are read from the body at draw time.
    if (owner && owner->getBodyType() == baseBody::dynamicKind) {
        width = owner->getWidth();
        height = owner->getHeight();
        body = owner;
    }
}

renderLayersTextureEntity::~renderLayersTextureEntity() = default;

void renderLayersTextureEntity::addLayer(renderLayerObject* layer) { layers.emplace_back(layer); }

void renderLayersTextureEntity::setLayerEnabled(int index, bool enabled)
{
    if (index >= 0 && index < int(layers.size()))
        layers[std::size_t(index)]->enabled = enabled;
}

void renderLayersTextureEntity::update(renderManager* renderer)
{
    for (const auto& layer : layers)
        layer->update();
    renderBasicEntity::update(renderer);
}

b2Vec2 renderLayersTextureEntity::centre() const { return body ? body->getCentre() : position; }

void renderLayersTextureEntity::draw()
{
    quad.resources = manager->resources.get();
    if (alpha <= 0.0f || layers.empty())
        return;
    const b2Vec2 c = centre();
    const float bodyAngle = body ? body->getAngle() : 0.0f;
    for (const auto& layer : layers) {
        if (!layer->enabled)
            continue;
        // Half extents: width 20, scale 2 and stretch 0.5 give hx = 10.
        const float hx = width * 0.5f * layer->layerScale * layer->layerStretch[0];
        const float hy = height * 0.5f * layer->layerScale * layer->layerStretch[1];
        const glm::vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
        const glm::vec2 shift(c.x + layer->layerOffset.x, c.y + layer->layerOffset.y);
        float positions[12];
        for (int i = 0; i < 4; ++i) {
            // The corners turn about the origin before the shift, so a layer spins around its own
            // centre and its offset does not turn with the body.
            const glm::vec2 p = VectorUtil::rotateVec2(corners[i], layer->layerAngle + bodyAngle) + shift;
            positions[i * 3] = p.x;
            positions[i * 3 + 1] = p.y;
            positions[i * 3 + 2] = 0.0f;
        }
        quad.setProgramAndTextures(program, layer->texture, nullptr, nullptr, nullptr, false);
        // One weight goes to all four channels: opacity 0.5 with alpha 0.5 gives 0.25.
        const float w = layer->opacity * alpha;
        quad.draw(mvpMatrix, positions, w, w, w, w);
    }
}

int renderLayersTextureEntity::getObjectType() { return owner ? owner->getBodyType() : 7; }

bool renderLayersTextureEntity::hitTest(const b2Vec2& point)
{
    const b2Vec2 c = centre();
    // The margin is a fraction of the full size on either side: width 20 with hitMargin 0.1
    // reaches 12 from the centre. Layer offsets, scales and angles play no part.
    const float m = 0.5f + hitMargin;
    return std::abs(point.x - c.x) <= width * m && std::abs(point.y - c.y) <= height * m;
}
