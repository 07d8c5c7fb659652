/*
 * Places the sprites of the rotate, scale and move gizmos and tells which handle a point falls on.
 * Constructors bind property names to float fields, and each update first runs those bindings,
 * then derives sizes from the fields, then positions from the sizes. Picks read the sprites as the
 * last update left them, so a pick made before a new layout answers for the old one. The sprites
 * also sit in one shared list, through which visibility, draw order and removal are applied to
 * them together.
 */
#include "render/components/axis_handles.h"

#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// A null sprite counts as a miss. The ring tests in the pickHandle methods rely on this: the &&
// after the call keeps them from reading ring->position when no ring was added.
bool hits(renderBasicTextureEntity* sprite, float x, float y)
{
    return sprite && sprite->hitTest(b2Vec2(x, y));
}

} // namespace

axisHandleComponent::axisHandleComponent(const std::string& name, basicGame* game)
    : directibleGameProcessInterface(name), game(game)
{
    const std::pair<const char*, float axisHandleComponent::*> bound[] = {
        {"width", &axisHandleComponent::width}, {"height", &axisHandleComponent::height},
        {"posX", &axisHandleComponent::posX},   {"posY", &axisHandleComponent::posY},
        {"alpha", &axisHandleComponent::alpha}, {"angle", &axisHandleComponent::angle}};
    // The init capture makes a plain copy of the member pointer, since C++17 does not let a lambda
    // capture a structured binding by name. The setter also holds this, so it is valid only while
    // the component lives at the same address.
    for (const auto& [property, field] : bound)
        propertySetters[property] = [this, field = field](basicInterpolator* curve) { this->*field = curveValue(curve); };
}

axisHandleComponent::~axisHandleComponent()
{
    // Marked rather than deleted, because the render manager owns the entities and still has them
    // in its draw list.
    for (renderBasicEntity* entity : entities)
        entity->removeMark = true;
}

renderBasicTextureEntity* axisHandleComponent::addSprite(const std::string& image)
{
    renderBasicTextureEntity* sprite = game->makeSprite(image, 0.2f);
    // Null is never listed, so the loops over entities need no check; the caller still gets the
    // null and has to test its own pointer.
    if (sprite) entities.push_back(sprite);
    return sprite;
}

void axisHandleComponent::setVisible(bool flag)
{
    directibleGameProcessInterface::setVisible(flag);
    for (renderBasicEntity* entity : entities)
        entity->visible = flag;
}

void axisHandleComponent::setDrawOnTop(bool onTop)
{
    renderManager* renderer = game->getRenderer();
    // Entities move one at a time, so those sent to the tail keep the order they have in this
    // list, the last one ending on top.
    for (renderBasicEntity* entity : entities)
        if (onTop)
            renderer->moveEntityToListTail(entity);
        else
            renderer->moveEntityToListHead(entity);
}

void axisHandleComponent::updateProperties()
{
    // The curves must run first: they write posX and posY, and copying earlier would place the
    // gizmo by the previous frame's values.
    directibleGameProcessInterface::update();
    position = b2Vec2(posX, posY);
}

float axisHandleComponent::clampedAlpha() const
{
    // The bound curve may leave the range, so 1.4 gives 1 and -0.2 gives 0. The field starts at 0,
    // which keeps a gizmo transparent until an alpha is written.
    return std::clamp(alpha, 0.0f, 1.0f);
}

// ---- Rotate ----

void simpleAxisRotateComponent::registerLuaClass(lua_State* state)
{
    registerLuaWrapClass(state, "simpleAxisRotateComponent");
}

simpleAxisRotateComponent::simpleAxisRotateComponent(const std::string& name, const std::string& ringImage,
                                                     basicGame* game)
    : axisHandleComponent(name, game)
{
    ringEntity = addSprite(ringImage);
}

void simpleAxisRotateComponent::update()
{
    updateProperties();
    if (!ringEntity) return;
    // The offset is added to both sides: a 10 by 10 ring with an offset of 2 is laid out 12 by 12.
    ringEntity->size = b2Vec2(width + handleOffset, height + handleOffset);
    ringEntity->position = getWorldPosition();
    ringEntity->rotation = angle;
    ringEntity->opacity = clampedAlpha();
}

bool simpleAxisRotateComponent::hitTestRing(float x, float y)
{
    // Relies on the sprite's own hit test with no distance check, unlike the ring band in the
    // pickHandle methods.
    return hits(ringEntity, x, y);
}

// ---- Scale ----

void simpleAxisScaleComponent::registerLuaClass(lua_State* state)
{
    registerLuaWrapClass(state, "simpleAxisScaleComponent");
}

simpleAxisScaleComponent::simpleAxisScaleComponent(const std::string& name, const std::string& barYImage,
                                                   const std::string& barXImage, const std::string& knobImage,
                                                   basicGame* game)
    : axisHandleComponent(name, game)
{
    // Sprites are appended to the draw list as they are made, so this order puts the knobs over
    // the bars.
    barY = addSprite(barYImage);
    barX = addSprite(barXImage);
    knobCentre = addSprite(knobImage);
    knobY = addSprite(knobImage);
    knobX = addSprite(knobImage);
}

void simpleAxisScaleComponent::addRing(const std::string& image)
{
    // The new ring lands at the tail, above everything made before it. Moving it below barY, the
    // first sprite made, takes it under the whole gizmo.
    ring = addSprite(image);
    // Drawn under the bars.
    if (ring && barY) game->getRenderer()->reorderEntity(ring, barY, true);
}

void simpleAxisScaleComponent::setHandleOffset(int kind, float value)
{
    // The kinds match what pickHandle returns, except that the ring's 4 does nothing here and goes
    // through setBarExtension.
    if (kind == 1) offsetY = value;
    if (kind == 2) offsetX = value;
    if (kind == 3) offsetCentre = value;
}

void simpleAxisScaleComponent::setBarExtension(int kind, float value)
{
    if (kind == 1) extendY = value;
    if (kind == 2) extendX = value;
    // This is the same field that kind 3 of setHandleOffset writes, and update adds it to both the
    // ring and the centre knob. resetHandleOffsets clears it; resetBarExtensions does not.
    if (kind == 4) offsetCentre = value;
}

void simpleAxisScaleComponent::update()
{
    updateProperties();
    // The layout below needs all five sprites and is skipped as a whole if one is missing. The
    // ring is optional and tested separately.
    if (!barY || !barX || !knobCentre || !knobY || !knobX) return;
    const float w = width, h = height, ks = knobScale, bs = barScale;
    // Thickness takes the full offset, length a tenth of it plus the extension. With width and
    // height 10, barScale 0.3, offsetY 1 and extendY 2 the bar is 4 thick and 12.1 long.
    barY->size = b2Vec2(bs * w + offsetY, h + 0.1f * offsetY + extendY);
    // Length comes from height here too, so both bars are equally long when their offsets and
    // extensions match.
    barX->size = b2Vec2(h + 0.1f * offsetX + extendX, bs * w + offsetX);
    knobCentre->size = b2Vec2(ks * w + offsetCentre, ks * h + offsetCentre);
    knobY->size = b2Vec2(ks * w + offsetY, ks * h + offsetY);
    knobX->size = b2Vec2(ks * w + offsetX, ks * h + offsetX);
    const b2Vec2 p = getWorldPosition();
    knobCentre->position = p;
    // Half the length up puts the bar's lower end on the centre, and the same step again puts the
    // knob on its far end: a bar 12.1 long sits at 6.05 and its knob at 12.1. The sizes must
    // already be set.
    barY->position = p + b2Vec2(0.0f, barY->size.y / 2.0f);
    knobY->position = barY->position + b2Vec2(0.0f, barY->size.y / 2.0f);
    barX->position = p + b2Vec2(barX->size.x / 2.0f, 0.0f);
    knobX->position = barX->position + b2Vec2(barX->size.x / 2.0f, 0.0f);
    if (ring) {
        ring->size = b2Vec2(8.0f * ks * w + offsetCentre, 8.0f * ks * h + offsetCentre);
        ring->position = p;
        ring->rotation = angle;
    }
    // The cast holds because this class fills the list through addSprite alone. An entity of
    // another type added here would break it.
    for (renderBasicEntity* entity : entities)
        static_cast<renderBasicTextureEntity*>(entity)->opacity = clampedAlpha();
}

int simpleAxisScaleComponent::pickHandle(float x, float y)
{
    // Later tests overwrite earlier ones, so the ring's band beats the centre, which beats the
    // knobs. The bars themselves are not pickable.
    int picked = hits(knobY, x, y) ? 1 : hits(knobX, x, y) ? 2 : -1;
    if (hits(knobCentre, x, y)) picked = 3;
    // Only the outer fifth of the radius counts: a ring 28 wide answers from 11.2 outwards, and
    // nearer points keep the earlier result.
    if (hits(ring, x, y) && std::hypot(x - ring->position.x, y - ring->position.y) >= 0.8f * ring->size.x / 2.0f)
        picked = 4;
    return picked;
}

// ---- Move ----

void simpleAxisMoveComponent::registerLuaClass(lua_State* state)
{
    registerLuaWrapClass(state, "simpleAxisMoveComponent");
}

simpleAxisMoveComponent::simpleAxisMoveComponent(const std::string& name, const std::string& arrowYImage,
                                                 const std::string& arrowXImage,
                                                 const std::string& centreImage, basicGame* game)
    : axisHandleComponent(name, game)
{
    arrowY = addSprite(arrowYImage);
    arrowX = addSprite(arrowXImage);
    knobCentre = addSprite(centreImage);
}

void simpleAxisMoveComponent::addRing(const std::string& image)
{
    ring = addSprite(image);
    if (ring && arrowY) game->getRenderer()->reorderEntity(ring, arrowY, true);
}

void simpleAxisMoveComponent::setHandleOffset(int kind, float value)
{
    if (kind == 1) offsetY = value;
    if (kind == 2) offsetX = value;
    // The ring has no offset of its own; update sizes it with the centre's, so dragging either one
    // enlarges both.
    if (kind == 3 || kind == 4) offsetCentre = value;
}

void simpleAxisMoveComponent::update()
{
    updateProperties();
    if (!arrowY || !arrowX || !knobCentre) return;
    const float w = width, h = height, ks = knobScale, bs = barScale;
    // Unlike the scale gizmo's bars, an arrow takes the full offset in its length as well: with
    // width and height 10, barScale 0.3 and offsetY 1 it is 4 by 7.
    arrowY->size = b2Vec2(bs * w + offsetY, 0.6f * h + offsetY);
    arrowX->size = b2Vec2(0.6f * h + offsetX, bs * w + offsetX);
    knobCentre->size = b2Vec2(ks * w + offsetCentre, ks * h + offsetCentre);
    const b2Vec2 p = getWorldPosition();
    knobCentre->position = p;
    // Each arrow sits its own thickness away from the centre.
    arrowY->position = p + b2Vec2(0.0f, arrowY->size.x);
    // This arrow lies on its side, so its thickness is size.y. At width and height 10 with
    // barScale 0.3 it is 6 long and 3 thick, so centring it 3 away makes it start exactly at the
    // gizmo's centre.
    arrowX->position = p + b2Vec2(arrowX->size.y, 0.0f);
    if (ring) {
        ring->size = b2Vec2(6.0f * ks * w + offsetCentre, 6.0f * ks * h + offsetCentre);
        ring->position = p;
        ring->rotation = angle;
    }
    // Sprites are named one by one instead of walking entities, because the derived class puts a
    // triangle mesh in that list, which is no texture entity.
    for (renderBasicTextureEntity* sprite : {arrowY, arrowX, knobCentre, ring})
        if (sprite) sprite->opacity = clampedAlpha();
}

int simpleAxisMoveComponent::pickHandle(float x, float y)
{
    int picked = hits(arrowY, x, y) ? 1 : hits(arrowX, x, y) ? 2 : -1;
    if (hits(knobCentre, x, y)) picked = 3;
    if (hits(ring, x, y)) {
        const float r = ring->size.x / 2.0f, d = std::hypot(x - ring->position.x, y - ring->position.y);
        // The outer limit drops the corners of the ring's square. For a ring 30 wide the band runs
        // from 12 to 15, so a point 14 right and 14 up, about 19.8 away, is not on it.
        if (d >= 0.8f * r && d <= r) picked = 4;
    }
    return picked;
}

// ---- Move and scale ----

const std::array<glm::vec2, 9> simpleAxisMoveScaleComponent::circleTemplate = {
    glm::vec2(-1, 1), glm::vec2(0, 1),   glm::vec2(1, 1),  glm::vec2(-1, 0), glm::vec2(0, 0),
    glm::vec2(1, 0),  glm::vec2(-1, -1), glm::vec2(0, -1), glm::vec2(1, -1)};

simpleAxisMoveScaleComponent::simpleAxisMoveScaleComponent(const std::string& name,
                                                           const std::string& arrowYImage,
                                                           const std::string& arrowXImage,
                                                           const std::string& centreImage,
                                                           const std::string& circleImage, basicGame* game)
    : simpleAxisMoveComponent(name, arrowYImage, arrowXImage, centreImage, game)
{
    if (textureObject* texture = game->getGameTexture(circleImage)) {
        circleMesh = new renderGeneralTrianglesEntity(game->getPlainProgram(), texture);
        circleMesh->resize(9, 8);
        // Indices into the three by three grid of circleTemplate, two triangles to a cell and all
        // counter-clockwise. The top left cell has corners 0, 1, 3 and 4 and gives the first two.
        const unsigned triangles[8][3] = {{0, 3, 4}, {4, 1, 0}, {1, 4, 5}, {5, 2, 1},
                                          {3, 6, 7}, {7, 4, 3}, {4, 7, 8}, {8, 5, 4}};
        for (int t = 0; t < 8; ++t)
            circleMesh->setTriangle(t, triangles[t][0], triangles[t][1], triangles[t][2]);
        for (int i = 0; i < 9; ++i) {
            const glm::vec2 p = circleTemplate[size_t(i)];
            // Maps the grid's -1 to 1 onto texture coordinates 0 to 1, so the middle point gets
            // 0.5, 0.5. Later updates move just the positions, which is what stretches the
            // picture.
            circleMesh->setPoint(i, p.x, p.y, 0.5f * p.x + 0.5f, 0.5f * p.y + 0.5f);
        }
        // The mesh does not come from addSprite, so its tag, its place in the draw list and its
        // entry in entities are set by hand.
        circleMesh->tag = 2;
        game->getRenderer()->addEntity(circleMesh);
        if (arrowY) game->getRenderer()->reorderEntity(circleMesh, arrowY, true);
        // At the front of the list, so that setDrawOnTop moves the circle to the tail before the
        // arrows and leaves it beneath them.
        entities.insert(entities.begin(), circleMesh);
    }
    groundEntity = addSprite(circleImage);
    if (groundEntity) {
        groundEntity->size = b2Vec2(300.0f, 0.2f);
        groundEntity->visible = false;
    }
    const std::pair<const char*, float simpleAxisMoveScaleComponent::*> bound[] = {
        {"circle_width", &simpleAxisMoveScaleComponent::circleWidth},
        {"circle_height", &simpleAxisMoveScaleComponent::circleHeight},
        {"circle_scale_left", &simpleAxisMoveScaleComponent::circleScaleLeft},
        {"circle_scale_right", &simpleAxisMoveScaleComponent::circleScaleRight},
        {"circle_scale_top", &simpleAxisMoveScaleComponent::circleScaleTop},
        {"circle_scale_bottom", &simpleAxisMoveScaleComponent::circleScaleBottom},
        {"ground_y", &simpleAxisMoveScaleComponent::groundY}};
    for (const auto& [property, field] : bound)
        propertySetters[property] = [this, field = field](basicInterpolator* curve) { this->*field = curveValue(curve); };
}

void simpleAxisMoveScaleComponent::setVisible(bool flag)
{
    // The base call switches on all listed entities, the ground line among them, so the ground's
    // own state has to be set afterwards.
    simpleAxisMoveComponent::setVisible(flag);
    // The ground line shows only while asked for.
    if (groundEntity) groundEntity->visible = flag && showGround;
}

void simpleAxisMoveScaleComponent::update()
{
    // Must come first, as it refreshes the circle fields and the position used below. It does so
    // even when a missing arrow makes it return early.
    simpleAxisMoveComponent::update();
    const b2Vec2 p = getWorldPosition();
    if (circleMesh) {
        for (int i = 0; i < 9; ++i) {
            const glm::vec2 t = circleTemplate[size_t(i)];
            // Each side stretches on its own. With the centre at x 5, circleWidth 2, left scale
            // 0.5 and right scale 1.5, the left points go to 4 and the right ones to 8. Middle
            // points have a zero coordinate, so the scale picked for them has no effect.
            const float sx = t.x < 0.0f ? circleScaleLeft : circleScaleRight;
            const float sy = t.y < 0.0f ? circleScaleBottom : circleScaleTop;
            circleMesh->setPointXY(i, p.x + sx * circleWidth * t.x, p.y + sy * circleHeight * t.y);
        }
    }
    if (groundEntity) {
        // setShowGround stores just a flag, and this line is what makes it take effect. The ground
        // line stays centred on x 0 and does not follow the gizmo.
        groundEntity->visible = visible && showGround;
        groundEntity->position = b2Vec2(0.0f, groundY);
    }
}
