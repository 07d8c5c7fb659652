/*
 * Holds the circles a body carries and the tests and settings that work on them. Before a pass the
 * circles are refreshed, then computeBounds wraps them in one box, which later serves as the cheap
 * first test ahead of the circle by circle one. The box is stored, not derived on demand, so it
 * must be recomputed after circles move or change radius.
 */
#include "scene/collision_package.h"

#include "foundation/vector_util.h"
#include "scene/b2_glm.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int32_t> packageInterfaceCounter{0};
} // namespace

collisionPackageData::collisionPackageData(const b2Vec2& centre, const b2Vec2& velocity,
                                           collisionPackageInterface* owner, uint64_t tag, void* userData,
                                           float radius, float stiffness, float velocityRetention, float maxForce)
    : centre(centre), velocity(velocity), radius(radius), stiffness(stiffness),
      velocityRetention(velocityRetention), maxForce(maxForce), owner(owner), tag(tag), userData(userData)
{
}

b2Vec2 collisionPackageData::axis() const
{
    // At angle 0 the axis is (0, 1) itself.
    return toB2(VectorUtil::rotateVec2(glm::vec2(0.0f, 1.0f), angle));
}

// The counter is shared by all interfaces and ids are separate from the numbers a body manager
// gives.
collisionPackageInterface::collisionPackageInterface() : id(packageInterfaceCounter++) {}

void collisionPackageInterface::setCollisionData(void* data)
{
    responsive = true;
    packagesEnabled = true;
    userData = data;
}

void collisionPackageInterface::updateCollisionPackages()
{
    for (collisionPackageData& package : packages)
        package.hit = false;
}

void collisionPackageInterface::computeBounds()
{
    if (packages.empty()) return;
    // The box starts from the first circle rather than from zero, which would wrongly pull the
    // origin in. Circles at x 10 and 20 with radii 2 and 3 give a box from 8 to 23.
    const b2Vec2 r0(packages[0].radius, packages[0].radius);
    boundsLower = packages[0].centre - r0;
    boundsUpper = packages[0].centre + r0;
    for (const collisionPackageData& package : packages) {
        const b2Vec2 r(package.radius, package.radius);
        boundsLower = b2Min(boundsLower, package.centre - r);
        boundsUpper = b2Max(boundsUpper, package.centre + r);
    }
}

bool collisionPackageInterface::hitsCircle(const b2Vec2& point, bool boxOnly, float radius) const
{
    const glm::vec2 p = toGlm(point);
    // Uses the bounds of the last computeBounds call; a circle outside that box is rejected
    // without looking at the packages.
    if (!VectorUtil::boxesOverlap(p - glm::vec2(radius), p + glm::vec2(radius), toGlm(boundsLower),
                                  toGlm(boundsUpper)))
        return false;
    if (boxOnly) return true;
    return std::any_of(packages.begin(), packages.end(), [&](const collisionPackageData& package) {
        return VectorUtil::circlesOverlap(p, radius, toGlm(package.centre), package.radius);
    });
}

void collisionPackageInterface::setAllStiffness(float value)
{
    // Reaches only the circles present now; ones added later keep the value given to their
    // constructor.
    for (collisionPackageData& package : packages)
        package.stiffness = value;
}

void collisionPackageInterface::setAllVelocityRetention(float value)
{
    for (collisionPackageData& package : packages)
        package.velocityRetention = value;
}

void collisionPackageInterface::setAllUpwardOnly(bool value)
{
    for (collisionPackageData& package : packages)
        package.upwardOnly = value;
}
