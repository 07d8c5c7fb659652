/*
 * Builds a body out of circles and checks the box computed from them, the hit tests against box or
 * circles, and the setters that reach each circle. One body runs through the whole second test, so
 * order matters: the hit cases rely on the bounds computed just before them, and the last checks
 * on switches still in their initial state.
 */
#include <gtest/gtest.h>

#include "scene/collision_package.h"

namespace {

collisionPackageData circle(b2Vec2 centre, float radius, collisionPackageInterface* owner)
{
    return collisionPackageData(centre, b2Vec2(0, 0), owner, 0, nullptr, radius, 100.0f, 0.1f, 5000.0f);
}

} // namespace

TEST(CollisionPackages, IdsCountFromTheProcessCounter)
{
    collisionPackageInterface first, second;
    EXPECT_GE(first.id, 0);
    // Only the difference is fixed, since other tests in the same process may already have taken
    // ids.
    EXPECT_EQ(second.id, first.id + 1);
}

TEST(CollisionPackages, BoundsAndHitTests)
{
    collisionPackageInterface body;
    body.boundsLower = b2Vec2(-7, -7);
    body.boundsUpper = b2Vec2(7, 7);
    body.computeBounds();
    EXPECT_EQ(body.boundsLower.x, -7.0f) << "no circles: the bounds stay";

    body.packages.push_back(circle(b2Vec2(0, 0), 1.0f, &body));
    body.packages.push_back(circle(b2Vec2(10, 0), 1.0f, &body));
    body.computeBounds();
    // The old box of -7 to 7 is replaced, not widened: min(0 - 1, 10 - 1) = -1 and max(0 + 1, 10 +
    // 1) = 11.
    EXPECT_EQ(body.boundsLower.x, -1.0f);
    EXPECT_EQ(body.boundsLower.y, -1.0f);
    EXPECT_EQ(body.boundsUpper.x, 11.0f);
    EXPECT_EQ(body.boundsUpper.y, 1.0f);

    struct Case {
        b2Vec2 point;
        bool boxOnly;
        float radius;
        bool hits;
    };
    // Mere contact counts as a hit: from (5, 0) each centre is 5 away, which equals 4 + 1.
    const Case cases[] = {
        {b2Vec2(5, 0), true, 0.5f, true},    // inside the box, between the circles
        {b2Vec2(5, 0), false, 0.5f, false},  // but touching neither circle
        {b2Vec2(5, 0), false, 4.0f, true},   // touching both
        {b2Vec2(11.5f, 0), false, 0.5f, true}, // touching the second's edge
        {b2Vec2(5, 3), true, 1.0f, false},   // above the box
    };
    for (const Case& c : cases)
        EXPECT_EQ(body.hitsCircle(c.point, c.boxOnly, c.radius), c.hits)
            << c.point.x << "," << c.point.y << " r " << c.radius << " boxOnly " << c.boxOnly;

    body.setAllStiffness(7.0f);
    body.setAllVelocityRetention(0.5f);
    body.setAllUpwardOnly(true);
    body.packages[1].hit = true;
    body.updateCollisionPackages();
    for (const collisionPackageData& p : body.packages) {
        EXPECT_EQ(p.stiffness, 7.0f);
        EXPECT_EQ(p.velocityRetention, 0.5f);
        EXPECT_TRUE(p.upwardOnly);
        EXPECT_FALSE(p.hit);
    }
    EXPECT_FALSE(body.packagesEnabled);
    int data = 0;
    body.setCollisionData(&data);
    EXPECT_TRUE(body.packagesEnabled);
    EXPECT_TRUE(body.responsive);
    EXPECT_EQ(body.userData, &data);
}
