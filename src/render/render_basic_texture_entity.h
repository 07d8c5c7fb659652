#pragma once

#include "render/entity_lighting.h"
#include "render/gl3_component.h"
#include "render/render_basic_entity.h"

#include <box2d/b2_math.h>

#include <memory>
#include <vector>

class shaderProgram;
class textureObject;

// A textured rectangle: placed by its own position, size and rotation, by the dynamic body
// it shows, or by four explicit corners; tinted, faded, optionally lit; picked by its
// rectangle or by the alpha of its picture. The gizmos' handles and the canvases' pictures.
class renderBasicTextureEntity : public renderBasicEntity {
public:
    // The sprite, or null with a message when there is no texture to draw.
    static std::unique_ptr<renderBasicTextureEntity> create(baseBody* owner, shaderProgram* program,
                                                            textureObject* texture);

    void setColor(float r, float g, float b);
    // Not owned.
    void setTexture(textureObject* newTexture) { texture = newTexture; }
    textureObject* getTexture() const { return texture; }
    // Centred between p and q, turned along them, as long as they are apart and thickness high.
    void setAsLine(const b2Vec2& p, const b2Vec2& q, float thickness);
    // position ∓ size / 2; rotation and body ignored.
    void getBounds(b2Vec2& min, b2Vec2& max) const;
    // The corners bottom-left, bottom-right, top-left, top-right (x, y, 0 each), also kept in
    // quadPositions.
    const float* computeQuad();
    // The point in the sprite's own frame: relative to its centre, turned back by its angle.
    b2Vec2 toLocal(const b2Vec2& point) const;
    // Inside the rectangle grown by hitMargin of its size on every side.
    bool hitTest(const b2Vec2& point) override;
    // Whether a texel near the point, within radius texels, has alpha above threshold.
    // pixels: RGBA rows of imageWidth, the first row at the sprite's bottom edge.
    bool hitTestAlpha(const b2Vec2& point, const unsigned char* pixels, int imageWidth, int imageHeight,
                      int threshold, int radius) const;
    void draw() override;
    // The owner body's kind; 7 without an owner.
    int getObjectType() override;
    void releaseDrawResources() override { quad.releaseResources(); }

    // Width and height in world units.
    b2Vec2 size{20.0f, 20.0f};
    shaderProgram* program = nullptr;
    // When set, the sprite follows this body's centre and angle. Not owned.
    baseBody* dynamicBody = nullptr;
    b2Vec2 position{0.0f, 0.0f};
    // 0 or less draws nothing.
    float opacity = 1.0f;
    float rotation = 0.0f;
    // Blending is off while the sprite draws.
    bool noBlend = false;
    // Magnified and minified pictures are smoothed; off, each texel shows as a sharp square.
    bool linearFiltering = false;
    float color[3] = {1.0f, 1.0f, 1.0f};
    renderShaderLightingMat lighting = defaultEntityLighting();
    float quadPositions[12] = {};
    // Exactly four points (bottom-left, bottom-right, top-left, top-right) replace the
    // rectangle; any other count is ignored.
    std::vector<b2Vec2> corners;
    gl3Component::drawQuad quad;

protected:
    // texture must not be null: create checks it.
    renderBasicTextureEntity(baseBody* owner, shaderProgram* program, textureObject* texture);

private:
    b2Vec2 centre() const;
    float angle() const;

    textureObject* texture = nullptr;
};
