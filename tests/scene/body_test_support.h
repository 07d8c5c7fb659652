#pragma once

#include "scene/body_manager.h"
#include "scene/dynamic_body.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <cstring>
#include <vector>

namespace tvk::test {

// A box body that counts its sub-steps and the contacts it hears of in each.
class countingBody : public basicDynamicBody {
public:
    countingBody(int group, bool collideAll, b2Vec2 position, float width = 10.0f, float height = 10.0f)
        : basicDynamicBody(group, collideAll, position, 0.0f, width, height, 0.3f, 0.0f, 0.0f, 0.0f)
    {
    }
    void preStep() override { contactsPerStep.push_back(0); }
    void onContact(bodyUserData* own, bodyUserData* other) override
    {
        ASSERT_FALSE(contactsPerStep.empty());
        ++contactsPerStep.back();
        lastPartner = other ? other->owner : nullptr;
        EXPECT_EQ(own->owner, this);
    }
    int totalContacts() const
    {
        int total = 0;
        for (int n : contactsPerStep)
            total += n;
        return total;
    }

    std::vector<int> contactsPerStep;
    baseBody* lastPartner = nullptr;
};

// The engine sets' manager: ±512 bounds, gravity (0, -980), margin 5000, 8 sub-steps, scale 2.
inline std::unique_ptr<bodyManager> engineSetManager(float gravityY = -980.0f)
{
    auto manager = std::make_unique<bodyManager>(-512.0f, -512.0f, 512.0f, 512.0f, 0.0f, gravityY, 5000.0f);
    manager->subSteps = 8;
    manager->worldScale = 2.0f;
    return manager;
}

// Adds the body and makes its simulation body; mass 0 gives a static one.
template <class Body>
Body* addMade(bodyManager& manager, Body* body, float mass = 1.0f, float inertia = 10.0f)
{
    manager.addBody(body);
    body->createSimulationBody(mass, inertia);
    return body;
}

inline bool bitEqual(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace tvk::test
