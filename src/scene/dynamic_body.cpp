/*
 * Builds one box or circle in the physics world from sizes kept in scene units, and lays a row of
 * collision circles along it. The body must be in a manager before createSimulationBody runs, as
 * the world and its scale come from there. The circles are made at the origin and get their real
 * place from updateCollisionPackages, which follows the simulation body.
 */
#include "scene/dynamic_body.h"

#include "foundation/vector_util.h"
#include "platform/report.h"
#include "scene/b2_glm.h"
#include "scene/body_manager.h"

#include <box2d/b2_body.h>

#include <cmath>

basicDynamicBody::basicDynamicBody(int32_t group, bool collideAll, const b2Vec2& position, float angle, float width,
                                   float height, float friction, float restitution, float angularDamping,
                                   float linearDamping)
    : baseBody(group, collideAll, position, angle), angularDamping(angularDamping), linearDamping(linearDamping),
      friction(friction), restitution(restitution), width(width), height(height)
{
}

void basicDynamicBody::createSimulationBody(float mass, float inertia)
{
    if (!manager || !world) {
        tvk::report() << "basicDynamicBody::createSimulationBody() - ERROR! Body is not in a body manager!";
        return;
    }
    if (shapeKind != boxShape && shapeKind != circleShape) {
        tvk::report() << "basicDynamicBody::createSimulationBody() - ERROR! Invalid body type!";
        return;
    }
    b2Vec2 p = position.IsValid() ? position : b2Vec2(0.0f, 0.0f);
    b2Vec2 size(width, height);
    // Only the local copies are scaled, so width and height stay in scene units: at a worldScale
    // of 100 a width of 50 becomes 0.5.
    if (useWorldScale) {
        p *= 1.0f / manager->worldScale;
        size *= 1.0f / manager->worldScale;
    }
    bodyUserData* record = newSimBodyRecord();
    if (shapeKind == boxShape)
        simBody = makeBoxSimBody(world, record, p, angle, angularDamping, linearDamping, friction, restitution, mass,
                                 inertia, size.x, size.y);
    else
        simBody = makeCircleSimBody(world, record, p, angle, angularDamping, linearDamping, friction, restitution,
                                    mass, inertia, (size.x + size.y) / 4.0f);
    addSimBody(simBody, b2Vec2(width, height));
}

void basicDynamicBody::buildCollisionPackages(int32_t count, void* data, float radiusScale, float stiffness)
{
    // A width of 100 with 4 circles gives a radius of 12.5. The spacing uses this unscaled value,
    // so radiusScale makes circles overlap or part without moving them.
    packageRadius = width / float(count) * 0.5f;
    packageCount = count;
    packageColumns = 1;
    for (int32_t i = 0; i < count; ++i)
        packages.emplace_back(b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f), this, 0, data, packageRadius * radiusScale,
                              stiffness, 0.1f, 5000.0f);
    setCollisionData(data);
}

void basicDynamicBody::updateCollisionPackages()
{
    if (packageCount > 0 && simBody) {
        // Position and velocity are scaled before use because the offsets below are in the units
        // of width.
        const float s = simScale();
        const b2Vec2 c = s * simBody->GetPosition();
        const b2Vec2 v = s * simBody->GetLinearVelocity();
        const float a = simBody->GetAngle();
        for (int32_t j = 0; j < packageCount && j < int32_t(packages.size()); ++j) {
            collisionPackageData& package = packages[size_t(j)];
            // The centres are spread evenly about the body's middle: width 100 and 4 circles give
            // -37.5, -12.5, 12.5 and 37.5, then turned with the body.
            const glm::vec2 offset(-width / 2.0f + packageRadius + float(j) * 2.0f * packageRadius, 0.0f);
            package.centre = c + toB2(VectorUtil::rotateVec2(offset, a));
            package.velocity = v;
            if (j > 0 && j < packageCount - 1) {
                package.directional = true;
                package.angle = a;
            }
        }
    }
    baseBody::updateCollisionPackages();
}

basicStaticBody::basicStaticBody(int32_t group, bool collideAll, const b2Vec2& position, float angle, float width,
                                 float height, float friction, float restitution)
    : basicDynamicBody(group, collideAll, position, angle, width, height, friction, restitution, 0.0f, 0.0f)
{
}

void basicStaticBody::createSimulationBody()
{
    basicDynamicBody::createSimulationBody(0.0f, 0.0f);
}
