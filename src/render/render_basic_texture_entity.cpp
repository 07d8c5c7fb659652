/*
 * Places, picks and draws a textured rectangle. Its centre and angle come from a followed body if
 * there is one, otherwise from its own position and rotation, and both the drawn corners and the
 * picking tests go through those two values. Four explicit corners replace the computed ones for
 * drawing. Picking works the other way round from drawing: it turns the point back into the
 * sprite's frame and compares it there with the unrotated size.
 */
#include "render/render_basic_texture_entity.h"

#include "platform/assertion.h"
#include "platform/report.h"
#include "render/render_manager.h"
#include "scene/base_body.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

std::unique_ptr<renderBasicTextureEntity> renderBasicTextureEntity::create(baseBody* owner, shaderProgram* program,
                                                                           textureObject* texture)
{
    if (!texture) {
        tvk::report()
            << "renderBasicTextureEntity::create() - ERROR! No texture given; the sprite is not made.";
        return nullptr;
    }
    // The constructor is protected, so make_unique could not reach it.
    return std::unique_ptr<renderBasicTextureEntity>(new renderBasicTextureEntity(owner, program, texture));
}

renderBasicTextureEntity::renderBasicTextureEntity(baseBody* owner, shaderProgram* program, textureObject* texture)
    : renderBasicEntity(owner), program(program), texture(texture)
{
    TVK_ASSERT(texture != nullptr, "a texture entity needs its texture");
    name = "BasicTexture";
    // Only a dynamic body is followed. Its size is copied once here, while centre and angle are
    // read afresh at each use.
    if (owner && owner->getBodyType() == baseBody::dynamicKind) {
        dynamicBody = owner;
        size = b2Vec2(owner->getWidth(), owner->getHeight());
    }
}

void renderBasicTextureEntity::setColor(float r, float g, float b)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

void renderBasicTextureEntity::setAsLine(const b2Vec2& p, const b2Vec2& q, float thickness)
{
    const b2Vec2 d = q - p;
    const float length = d.Length();
    position = 0.5f * (p + q);
    // With p and q equal there is no direction, so the angle is 0 and the length 0. From (0, 0) to
    // (3, 4) the length is 5, the centre (1.5, 2) and the angle atan2(0.8, 0.6), about 53 degrees.
    rotation = length > 0.0f ? std::atan2(d.y / length, d.x / length) : 0.0f;
    size = b2Vec2(length, thickness);
}

void renderBasicTextureEntity::getBounds(b2Vec2& min, b2Vec2& max) const
{
    min = position - 0.5f * size;
    max = position + 0.5f * size;
}

// A followed body wins over position, so setting position, or calling setAsLine, does not move
// such a sprite.
b2Vec2 renderBasicTextureEntity::centre() const { return dynamicBody ? dynamicBody->getCentre() : position; }

float renderBasicTextureEntity::angle() const { return dynamicBody ? dynamicBody->getAngle() : rotation; }

const float* renderBasicTextureEntity::computeQuad()
{
    if (corners.size() == 4) {
        for (int i = 0; i < 4; ++i) {
            quadPositions[i * 3] = corners[std::size_t(i)].x;
            quadPositions[i * 3 + 1] = corners[std::size_t(i)].y;
            quadPositions[i * 3 + 2] = 0.0f;
        }
        return quadPositions;
    }
    const b2Vec2 c = centre();
    const float a = angle(), cosA = std::cos(a), sinA = std::sin(a);
    const float hw = size.x / 2.0f, hh = size.y / 2.0f;
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    for (int i = 0; i < 4; ++i) {
        const float x = local[i][0], y = local[i][1];
        // Rotation about the centre, then the shift. A 20 × 10 sprite turned 90 degrees takes its
        // corner (-10, -5) to (5, -10) before c is added.
        quadPositions[i * 3] = x * cosA - y * sinA + c.x;
        quadPositions[i * 3 + 1] = x * sinA + y * cosA + c.y;
        quadPositions[i * 3 + 2] = 0.0f;
    }
    // The result points into the entity and is overwritten by the next call.
    return quadPositions;
}

b2Vec2 renderBasicTextureEntity::toLocal(const b2Vec2& point) const
{
    const b2Vec2 d = point - centre();
    // The negated angle undoes the rotation in computeQuad; the centre has to be subtracted first,
    // since that was added last.
    const float a = -angle(), cosA = std::cos(a), sinA = std::sin(a);
    return b2Vec2(d.x * cosA - d.y * sinA, d.x * sinA + d.y * cosA);
}

bool renderBasicTextureEntity::hitTest(const b2Vec2& point)
{
    const b2Vec2 l = toLocal(point);
    // A size of 20 with a margin of 0.2 reaches 14 units from the centre instead of 10.
    const float reachX = size.x * (0.5f + hitMargin), reachY = size.y * (0.5f + hitMargin);
    return -reachX <= l.x && l.x <= reachX && -reachY <= l.y && l.y <= reachY;
}

bool renderBasicTextureEntity::hitTestAlpha(const b2Vec2& point, const unsigned char* pixels, int imageWidth,
                                            int imageHeight, int threshold, int radius) const
{
    if (!pixels || imageWidth <= 0 || imageHeight <= 0 || radius < 0)
        return false;
    const b2Vec2 l = toLocal(point);
    const float u = (l.x + size.x / 2.0f) / size.x, v = (l.y + size.y / 2.0f) / size.y;
    // Written as a negated test so that NaN fails too: a sprite of zero width gives 0 / 0 at its
    // centre.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    // Scaling by width - 1 keeps u = 1 on the last column. In a picture 64 wide, u = 0.5 gives
    // 31.5 and so column 31.
    const int column = int(std::floor(u * float(imageWidth - 1)));
    const int row = int(std::floor(v * float(imageHeight - 1)));
    // Searches a square, not a circle: radius 1 looks at up to 9 texels, leaving out those beyond
    // the picture's edge.
    for (int dy = -radius; dy <= radius; ++dy) {
        const int y = row + dy;
        if (y < 0 || y >= imageHeight)
            continue;
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = column + dx;
            if (x < 0 || x >= imageWidth)
                continue;
            // Alpha is the fourth byte of a texel: at width 64, column 2 of row 1 is texel 66, its
            // alpha byte 267. The test is strict, so threshold 0 accepts any alpha that is not
            // zero.
            if (pixels[(std::size_t(y) * std::size_t(imageWidth) + std::size_t(x)) * 4 + 3] > threshold)
                return true;
        }
    }
    return false;
}

void renderBasicTextureEntity::draw()
{
    // Needs a manager. It is set ahead of the opacity test, so a fully faded sprite's quad has its
    // resources as well.
    quad.resources = manager->resources.get();
    if (opacity <= 0.0f)
        return;
    if (noBlend)
        glDisable(GL_BLEND);
    // Lighting needs the switch, the program and the normal map together; if one is missing the
    // sprite is drawn plain. The ambient and specular maps are not required for this choice.
    const bool lit = lighting.lightingEnabled && lighting.normalProgram && lighting.normalTexture;
    if (lit) {
        // The lit path passes true where the plain one passes linearFiltering, so that switch has
        // no effect on a lit sprite.
        quad.setProgramAndTextures(lighting.normalProgram, texture, lighting.normalTexture, lighting.ambientTexture,
                                   lighting.specularTexture, true);
        quad.drawLit(mvpMatrix, computeQuad(), lighting, color[0], color[1], color[2], opacity);
    } else {
        quad.setProgramAndTextures(program, texture, nullptr, nullptr, nullptr, linearFiltering);
        quad.draw(mvpMatrix, computeQuad(), color[0], color[1], color[2], opacity);
    }
    // Turns blending on without asking what it was before; drawing here assumes that on is the
    // normal state.
    if (noBlend)
        glEnable(GL_BLEND);
}

int renderBasicTextureEntity::getObjectType() { return owner ? owner->getBodyType() : 7; }
