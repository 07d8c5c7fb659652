/*
 * Places a weapon on its body and resolves what it aims at, falling back to neutral values where
 * the body or target is missing. The virtual methods do nothing or return zeros until a subclass
 * overrides them.
 */
#include "scene/game_weapons.h"

#include "scene/base_body.h"
#include "scene/body_manager.h"

void baseWeapon::update() {}

b2Vec2 baseWeapon::getAimVector()
{
    return b2Vec2(0.0f, 0.0f);
}

b2Vec2 baseWeapon::getDirection()
{
    return b2Vec2(0.0f, 0.0f);
}

int baseWeapon::getWeaponType()
{
    return 0;
}

void baseWeapon::touchEvent(int, const b2Vec2&) {}

b2Vec2 baseWeapon::getMountPosition() const
{
    // The offset is added along the scene's axes; it doesn't turn with the body.
    return (ownerBody ? ownerBody->getCentre() : b2Vec2(0.0f, 0.0f)) + mountOffset;
}

float baseWeapon::getMountAngle() const
{
    return (ownerBody ? ownerBody->getAngle() : 0.0f) + angleOffset;
}

b2Vec2 baseWeapon::getAimPoint() const
{
    if (target) {
        const float scale = ownerBody && ownerBody->manager ? ownerBody->manager->worldScale : 1.0f;
        return b2Vec2(target->point.x * scale, target->point.y * scale);
    }
    return ownerBody ? ownerBody->getCentre() : b2Vec2(0.0f, 0.0f);
}

float baseWeapon::getTargetValue() const
{
    return target ? target->value : 0.0f;
}
