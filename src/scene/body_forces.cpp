/*
 * Implements simple force fields that are asked for a force at a point, and the list that owns and
 * updates them.
 */
#include "scene/body_forces.h"

#include "foundation/vector_util.h"
#include "scene/b2_glm.h"

void basicForce::update(float) {}

void basicForce::setPosition(const b2Vec2& p)
{
    position = p;
}

b2Vec2 constantForce::getForce(const b2Vec2&)
{
    return force;
}

b2Vec2 pointAttractionForce::getForce(const b2Vec2& at)
{
    // position - at points from the asked point to the source, so positive strength attracts, with
    // no falloff over distance.
    return strength * toB2(VectorUtil::normalizeVec2(toGlm(position - at)));
}

void forceManager::addForce(basicForce* force)
{
    forces.emplace_back(force);
}

void forceManager::update(float dt)
{
    for (const auto& force : forces)
        force->update(dt);
}
