// The collision rules and the simulation-body functions against real rigid-body worlds.
#include <gtest/gtest.h>

#include "body_test_support.h"
#include "support/report_capture.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <limits>

using tvk::test::addMade;
using tvk::test::countingBody;
using tvk::test::engineSetManager;

// Two 10-wide boxes stand 8 apart, so they overlap by 2, and the world is updated once. A pair
// that may touch hears of contacts and is pushed apart; a pair that may not stays exactly in
// place. Each case builds its own manager, so no body or velocity carries over.
TEST(BodyWorld, CollisionRules)
{
    enum class rule { none, aCollideAll, bCollideAll, aNoCollide, bNoCollide, aCollideWithNone, aCollideWithB,
                      aCollideWithOther, aDying, contactsOff };
    struct Case {
        const char* what;
        int groupA, groupB;
        rule r;
        bool touch;
    };
    // Without a rule the groups decide: equal groups pass through each other, different groups
    // touch. The collide-all rows therefore use equal groups and expect a touch, and the refusing
    // rows use groups 1 and 2 and expect none, so a rule without effect would fail its row.
    const Case cases[] = {
        {"one group", 3, 3, rule::none, false},
        {"one group, first touches all", 3, 3, rule::aCollideAll, true},
        {"one group, second touches all", 3, 3, rule::bCollideAll, true},
        {"two groups", 1, 2, rule::none, true},
        {"first touches nothing", 1, 2, rule::aNoCollide, false},
        {"second touches nothing", 1, 2, rule::bNoCollide, false},
        {"first's collide-with list empty", 1, 2, rule::aCollideWithNone, false},
        {"first lists the second", 1, 2, rule::aCollideWithB, true},
        {"first lists another body", 1, 2, rule::aCollideWithOther, false},
        {"first is dying", 1, 2, rule::aDying, false},
        {"contacts switched off", 1, 2, rule::contactsOff, false},
    };
    for (const Case& c : cases) {
        auto manager = engineSetManager(0.0f);
        // Two overlapping boxes with nothing else acting on them.
        auto* a = addMade(*manager, new countingBody(c.groupA, false, b2Vec2(0, 0)));
        auto* b = addMade(*manager, new countingBody(c.groupB, false, b2Vec2(8, 0)));
        // Gives the collide-with list a body to name other than b. At (300, 300) it is out of
        // reach of both boxes and cannot add to their contact counts.
        auto* other = addMade(*manager, new countingBody(c.groupB, false, b2Vec2(300, 300)));
        switch (c.r) {
        case rule::none:
        case rule::contactsOff:
            break;
        case rule::aCollideAll:
            a->collideAll = true;
            break;
        case rule::bCollideAll:
            b->collideAll = true;
            break;
        case rule::aNoCollide:
            a->noCollide = true;
            break;
        case rule::bNoCollide:
            b->noCollide = true;
            break;
        // With the flag on and nothing listed, b is refused although its group differs: an empty
        // list does not mean "no restriction".
        case rule::aCollideWithNone:
            a->useCollideWith = true;
            break;
        case rule::aCollideWithB:
            a->useCollideWith = true;
            a->addCollideWith(b);
            break;
        case rule::aCollideWithOther:
            a->useCollideWith = true;
            a->addCollideWith(other);
            break;
        case rule::aDying:
            a->killable = true;
            a->health = 0.0f;
            break;
        }
        // Has to come after the bodies are made, because making a simulation body switches
        // contacts on again.
        setBodyContactsEnabled(c.r != rule::contactsOff);
        manager->update();
        // The switch belongs to no manager, so leaving it off would carry over into later tests.
        setBodyContactsEnabled(true);

        EXPECT_EQ(a->totalContacts() > 0, c.touch) << c.what;
        EXPECT_EQ(b->totalContacts() > 0, c.touch) << c.what;
        if (c.touch) {
            EXPECT_EQ(a->lastPartner, b) << c.what;
            EXPECT_GT(b->getCentre().x - a->getCentre().x, 8.0f) << c.what << ": pushed apart";
        } else {
            // An exact float comparison works because, without gravity or contact, nothing gives
            // either box a velocity.
            EXPECT_EQ(b->getCentre().x - a->getCentre().x, 8.0f) << c.what << ": passing through";
        }
    }
}

TEST(BodyWorld, MakingABodyLeavesContactsOnAndItTouchesAtTheNextStep)
{
    auto manager = engineSetManager();
    // The top of the ground is at y = 5 and the box made below has its bottom at 8 - 5 = 3, so
    // they overlap by 2 from the start. Mass 0 makes the ground static, so the box is the one that
    // has to move.
    auto* ground = addMade(*manager, new countingBody(1, false, b2Vec2(0, 0), 200.0f, 10.0f), 0.0f);
    setBodyContactsEnabled(false);
    // Made overlapping the ground: contacts are off while it is made, on again afterwards.
    auto* box = addMade(*manager, new countingBody(2, false, b2Vec2(0, 8)));
    EXPECT_TRUE(getBodyContactsEnabled());
    manager->update();
    EXPECT_GT(box->totalContacts(), 0);
    EXPECT_GT(ground->totalContacts(), 0);
    EXPECT_GT(box->getCentre().y, 8.0f) << "pushed out of the ground, not fallen through";
}

TEST(BodyWorld, SimulationBodiesFollowTheirDefinitions)
{
    auto manager = engineSetManager();
    auto* still = new basicStaticBody(1, false, b2Vec2(20, 30), 0.5f, 40, 10, 0.2f, 0.1f);
    manager->addBody(still);
    still->createSimulationBody();
    auto* heavy = addMade(*manager, new countingBody(1, false, b2Vec2(-40, 100), 12.0f, 6.0f), 3.0f, 7.0f);
    auto* round = new countingBody(2, false, b2Vec2(40, 100), 12.0f, 8.0f);
    // Shape and scale are set before addMade, since the simulation body is made from them there.
    round->shapeKind = basicDynamicBody::circleShape;
    round->useWorldScale = true;
    addMade(*manager, round);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* lost = addMade(*manager, new countingBody(3, false, b2Vec2(nan, 5)));

    ASSERT_NE(still->simBody, nullptr);
    EXPECT_EQ(still->simBody->GetType(), b2_staticBody) << "mass 0 is static";
    EXPECT_EQ(still->getBodyType(), 7);
    EXPECT_EQ(still->simBody->GetPosition(), b2Vec2(20, 30));
    EXPECT_EQ(still->simBody->GetAngle(), 0.5f);
    const b2Fixture* stillShape = still->simBody->GetFixtureList();
    EXPECT_EQ(stillShape->GetFriction(), 0.2f);
    EXPECT_EQ(stillShape->GetRestitution(), 0.1f);
    EXPECT_EQ(stillShape->GetDensity(), 0.0f);
    EXPECT_TRUE(stillShape->TestPoint(b2Vec2(20, 30)));

    EXPECT_EQ(heavy->simBody->GetType(), b2_dynamicBody);
    EXPECT_EQ(heavy->getBodyType(), 15);
    EXPECT_EQ(heavy->simBody->GetMass(), 3.0f);
    EXPECT_EQ(heavy->simBody->GetInertia(), 7.0f);
    EXPECT_EQ(heavy->simBody->GetFixtureList()->GetType(), b2Shape::e_polygon);

    // A circle of radius (width + height) / 4, in world units: scene sizes divided by 2.
    const b2Shape* roundShape = round->simBody->GetFixtureList()->GetShape();
    EXPECT_EQ(roundShape->GetType(), b2Shape::e_circle);
    EXPECT_EQ(roundShape->m_radius, 2.5f);
    EXPECT_EQ(round->simBody->GetPosition(), b2Vec2(20, 50));
    EXPECT_EQ(round->getCentre(), b2Vec2(40, 100)) << "read back in scene units";
    EXPECT_EQ(round->simBodySizes.front(), b2Vec2(12, 8));

    // Just x is NaN, yet y goes from 5 to 0 as well: the position is replaced as a whole, not per
    // coordinate.
    EXPECT_EQ(lost->simBody->GetPosition(), b2Vec2(0, 0)) << "a position that is not finite becomes the origin";

    // Each simulation body carries its owner's record, numbered by its place.
    for (baseBody* body : manager->bodies) {
        bodyUserData* record = simBodyRecord(body->simBodies.front());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->owner, body);
        EXPECT_EQ(record->index, 0);
    }

    // Added after the loop above because it ends up without a simulation body, and front() on its
    // empty list would be undefined behaviour.
    auto* odd = new countingBody(1, false, b2Vec2(0, 0));
    odd->shapeKind = 7;
    manager->addBody(odd);
    tvk::test::captureReports();
    odd->createSimulationBody(1.0f, 1.0f);
    EXPECT_EQ(tvk::test::takeReports(),
              "basicDynamicBody::createSimulationBody() - ERROR! Invalid body type!\n");
    EXPECT_TRUE(odd->simBodies.empty());
    EXPECT_EQ(odd->simBody, nullptr);

    // The simulation bodies go with their owner.
    const int32_t before = manager->world->GetBodyCount();
    // The rejected body added nothing to the world, so the drop of one is heavy's single
    // simulation body.
    manager->removeBody(heavy);
    EXPECT_EQ(manager->world->GetBodyCount(), before - 1);
}

TEST(BodyWorld, QueryReportsAtMostFiftyShapes)
{
    auto manager = engineSetManager(0.0f);
    // Ten columns and six rows, 20 apart: centres run from 0 to 180 in x and from 0 to 100 in y,
    // with gaps of 16 between the 4-wide boxes.
    for (int i = 0; i < 60; ++i)
        addMade(*manager, new countingBody(1, false, b2Vec2(float(i % 10) * 20.0f, float(i / 10) * 20.0f), 4, 4),
                0.0f);
    EXPECT_EQ(manager->queryBodies(b2Vec2(-10, -10), b2Vec2(500, 500)).size(), 50u);
    // Reaches the boxes at x = 0 and x = 20 of the first row. The next column begins at x = 38 and
    // the next row at y = 18, both outside.
    const auto few = manager->queryBodies(b2Vec2(-5, -5), b2Vec2(25, 5));
    ASSERT_EQ(few.size(), 2u);
    for (const auto& [id, body] : few)
        EXPECT_EQ(body->bodyId, id);
    EXPECT_TRUE(manager->queryBodies(b2Vec2(-100, -100), b2Vec2(-50, -50)).empty());
}

TEST(BodyWorld, ContactsAreDispatchedOncePerOwnerPerSubStep)
{
    auto manager = engineSetManager();
    auto* ground = addMade(*manager, new countingBody(1, false, b2Vec2(0, 0), 200.0f, 10.0f), 0.0f);
    // A box resting on the ground on two feet: two contacts of one pair of bodies.
    auto* box = addMade(*manager, new countingBody(2, false, b2Vec2(0, 10)));
    b2PolygonShape foot;
    // The foot spans x from -10 to -6, clear of the main box that starts at -5, and its bottom is
    // level with the box's at y = 5, the top of the ground. Density 0 matters: Box2D recomputes a
    // body's mass when a fixture with density is added, which would replace the mass and inertia
    // given by addMade.
    foot.SetAsBox(2.0f, 2.5f, b2Vec2(-8.0f, -2.5f), 0.0f);
    box->simBody->CreateFixture(&foot, 0.0f);
    // A sensor resting on the ground touches nothing.
    auto* ghost = addMade(*manager, new countingBody(3, false, b2Vec2(50, 10)));
    ghost->simBody->GetFixtureList()->SetSensor(true);

    for (int frame = 0; frame < 3; ++frame)
        manager->update();
    // Three updates of 8 sub-steps give 24 entries. It is an assertion because the loop below
    // indexes by this size.
    ASSERT_EQ(box->contactsPerStep.size(), 24u);
    EXPECT_EQ(manager->world->GetContactCount(), 3) << "two feet on the ground and the sensor's overlap";
    for (size_t step = 0; step < box->contactsPerStep.size(); ++step) {
        // The box has two fixture contacts with the ground, but both sides are told once per
        // sub-step.
        EXPECT_EQ(box->contactsPerStep[step], 1) << "sub-step " << step;
        EXPECT_EQ(ground->contactsPerStep[step], 1) << "sub-step " << step;
    }
    EXPECT_EQ(ghost->totalContacts(), 0);
}
