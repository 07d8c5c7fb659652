#pragma once

#include <box2d/b2_math.h>

#include <memory>

class singleBounceValue;
class textureObject;

// One layer of a layered picture: its texture, placed by an offset, a scale and an angle
// that its bounce values and spin animate on every update.
class renderLayerObject {
public:
    // texture is not owned.
    explicit renderLayerObject(textureObject* texture);
    virtual ~renderLayerObject();
    renderLayerObject(const renderLayerObject&) = delete;
    renderLayerObject& operator=(const renderLayerObject&) = delete;

    // Steps the scale bounce, then the spin, then the offset bounces.
    virtual void update();

    textureObject* texture = nullptr;
    float layerScale = 1.0f;
    float layerAngle = 0.0f;
    // Added to layerAngle per update.
    float spinSpeed = 0.0f;
    std::unique_ptr<singleBounceValue> scaleBounce, offsetXBounce, offsetYBounce;
    b2Vec2 layerOffset{0.0f, 0.0f};
    bool enabled = true;
    // Multiplies layerScale per axis.
    float layerStretch[2] = {1.0f, 1.0f};
    float opacity = 1.0f;
};
