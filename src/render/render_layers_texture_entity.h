#pragma once

#include "render/gl3_component.h"
#include "render/render_basic_entity.h"

#include <box2d/b2_math.h>

#include <memory>
#include <vector>

class renderLayerObject;
class shaderProgram;

// A stack of textured quads ("layers") centred on a scene body, or on its own position
// without one, each with its own offset, scale, angle, opacity and texture: the scene's
// layered sprites.
class renderLayersTextureEntity : public renderBasicEntity {
public:
    // A dynamic owner gives the size and the place; otherwise 20 × 20 at position.
    renderLayersTextureEntity(baseBody* owner, shaderProgram* program);
    ~renderLayersTextureEntity() override;

    // The entity owns the layer from now on.
    void addLayer(renderLayerObject* layer);
    void setLayerEnabled(int index, bool enabled);
    const std::vector<std::unique_ptr<renderLayerObject>>& getLayers() const { return layers; }

    // Every layer's update, then the base update.
    void update(renderManager* manager) override;
    void draw() override;
    // The owner body's kind; 7 without an owner.
    int getObjectType() override;
    // The unturned rectangle around the centre, grown by hitMargin.
    bool hitTest(const b2Vec2& point) override;
    void releaseDrawResources() override { quad.releaseResources(); }

    // Size of a layer at scale 1.
    float width = 20.0f, height = 20.0f;
    shaderProgram* program = nullptr;
    // Gives the centre and angle when set. Not owned.
    baseBody* body = nullptr;
    b2Vec2 position{0.0f, 0.0f};
    // Multiplies every layer's opacity; 0 or less draws nothing.
    float alpha = 1.0f;
    gl3Component::drawQuad quad;

private:
    b2Vec2 centre() const;

    std::vector<std::unique_ptr<renderLayerObject>> layers;
};
